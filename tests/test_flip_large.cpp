// The flip of the long-clause strategy: the search state recomputed from
// scratch after thousands of random flips and weighting steps, and the
// count transitions whose satisfier pair and secondary score are easy to
// get wrong.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "instance/formula.hpp"
#include "search/check.hpp"
#include "search/long_clause/probabilistic_weighting.hpp"
#include "search/long_clause/strategy.hpp"
#include "search/loop.hpp"
#include "search/random_source.hpp"
#include "search/state.hpp"
#include "search/three_sat/strategy.hpp"
#include "tests/support.hpp"

namespace {

using test_support::init_with;
using test_support::uniform_formula;
using test_support::load_and_bind;
using test_support::set_weight;

int32_t total_weight(const solver& s) {
    int64_t sum = 0;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) sum += s.long_clause.clause_weight_of(c);
    return static_cast<int32_t>(sum);
}

std::vector<int32_t> sat_counts(const solver& s) {
    std::vector<int32_t> counts;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) counts.push_back(s.long_clause.sat_count_of(c));
    return counts;
}

// ---------------------------------------------------------------------------
// Random flips, picks and weighting steps, each followed by the full check.

struct driver_case {
    int k, n, m, expected_type;
};
void PrintTo(const driver_case& c, std::ostream* os) {
    *os << c.k << "-SAT, " << c.n << " variables, " << c.m << " clauses";
}

class FlipLargeDriver : public test_support::search_test, public ::testing::WithParamInterface<driver_case> {};

