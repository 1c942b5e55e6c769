// The variable choice of the 3-SAT and mixed strategy: the tie rules of the
// candidate and aspiration stages, the aspiration bar, the random walk's one
// weighting step and one draw; and whole tries on a planted parity chain,
// where the weights climb far enough to be smoothed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "search/binding.hpp"
#include "search/check.hpp"
#include "search/long_clause/strategy.hpp"
#include "search/loop.hpp"
#include "search/random_source.hpp"
#include "search/state.hpp"
#include "search/three_sat/strategy.hpp"
#include "search/three_sat/threshold_weighting.hpp"
#include "search/tries.hpp"
#include "tests/support.hpp"

namespace {

using test_support::dimacs;
using test_support::init_with;
using test_support::clause_list;

int weighting_calls = 0;
void counted_weighting(solver& s) {
    ++weighting_calls;
    update_clause_weights_3sat(s);
}

std::vector<int32_t> weights(const solver& s) {
    std::vector<int32_t> out;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) out.push_back(s.three_sat.clause_records[c].weight);
    return out;
}

std::vector<int> draws(solver& s, int n) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(next_random(s.random));
    return out;
}

// Runs pick_var_3SAT with the random source at `seed` and returns the
// variable; `drawn` gets the number of values it consumed (0 to 2, or -1
// when the sequence afterwards matches none of these).
int32_t pick_counting_draws(solver& s, unsigned seed, int& drawn) {
    seed_random(s.random, seed);
    const int32_t v = pick_var_3SAT(s);
    const std::vector<int> after = draws(s, 4);
    drawn = -1;
    for (int skip = 0; skip <= 2 && drawn < 0; ++skip) {
        seed_random(s.random, seed);
        draws(s, skip);
        if (draws(s, 4) == after) drawn = skip;
    }
    return v;
}

struct var_state {
    int32_t var, score, stamp;
};

void place(solver& s, int32_t* stack, int32_t& fill, const std::vector<var_state>& entries) {
    fill = 0;
    for (const var_state& e : entries) {
        stack[fill++] = e.var;
        s.three_sat.var_records[e.var].score = e.score;
        s.time_stamp[e.var] = e.stamp;
    }
}

// The first two stages choose expected with no draw and no weighting step.
void expect_pick_without_weighting(solver& s, int32_t expected) {
    const std::vector<int32_t> weights_before = weights(s);
    weighting_calls = 0;
    int drawn = 0;
    EXPECT_EQ(pick_counting_draws(s, 11, drawn), expected);
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(weighting_calls, 0);
    EXPECT_EQ(weights(s), weights_before);
}

// Eight variables, every clause of which is unsatisfied when all are false.
const clause_list eight_vars = {{1, 2, 3}, {4, 5, 6}, {7, 8, 1}};

using PickThreeSat = test_support::search_test;

} // namespace

TEST_F(PickThreeSat, CandidateStageTies) {
    struct pick_case {
        const char* name;
        std::vector<var_state> stack;
        int32_t expected;
    };
    const pick_case cases[] = {
        {"a single entry, whatever its score", {{5, -4, 9}}, 5},
        {"greatest score", {{1, 3, 0}, {2, 5, 0}, {3, 5, 0}}, 2},
        {"equal score, smaller stamp", {{1, 5, 4}, {2, 5, 2}, {3, 5, 2}}, 2},
        {"full tie, lowest position", {{4, 2, 1}, {2, 2, 1}, {6, 2, 1}}, 4},
        {"smaller stamp but lower score loses", {{7, 5, 9}, {3, 4, 0}}, 7},
        {"later strictly better entries", {{8, 1, 0}, {1, 2, 5}, {6, 2, 3}, {2, 2, 4}}, 6},
    };
    ASSERT_EQ(test_support::load(s, dimacs(8, eight_vars)), read_status::ok);
    s.update_clause_weights = counted_weighting;
    for (const pick_case& c : cases) {
        SCOPED_TRACE(c.name);
        init_with(s, {0, 0, 0, 0, 0, 0, 0, 0});
        place(s, s.goodvar_stack, s.goodvar_stack_fill_pointer, c.stack);
        expect_pick_without_weighting(s, c.expected);
    }
}

