// The flip of the 3-SAT and mixed strategy: every count, score and set
// recomputed from scratch after thousands of random flips and weighting
// steps, and the exact stack positions and the repeated-literal clauses that
// only a hand-made formula shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "search/check.hpp"
#include "search/loop.hpp"
#include "search/random_source.hpp"
#include "search/state.hpp"
#include "search/three_sat/strategy.hpp"
#include "search/three_sat/threshold_weighting.hpp"
#include "tests/support.hpp"

namespace {

using test_support::dimacs;
using test_support::init_with;
using test_support::clause_list;

std::vector<int32_t> stack(const int32_t* items, int32_t fill) { return {items, items + fill}; }
std::vector<int32_t> goodvars(const solver& s) { return stack(s.goodvar_stack, s.goodvar_stack_fill_pointer); }
std::vector<int32_t> unsat_clauses(const solver& s) { return stack(s.unsat_stack, s.unsat_stack_fill_pointer); }
std::vector<int32_t> unsat_vars(const solver& s) { return stack(s.unsatvar_stack, s.unsatvar_stack_fill_pointer); }

// Distinct variables per clause; lengths drawn from [min_len, max_len].
clause_list random_formula(std::mt19937& rng, int vars, int clauses, int min_len, int max_len) {
    clause_list out;
    std::uniform_int_distribution<int> var(1, vars), len(min_len, max_len), sign(0, 1);
    for (int i = 0; i < clauses; ++i) {
        std::vector<int> c;
        const int k = len(rng);
        while (static_cast<int>(c.size()) < k) {
            int v = var(rng);
            bool dup = false;
            for (int lit : c) dup |= std::abs(lit) == v;
            if (!dup) c.push_back(sign(rng) ? v : -v);
        }
        out.push_back(c);
    }
    return out;
}

using FlipThreeSat = test_support::search_test;

} // namespace

// Random flips interleaved with weighting steps, small threshold so that the
// smoothing runs many times; after every operation the state must equal the
// one recomputed from the assignment and the weights.
TEST_F(FlipThreeSat, RandomFlipsAndWeightingKeepTheStateExact) {
    struct shape {
        int32_t probtype, min_len, max_len;
    };
    for (const shape& sh : {shape{0, 3, 3}, shape{3, 1, 4}}) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            SCOPED_TRACE("probtype " + std::to_string(sh.probtype) + ", seed " + std::to_string(seed));
            std::mt19937 rng(seed);
            const int vars = 12 + static_cast<int>(seed) * 2;
            ASSERT_EQ(test_support::load(s, dimacs(vars, random_formula(rng, vars, vars * 5, sh.min_len, sh.max_len))),
                      read_status::ok);
            ASSERT_EQ(s.f->probtype, sh.probtype);
            s.three_sat.weights.threshold = 3;
            s.three_sat.weights.scale_ave = 2;
            seed_random(s.random, seed);
            init(s);
            ASSERT_EQ(check_search_state(s, {.candidates_positive = true, .weight_sum = true}), "");

            std::uniform_int_distribution<int> pick(1, s.f->num_vars), op(0, 2);
            bool smoothed = false;
            int smoothings = 0;
            for (int i = 0; i < 3000; ++i) {
                if (op(rng) == 0 && s.unsat_stack_fill_pointer > 0) {
                    // The smoothing runs when this step's weight completes a
                    // whole clause count and lifts ave_weight over threshold.
                    const bool smooths = s.three_sat.weights.delta_total_weight + s.unsat_stack_fill_pointer >=
                                             s.f->num_clauses &&
                                         s.ave_weight + 1 > s.three_sat.weights.threshold;
                    update_clause_weights_3sat(s);
                    if (smooths) smoothed = true, ++smoothings;
                    ASSERT_EQ(check_search_state(s, {.candidates_positive = false, .weight_sum = !smoothed}), "")
                        << "after weighting step " << i;
                } else {
                    const int v = pick(rng);
                    flip_3SAT(s, v);
                    ASSERT_EQ(check_search_state(s, {.candidates_positive = true, .weight_sum = !smoothed}), "")
                        << "after flipping " << v << " at operation " << i;
                    ASSERT_EQ(s.three_sat.var_records[v].conf_change, 0);
                }
            }
            EXPECT_GT(smoothings, 10);
        }
    }
}