TEST_P(FlipLargeDriver, StateMatchesRecomputationAfterEveryStep) {
    const driver_case& p = GetParam();
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        load_and_bind(s, uniform_formula(p.k, p.n, p.m, seed));
        ASSERT_EQ(s.f->probtype, p.expected_type);
        ASSERT_EQ(s.flip, &flip_large);
        seed_random(s.random, seed);
        init(s);
        ASSERT_EQ(check_search_state(s), "");

        std::mt19937 gen(seed * 7919);
        int raises = 0, smoothings = 0, picks = 0;
        s.step = 0;
        for (int op = 0; op < 2500; ++op) {
            const uint32_t kind = gen() % 20;
            if (s.unsat_stack_fill_pointer > 0 && kind < 3) {
                const int32_t before = total_weight(s);
                s.update_clause_weights(s);
                (total_weight(s) < before ? smoothings : raises) += 1;
                ASSERT_EQ(check_search_state(s, {.candidates_positive = false}), "") << "after weighting step " << op;
                continue;
            }
            int32_t v;
            if (s.unsat_stack_fill_pointer > 0 && kind < 6) {
                v = s.pick_var(s); // may run a weighting step of its own
                ASSERT_GE(v, 1);
                ASSERT_LE(v, s.f->num_vars);
                ++picks;
            } else {
                v = static_cast<int32_t>(gen() % s.f->num_vars) + 1;
            }
            s.flip(s, v);
            s.time_stamp[v] = s.step++;
            ASSERT_EQ(check_search_state(s), "") << "after flip " << op << " of variable " << v;
        }
        // The run must have reached the paths that matter.
        EXPECT_GT(raises, 0);
        EXPECT_GT(smoothings, 0);
        EXPECT_GT(picks, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(UniformFormulas, FlipLargeDriver,
                         ::testing::Values(driver_case{4, 30, 260, 1}, driver_case{5, 30, 420, 1},
                                           driver_case{7, 20, 500, 2}),
                         [](const auto& info) { return std::to_string(info.param.k) + "SAT"; });

// ---------------------------------------------------------------------------
// Single transitions on the clause (1 -2 3 -4 5) of weight 3.

struct transition_case {
    std::string name;
    std::vector<int> values;
    int32_t preset_sat_var, preset_sat_var2; // 0: keep what init set
    int32_t flipped;
    int32_t count, sat_var, sat_var2; // expected; sat_var2 0 when not read
};
void PrintTo(const transition_case& c, std::ostream* os) { *os << c.name; }

class FlipLargeTransition : public test_support::search_test, public ::testing::WithParamInterface<transition_case> {};

TEST_P(FlipLargeTransition, SatisfierPair) {
    const transition_case& t = GetParam();
    load_and_bind(s, "p cnf 5 1\n1 -2 3 -4 5 0\n");
    init_with(s, t.values);
    set_weight(s, 0, 3);
    if (t.preset_sat_var != 0) {
        s.long_clause.sat_var_of(0) = t.preset_sat_var;
        s.long_clause.sat_var2_of(0) = t.preset_sat_var2;
    }
    ASSERT_EQ(check_search_state(s, {.candidates_positive = false}), "");

    flip_large(s, t.flipped);
    EXPECT_EQ(s.long_clause.sat_count_of(0), t.count);
    EXPECT_EQ(s.long_clause.sat_var_of(0), t.sat_var);
    if (t.sat_var2 != 0) {
        EXPECT_EQ(s.long_clause.sat_var2_of(0), t.sat_var2);
    }
    EXPECT_EQ(check_search_state(s), "");
}

// True literals by values (x1..x5): 1 when x1 = 1, -2 when x2 = 0, and so on.
INSTANTIATE_TEST_SUITE_P(Clause, FlipLargeTransition,
                         ::testing::Values(
                             // 1 -> 2: the former satisfier stays, v becomes the second.
                             transition_case{"one_to_two_third_literal", {0, 0, 0, 1, 0}, 0, 0, 3, 2, 2, 3},
                             transition_case{"one_to_two_last_literal", {0, 0, 0, 1, 0}, 0, 0, 5, 2, 2, 5},
                             // 2 -> 1: the survivor is taken from the pair, whichever slot v held.
                             transition_case{"two_to_one_v_in_sat_var", {1, 0, 0, 1, 0}, 0, 0, 1, 1, 2, 0},
                             transition_case{"two_to_one_v_in_sat_var2", {1, 0, 0, 1, 0}, 0, 0, 2, 1, 1, 0},
                             transition_case{"two_to_one_swapped_pair", {1, 0, 0, 1, 0}, 2, 1, 2, 1, 1, 0},
                             // 2 -> 3: the pair is kept as it stands, not rebuilt in clause order.
                             transition_case{"two_to_three_keeps_pair", {1, 0, 0, 1, 0}, 0, 0, 3, 3, 1, 2},
                             transition_case{"two_to_three_keeps_swapped_pair", {1, 0, 0, 1, 0}, 2, 1, 5, 3, 2, 1},
                             // 3 -> 2: first and second true literal in clause order, whatever the
                             // stale pair said (preset in the reverse order).
                             transition_case{"three_to_two_drop_first", {1, 0, 1, 1, 0}, 3, 2, 1, 2, 2, 3},
                             transition_case{"three_to_two_drop_middle", {1, 0, 1, 1, 0}, 3, 1, 2, 2, 1, 3},
                             transition_case{"three_to_two_drop_last", {1, 0, 1, 1, 0}, 2, 1, 3, 2, 1, 2},
                             transition_case{"three_to_two_negative_literals", {0, 0, 0, 0, 1}, 5, 4, 2, 2, 4, 5},
                             transition_case{"three_to_two_keeps_negative_pair", {0, 0, 0, 0, 1}, 4, 2, 5, 2, 2, 4}),
                         [](const auto& info) { return info.param.name; });

using FlipLarge = test_support::search_test;

TEST_F(FlipLarge, TwoToOneMovesTheBreakOfWeightWToTheSurvivor) {
    for (int32_t flipped : {1, 2}) {
        SCOPED_TRACE("flipped " + std::to_string(flipped));
        load_and_bind(s, "p cnf 5 1\n1 -2 3 -4 5 0\n");
        init_with(s, {1, 0, 0, 1, 0});
        set_weight(s, 0, 3);
        ASSERT_EQ(s.long_clause.sat_var_of(0), 1);
        ASSERT_EQ(s.long_clause.sat_var2_of(0), 2);
        const int32_t survivor = 3 - flipped;
        const int32_t before = s.long_clause.score[survivor];
        flip_large(s, flipped);
        EXPECT_EQ(s.long_clause.sat_var_of(0), survivor);
        EXPECT_EQ(s.long_clause.score[survivor], before - 3);
    }
}

TEST_F(FlipLarge, TwoToThreeLiftsTheMinusOneOfBothSatisfiers) {
    load_and_bind(s, "p cnf 5 1\n1 -2 3 -4 5 0\n");
    init_with(s, {1, 0, 0, 1, 0});
    ASSERT_EQ(s.long_clause.pscore[1], -1);
    ASSERT_EQ(s.long_clause.pscore[2], -1);
    flip_large(s, 3);
    for (int32_t v = 1; v <= 5; ++v) EXPECT_EQ(s.long_clause.pscore[v], 0) << "variable " << v;
}

// With the weights left alone in between, a flip and its undo restore every
// score and secondary score, on clauses of every count.
TEST_F(FlipLarge, FlipAndUndoRestoreScores) {
    load_and_bind(s, uniform_formula(5, 25, 300, 11));
    seed_random(s.random, 11);
    init(s);
    std::mt19937 gen(11);
    for (int i = 0; i < 200; ++i) { // weights above 1 on many clauses
        flip_large(s, static_cast<int32_t>(gen() % s.f->num_vars) + 1);
        if (s.unsat_stack_fill_pointer > 0) s.update_clause_weights(s);
    }
    ASSERT_GT(s.long_clause.weights.large_weight_clauses_count, 0);
    for (int32_t v = 1; v <= s.f->num_vars; ++v) {
        const std::vector<int32_t> scores(s.long_clause.score, s.long_clause.score + s.f->num_vars + 1),
            ps(s.long_clause.pscore, s.long_clause.pscore + s.f->num_vars + 1);
        const std::vector<int32_t> counts = sat_counts(s);
        flip_large(s, v);
        ASSERT_EQ(check_search_state(s), "") << "variable " << v;
        flip_large(s, v);
        ASSERT_EQ(std::vector<int32_t>(s.long_clause.score, s.long_clause.score + s.f->num_vars + 1), scores)
            << "variable " << v;
        ASSERT_EQ(std::vector<int32_t>(s.long_clause.pscore, s.long_clause.pscore + s.f->num_vars + 1), ps)
            << "variable " << v;
        ASSERT_EQ(sat_counts(s), counts) << "variable " << v;
        ASSERT_EQ(check_search_state(s), "") << "variable " << v;
    }
}

// (x, not-x, y, z) with y and z false holds x twice, so the identities do
// not apply; the flip passes through 1 -> 2 -> 1 or 1 -> 0 -> 1 and must end
// where it started, with the clause and its variables out of the unsatisfied sets.
TEST_F(FlipLarge, ComplementaryPairEndsWhereItStarted) {
    for (int x : {0, 1}) {
        SCOPED_TRACE("x was " + std::to_string(x));
        load_and_bind(s, "p cnf 4 1\n1 -1 2 3 0\n"); // four variables: the long-clause class
        ASSERT_EQ(s.f->probtype, class_uniform_4_5);
        init_with(s, {x, 0, 0});
        ASSERT_EQ(s.long_clause.sat_count_of(0), 1);
        const std::vector<int32_t> ps(s.long_clause.pscore, s.long_clause.pscore + 4);
        const int32_t s2 = s.long_clause.score[2], s3 = s.long_clause.score[3];
        flip_large(s, 1);
        EXPECT_EQ(s.cur_soln[1], 1 - x);
        EXPECT_EQ(s.long_clause.sat_count_of(0), 1);
        EXPECT_EQ(s.long_clause.sat_var_of(0), 1);
        EXPECT_EQ(std::vector<int32_t>(s.long_clause.pscore, s.long_clause.pscore + 4), ps);
        EXPECT_EQ(s.long_clause.score[2], s2);
        EXPECT_EQ(s.long_clause.score[3], s3);
        EXPECT_EQ(s.unsat_stack_fill_pointer, 0);
        EXPECT_EQ(s.unsatvar_stack_fill_pointer, 0);
        for (int32_t v = 1; v <= 3; ++v) EXPECT_EQ(s.long_clause.unsat_app_count[v], 0);
    }
}

} // namespace