// With no candidate: the best of unsatvar_stack scoring strictly above
// ave_weight, by score, then stamp, then position; conf_change plays no part.
TEST_F(PickThreeSat, AspirationStage) {
    struct pick_case {
        const char* name;
        int32_t ave;
        std::vector<var_state> stack;
        int32_t expected;
    };
    const pick_case cases[] = {
        {"a score equal to ave_weight does not qualify", 5, {{1, 5, 0}, {2, 6, 9}}, 2},
        {"equal score, smaller stamp", 5, {{1, 6, 4}, {2, 6, 2}, {3, 6, 2}}, 2},
        {"smaller stamp but lower score loses", 5, {{7, 9, 7}, {3, 7, 0}}, 7},
        {"first qualifying entry after non-qualifying ones", 5, {{1, 3, 0}, {2, 5, 0}, {8, 10, 9}, {4, 10, 9}}, 8},
        {"greatest score among the qualifying", 4, {{1, 6, 0}, {2, 8, 5}, {3, 7, 0}}, 2},
    };
    ASSERT_EQ(test_support::load(s, dimacs(8, eight_vars)), read_status::ok);
    s.update_clause_weights = counted_weighting;
    for (const pick_case& c : cases) {
        SCOPED_TRACE(c.name);
        init_with(s, {0, 0, 0, 0, 0, 0, 0, 0});
        s.goodvar_stack_fill_pointer = 0;
        for (int32_t v = 1; v <= s.f->num_vars; ++v) s.three_sat.var_records[v].conf_change = 0;
        place(s, s.unsatvar_stack, s.unsatvar_stack_fill_pointer, c.stack);
        s.ave_weight = c.ave;
        expect_pick_without_weighting(s, c.expected);
    }
}

// Reached when no variable of an unsatisfied clause scores above ave_weight
// (here every score equals it): one weighting step, one draw, then the
// least recently flipped variable of the drawn clause, the first literal
// among equals, scores ignored.
TEST_F(PickThreeSat, RandomWalkStage) {
    struct walk_case {
        const char* name;
        std::vector<int> assignment;
        std::vector<int32_t> stamps; // of variables 1 to 4
        int32_t expected;
    };
    // (1 2 3) alone is unsatisfied when 1 to 3 are false and 4 true; (4)
    // alone when 1 is true and 4 false.
    const walk_case cases[] = {
        {"smallest stamp, first among equals", {0, 0, 0, 1}, {5, 2, 2, 0}, 2},
        {"all stamps equal: the first literal", {0, 0, 0, 1}, {3, 3, 3, 0}, 1},
        {"the last literal when it is oldest", {0, 0, 0, 1}, {4, 4, 1, 0}, 3},
        {"a one-literal clause", {1, 0, 0, 0}, {0, 0, 0, 7}, 4},
    };
    ASSERT_EQ(test_support::load(s, dimacs(4, {{1, 2, 3}, {4}})), read_status::ok);
    s.update_clause_weights = counted_weighting;
    s.three_sat.weights.threshold = 300;
    s.three_sat.weights.scale_ave = 210;
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.name);
        init_with(s, c.assignment);
        ASSERT_EQ(s.unsat_stack_fill_pointer, 1);
        ASSERT_GT(s.unsatvar_stack_fill_pointer, 0);
        s.goodvar_stack_fill_pointer = 0;
        for (int32_t v = 1; v <= s.f->num_vars; ++v) {
            s.three_sat.var_records[v].in_goodvar = 0;
            s.time_stamp[v] = c.stamps[v - 1];
            ASSERT_LE(s.three_sat.var_records[v].score, s.ave_weight);
        }
        const int32_t unsat_clause = s.unsat_stack[0];
        weighting_calls = 0;
        int drawn = 0;
        EXPECT_EQ(pick_counting_draws(s, 11, drawn), c.expected);
        EXPECT_EQ(drawn, 1);
        EXPECT_EQ(weighting_calls, 1);
        EXPECT_EQ(s.three_sat.clause_records[unsat_clause].weight, 2);
        EXPECT_EQ(s.three_sat.clause_records[1 - unsat_clause].weight, 1);
        // The step's pushes do not take part in this choice.
        EXPECT_GT(s.goodvar_stack_fill_pointer, 0);
    }
}

// The drawn clause is at position next_random(s.random) % unsat_stack_fill_pointer.
TEST_F(PickThreeSat, RandomWalkDrawsThePosition) {
    // Five unit clauses, all unsatisfied: clause c, at position c, holds c + 1.
    ASSERT_EQ(test_support::load(s, dimacs(5, {{1}, {2}, {3}, {4}, {5}})), read_status::ok);
    s.update_clause_weights = counted_weighting;
    s.three_sat.weights.threshold = 300;
    std::vector<int> seen(6, 0);
    for (unsigned seed = 1; seed <= 20; ++seed) {
        init_with(s, {0, 0, 0, 0, 0});
        s.goodvar_stack_fill_pointer = 0;
        for (int32_t v = 1; v <= s.f->num_vars; ++v) s.three_sat.var_records[v].in_goodvar = 0;
        seed_random(s.random, seed);
        const int32_t v = pick_var_3SAT(s);
        seed_random(s.random, seed);
        EXPECT_EQ(v, next_random(s.random) % 5 + 1) << "seed " << seed;
        ++seen[v];
    }
    int distinct = 0;
    for (int v = 1; v <= 5; ++v) distinct += seen[v] > 0;
    EXPECT_GE(distinct, 3);
}