// 1 = T, the rest F. Flipping 1 empties three clauses and moves (-6 1) to a
// single true literal; flipping 2 then satisfies one clause in the middle of
// the unsatisfied set.
TEST_F(FlipThreeSat, StackPositionsFollowTheSetRules) {
    ASSERT_EQ(test_support::load(s, dimacs(8, {{1, 5, 3}, {1, 4, 2}, {-6, 1}, {7, 8}, {1, 7, 8}})), read_status::ok);
    init_with(s, {1, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(s.three_sat.var_records[1].score, -3);
    ASSERT_EQ(goodvars(s), (std::vector<int32_t>{7, 8}));
    for (int32_t v = 1; v <= 8; ++v) s.three_sat.var_records[v].conf_change = 0;

    flip_3SAT(s, 1);
    EXPECT_EQ(check_search_state(s), "");
    EXPECT_EQ(unsat_clauses(s), (std::vector<int32_t>{3, 0, 1, 4}));
    // Clauses enter in the order of 1's occurrences, their variables in clause order.
    EXPECT_EQ(unsat_vars(s), (std::vector<int32_t>{7, 8, 1, 5, 3, 4, 2}));
    EXPECT_EQ(s.three_sat.clause_records[2].sat_var, 6);
    EXPECT_EQ(s.three_sat.var_records[6].score, -1);
    // Neighbours join ascending, not in the order the clauses touched them;
    // 7 and 8 are not added twice, 6 has a negative score, and 1 (now
    // positive) is not its own neighbour.
    EXPECT_EQ(goodvars(s), (std::vector<int32_t>{7, 8, 2, 3, 4, 5}));
    EXPECT_EQ(s.three_sat.var_records[1].score, 3);
    EXPECT_EQ(s.three_sat.var_records[1].in_goodvar, 0);
    EXPECT_EQ(s.three_sat.var_records[1].conf_change, 0);
    for (int32_t v = 2; v <= 8; ++v) EXPECT_EQ(s.three_sat.var_records[v].conf_change, 1) << v;

    flip_3SAT(s, 2);
    EXPECT_EQ(check_search_state(s), "");
    // Clause 1 leaves from position 2, the last member (4) takes its place.
    EXPECT_EQ(unsat_clauses(s), (std::vector<int32_t>{3, 0, 4}));
    // 4 leaves from position 5 and 2 moves there; then 2 is the last member.
    EXPECT_EQ(unsat_vars(s), (std::vector<int32_t>{7, 8, 1, 5, 3}));
    EXPECT_EQ(s.three_sat.unsat_var_records[3].unsat_pos, 4);
    // Clean-up from the top: 4 (score 0) at position 4 gives way to 5, then
    // 2 (score -1) at position 2 gives way to 5 again; 1 came back as 2's
    // neighbour.
    EXPECT_EQ(s.three_sat.var_records[2].score, -1);
    EXPECT_EQ(s.three_sat.var_records[4].score, 0);
    EXPECT_EQ(goodvars(s), (std::vector<int32_t>{7, 8, 5, 3, 1}));
}

// The clean-up walks the whole candidate set from the top: each removed
// member's slot takes the member then on top. A walk from the bottom would
// leave {5, 2, 4} here.
TEST_F(FlipThreeSat, CleanUpMovesTheTopIntoTheFreedSlot) {
    // 6 occurs in no clause: its flip changes no score and only runs the clean-up.
    ASSERT_EQ(test_support::load(s, dimacs(6, {{1, 2, 3}, {-3, 4, 5}})), read_status::ok);
    init_with(s, {0, 0, 0, 0, 0, 0});
    const int32_t members[] = {1, 2, 3, 4, 5};
    const int32_t scores[] = {0, 5, 0, 6, 7};
    s.goodvar_stack_fill_pointer = 0;
    for (int32_t i = 0; i < 5; ++i) {
        s.goodvar_stack[s.goodvar_stack_fill_pointer++] = members[i];
        s.three_sat.var_records[members[i]].in_goodvar = 1;
        s.three_sat.var_records[members[i]].score = scores[i];
    }
    s.three_sat.var_records[6].score = 0;

    flip_3SAT(s, 6);
    EXPECT_EQ(goodvars(s), (std::vector<int32_t>{4, 2, 5}));
    EXPECT_EQ(s.three_sat.var_records[1].in_goodvar, 0);
    EXPECT_EQ(s.three_sat.var_records[3].in_goodvar, 0);
    EXPECT_EQ(s.three_sat.var_records[6].score, 0);
    EXPECT_EQ(s.cur_soln[6], 1);
    EXPECT_EQ(s.three_sat.var_records[6].conf_change, 0);
}

// (x, x, y) with y false: the first entry of x takes the count from 2 to 1
// and finds no true literal, the second makes the clause unsatisfied.
TEST_F(FlipThreeSat, RepeatedLiteralIsHandledTwice) {
    ASSERT_EQ(test_support::load(s, dimacs(2, {{1, 1, 2}})), read_status::ok);
    init_with(s, {1, 0});
    ASSERT_EQ(s.three_sat.clause_records[0].sat_count, 2);

    flip_3SAT(s, 1);
    EXPECT_EQ(s.three_sat.clause_records[0].sat_count, 0);
    EXPECT_EQ(unsat_clauses(s), (std::vector<int32_t>{0}));
    EXPECT_EQ(unsat_vars(s), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(s.three_sat.unsat_var_records[1].unsat_app_count, 2);
    EXPECT_EQ(s.three_sat.unsat_var_records[2].unsat_app_count, 1);
    EXPECT_EQ(s.three_sat.var_records[1].score, 0); // -old overrides the two additions
    EXPECT_EQ(s.three_sat.var_records[2].score, 1);
    EXPECT_EQ(goodvars(s), (std::vector<int32_t>{2}));

    flip_3SAT(s, 1);
    EXPECT_EQ(s.three_sat.clause_records[0].sat_count, 2);
    EXPECT_EQ(s.three_sat.clause_records[0].sat_var, 1);
    EXPECT_EQ(s.unsat_stack_fill_pointer, 0);
    EXPECT_EQ(s.unsatvar_stack_fill_pointer, 0);
    EXPECT_EQ(s.three_sat.unsat_var_records[1].unsat_app_count, 0);
    EXPECT_EQ(s.three_sat.unsat_var_records[2].unsat_app_count, 0);
    EXPECT_EQ(s.three_sat.var_records[1].score, 0);
    EXPECT_EQ(s.three_sat.var_records[2].score, 0);
}

// A variable that stands twice in one clause takes the ordered path, which
// must keep the XOR of the true variables of all its clauses, the ones
// without the repeat too.
TEST_F(FlipThreeSat, OrderedPathKeepsTheTrueVariableXor) {
    ASSERT_EQ(test_support::load(s, dimacs(3, {{1, 1, 2}, {1, 3}, {-1, 3}, {-1, -1, -2, 3}})), read_status::ok);
    init_with(s, {1, 0, 0});
    for (int32_t v : {1, 2, 1, 3, 1, 1}) {
        flip_3SAT(s, v);
        for (int32_t c = 0; c < s.f->num_clauses; ++c) {
            int32_t expected = 0;
            for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k)
                if (s.cur_soln[s.f->clause_lit[c][k].var_index] == s.f->clause_lit[c][k].polarity)
                    expected ^= s.f->clause_lit[c][k].var_index;
            EXPECT_EQ(s.three_sat.clause_records[c].true_var_xor, expected)
                << "clause " << c << " after flipping " << v;
        }
    }
}

// (x, not-x, y) with y false stays satisfied whichever way x flips. Going
// true to false, it is appended to both unsatisfied sets and taken out again
// within the flip; other unsatisfied clauses show that the sets end exactly
// as they were.
TEST_F(FlipThreeSat, ClauseWithBothPolaritiesStaysSatisfied) {
    for (int from : {0, 1}) {
        SCOPED_TRACE("x starts at " + std::to_string(from));
        ASSERT_EQ(test_support::load(s, dimacs(4, {{3, 4}, {1, -1, 2}, {-3, 4}})), read_status::ok);
        init_with(s, {from, 0, 1, 0});
        const std::vector<int32_t> clauses_before = unsat_clauses(s), vars_before = unsat_vars(s);
        ASSERT_EQ(clauses_before, (std::vector<int32_t>{2}));
        ASSERT_EQ(s.three_sat.clause_records[1].sat_var, 1);

        flip_3SAT(s, 1);
        EXPECT_EQ(s.cur_soln[1], 1 - from);
        EXPECT_EQ(s.three_sat.clause_records[1].sat_count, 1);
        EXPECT_EQ(s.three_sat.clause_records[1].sat_var, 1);
        EXPECT_EQ(unsat_clauses(s), clauses_before);
        EXPECT_EQ(unsat_vars(s), vars_before);
        for (int32_t i = 0; i < s.unsatvar_stack_fill_pointer; ++i)
            EXPECT_EQ(s.three_sat.unsat_var_records[s.unsatvar_stack[i]].unsat_pos, i);
        EXPECT_EQ(s.three_sat.clause_records[2].unsat_pos, 0);
        EXPECT_EQ(s.three_sat.unsat_var_records[1].unsat_app_count, 0);
        EXPECT_EQ(s.three_sat.unsat_var_records[2].unsat_app_count, 0);
        EXPECT_EQ(s.three_sat.var_records[2].score, 0);
    }
}