namespace {

// A planted chain x[i] xor x[i+1] xor x[i+2] = b[i], each as the four
// 3-literal clauses that forbid the wrong parities. It keeps clauses
// unsatisfied for long, so the weights climb past the threshold.
clause_list parity_chain(int n, unsigned seed) {
    std::vector<int> hidden(n + 1);
    unsigned x = seed;
    for (int v = 1; v <= n; ++v) hidden[v] = (x = x * 1103515245u + 12345u) >> 16 & 1;
    clause_list out;
    for (int i = 1; i + 2 <= n; ++i) {
        const int b = hidden[i] ^ hidden[i + 1] ^ hidden[i + 2];
        for (int mask = 0; mask < 8; ++mask) {
            if (((mask & 1) ^ (mask >> 1 & 1) ^ (mask >> 2 & 1)) == b) continue;
            std::vector<int> c;
            for (int j = 0; j < 3; ++j) c.push_back(mask >> j & 1 ? -(i + j) : i + j);
            out.push_back(c);
        }
    }
    return out;
}

int weighting_steps = 0, smoothings = 0;
std::string first_fault;
// Checks the state after every smoothing and every eighth weighting step:
// a full check each time would cost more than the run.
void checked_weighting(solver& s) {
    const bool smooths = s.three_sat.weights.delta_total_weight + s.unsat_stack_fill_pointer >= s.f->num_clauses &&
                         s.ave_weight + 1 > s.three_sat.weights.threshold;
    update_clause_weights_3sat(s);
    smoothings += smooths;
    if (first_fault.empty() && (smooths || ++weighting_steps % 8 == 0))
        first_fault = check_search_state(s, {.candidates_positive = false});
}

bool satisfies(const solver& s, const clause_list& clauses) {
    for (const auto& c : clauses) {
        bool sat = false;
        for (int lit : c) sat |= s.cur_soln[std::abs(lit)] == (lit > 0 ? 1 : 0);
        if (!sat) return false;
    }
    return true;
}

struct run_outcome {
    int32_t tries, steps, smoothings;
    std::vector<int32_t> assignment;
};

run_outcome run_parity(solver& s, const clause_list& clauses, int n, unsigned seed) {
    seed_random(s.random, seed);
    set_functions(s);
    EXPECT_EQ(s.update_clause_weights, &update_clause_weights_3sat);
    s.update_clause_weights = checked_weighting;
    // The bound threshold (200 and more) is passed only by long runs; a low
    // one makes a short run smooth many times.
    s.three_sat.weights.threshold = 12;
    s.three_sat.weights.scale_ave = scale_ave_for(s.three_sat.weights.threshold);
    weighting_steps = smoothings = 0;
    first_fault.clear();
    run_outcome out;
    out.tries = run_tries(s, 3, 100000);
    out.steps = s.step;
    out.smoothings = smoothings;
    out.assignment.assign(s.cur_soln + 1, s.cur_soln + n + 1);
    EXPECT_EQ(first_fault, "");
    EXPECT_EQ(check_search_state(s, {.candidates_positive = true}), "");
    if (s.unsat_stack_fill_pointer == 0) {
        EXPECT_TRUE(satisfies(s, clauses));
    }
    return out;
}

} // namespace

// Whole tries through the bound slots: the state stays exact through every
// weighting step and smoothing, and the same seed makes the same run.
TEST_F(PickThreeSat, ParityChainTriesSmoothAndRepeat) {
    const int n = 200;
    const clause_list clauses = parity_chain(n, 7);
    ASSERT_EQ(test_support::load(s, dimacs(n, clauses)), read_status::ok);
    ASSERT_EQ(s.f->probtype, 0);
    const run_outcome first = run_parity(s, clauses, n, 3);
    EXPECT_LE(first.tries, 3); // solved, and the assignment checked against the clauses
    EXPECT_GT(first.smoothings, 10);
    const run_outcome second = run_parity(s, clauses, n, 3);
    EXPECT_EQ(second.tries, first.tries);
    EXPECT_EQ(second.steps, first.steps);
    EXPECT_EQ(second.smoothings, first.smoothings);
    EXPECT_EQ(second.assignment, first.assignment);
}
