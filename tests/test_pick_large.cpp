// The variable choice for long uniform clauses: the candidate comparison
// with its age window in stages 1 and 2 (scan order included, since the
// window is not transitive), the aspiration bar, the walk comparison of
// stage 3, and which stages draw from the random source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "instance/formula.hpp"
#include "search/binding.hpp"
#include "search/long_clause/probabilistic_weighting.hpp"
#include "search/long_clause/strategy.hpp"
#include "search/loop.hpp"
#include "search/random_source.hpp"
#include "search/state.hpp"
#include "search/three_sat/strategy.hpp"
#include "tests/support.hpp"

namespace {

int weighting_calls = 0;
void counting_weighting(solver&) { ++weighting_calls; } // draws nothing

// Two clauses over eight variables; the tests then set the state that the
// choice reads directly. init leaves ave_weight at 1.
void setup(solver& s) {
    ASSERT_EQ(test_support::load(s, "p cnf 8 2\n1 2 3 4 0\n5 6 7 8 0\n"), read_status::ok);
    set_functions(s);
    ASSERT_EQ(s.pick_var, &pick_var_large);
    seed_random(s.random, 1);
    init(s);
    weighting_calls = 0;
    s.update_clause_weights = counting_weighting;
}

// Straight to stage 3 with a window of 10: no candidate, no variable for
// the aspiration stage, clause (1 2 3 4) the only one to draw.
void setup_walk(solver& s) {
    setup(s);
    s.long_clause.delta_age = 10;
    s.goodvar_stack_fill_pointer = 0;
    s.unsatvar_stack_fill_pointer = 0;
    s.unsat_stack_fill_pointer = 1;
    s.unsat_stack[0] = 0;
}

struct entry {
    int32_t score, pscore, stamp;
};

// Variables 1, 2, ... in stack order get the given values.
void place(solver& s, int32_t* stack, int32_t& fill, const std::vector<entry>& entries) {
    fill = 0;
    for (const entry& e : entries) {
        const int32_t v = fill + 1;
        s.long_clause.score[v] = e.score;
        s.long_clause.pscore[v] = e.pscore;
        s.time_stamp[v] = e.stamp;
        stack[fill++] = v;
    }
}

// The choice, and whether it left the random sequence untouched.
int32_t pick_without_draw(solver& s, bool& drew) {
    seed_random(s.random, 99);
    const int reference = next_random(s.random);
    seed_random(s.random, 99);
    const int32_t v = pick_var_large(s);
    drew = next_random(s.random) != reference;
    return v;
}

using PickLarge = test_support::search_test;

// ---------------------------------------------------------------------------
// The candidate comparison, through stage 1 and through stage 2.

struct comparison_case {
    std::string name;
    int32_t delta;
    std::vector<entry> entries; // stack order; every score above ave_weight
    int32_t expected;           // position of the winner
};
void PrintTo(const comparison_case& c, std::ostream* os) { *os << c.name; }

class PickLargeComparison : public PickLarge, public ::testing::WithParamInterface<comparison_case> {};

TEST_P(PickLargeComparison, CandidateStage) {
    const comparison_case& t = GetParam();
    setup(s);
    s.long_clause.delta_age = t.delta;
    place(s, s.goodvar_stack, s.goodvar_stack_fill_pointer, t.entries);
    bool drew = true;
    EXPECT_EQ(pick_without_draw(s, drew), t.expected + 1);
    EXPECT_FALSE(drew);
    EXPECT_EQ(weighting_calls, 0);
}

TEST_P(PickLargeComparison, AspirationStage) {
    const comparison_case& t = GetParam();
    setup(s);
    s.long_clause.delta_age = t.delta;
    s.goodvar_stack_fill_pointer = 0;
    place(s, s.unsatvar_stack, s.unsatvar_stack_fill_pointer, t.entries);
    bool drew = true;
    EXPECT_EQ(pick_without_draw(s, drew), t.expected + 1);
    EXPECT_FALSE(drew);
    EXPECT_EQ(weighting_calls, 0);
}

// Entries are {score, pscore, stamp}.
INSTANTIATE_TEST_SUITE_P(
    Cases, PickLargeComparison,
    ::testing::Values(comparison_case{"one_entry", 10, {{5, 0, 3}}, 0},
                      comparison_case{"full_tie_lower_position", 10, {{2, 1, 3}, {2, 1, 5}, {2, 1, 3}}, 0},
                      comparison_case{"inside_window_age_plays_no_part", 10, {{2, 1, 5}, {2, 1, 3}}, 0},
                      comparison_case{"higher_score_beats_age_and_pscore", 10, {{2, 9, 0}, {3, 0, 50}}, 1},
                      comparison_case{"lower_score_loses_to_older_with_pscore", 10, {{3, 0, 50}, {2, 9, 0}}, 0},
                      comparison_case{"stamps_delta_apart_older_wins", 10, {{2, 9, 10}, {2, 0, 0}}, 1},
                      comparison_case{"stamps_delta_apart_older_stays", 10, {{2, 0, 0}, {2, 9, 10}}, 0},
                      comparison_case{"stamps_delta_minus_one_apart_pscore_wins", 10, {{2, 0, 0}, {2, 9, 9}}, 1},
                      comparison_case{"stamps_delta_minus_one_apart_pscore_stays", 10, {{2, 9, 9}, {2, 0, 0}}, 0},
                      comparison_case{"outside_window_equal_pscore_older_wins", 10, {{2, 5, 20}, {2, 5, 0}}, 1},
                      // Not transitive: the same three candidates in two orders.
                      comparison_case{"scan_order_0_8_16", 10, {{2, 1, 0}, {2, 3, 8}, {2, 4, 16}}, 2},
                      comparison_case{"scan_order_0_16_8", 10, {{2, 1, 0}, {2, 4, 16}, {2, 3, 8}}, 2}),
    [](const auto& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// The aspiration bar: with ave_weight 1 a score of 2 is needed.

TEST_F(PickLarge, AspirationNeedsScoreAboveAverageWeight) {
    setup(s);
    s.long_clause.delta_age = 10;
    s.goodvar_stack_fill_pointer = 0;
    // Variable 1 has score 1 and the best pscore and age, yet does not qualify.
    place(s, s.unsatvar_stack, s.unsatvar_stack_fill_pointer, {{1, 9, 0}, {2, 0, 50}, {1, 9, 0}});
    bool drew = true;
    EXPECT_EQ(pick_without_draw(s, drew), 2);
    EXPECT_FALSE(drew);
    EXPECT_EQ(weighting_calls, 0);
}

TEST_F(PickLarge, NoVariableAboveAverageWeightGoesToTheWalk) {
    setup(s);
    s.long_clause.delta_age = 10;
    s.goodvar_stack_fill_pointer = 0;
    place(s, s.unsatvar_stack, s.unsatvar_stack_fill_pointer, {{1, 0, 0}, {1, 0, 0}, {0, 0, 0}, {-3, 0, 0}});
    s.unsat_stack_fill_pointer = 1;
    s.unsat_stack[0] = 1; // (5 6 7 8), all alike: the first literal
    for (int32_t v = 5; v <= 8; ++v) {
        s.long_clause.score[v] = 0;
        s.long_clause.pscore[v] = 0;
        s.time_stamp[v] = 0;
    }
    EXPECT_EQ(pick_var_large(s), 5);
    EXPECT_EQ(weighting_calls, 1);
}

// ---------------------------------------------------------------------------
// The walk comparison on (1 2 3 4) with delta_age 10: variable 1 has stamp 0
// and score 0, variable 2 score 9; variables 3 and 4 are too young to matter.

TEST_F(PickLarge, WalkComparisonPutsAgeFirstOutsideTheWindow) {
    struct walk_case {
        int32_t stamp2, expected;
    };
    for (const walk_case& t : {walk_case{50, 1}, walk_case{5, 2}, walk_case{10, 1}, walk_case{9, 2}}) {
        SCOPED_TRACE("stamp of variable 2: " + std::to_string(t.stamp2));
        setup_walk(s);
        for (int32_t v = 1; v <= 4; ++v) {
            s.long_clause.score[v] = 0;
            s.long_clause.pscore[v] = 0;
            s.time_stamp[v] = 100;
        }
        s.time_stamp[1] = 0;
        s.long_clause.score[2] = 9;
        s.time_stamp[2] = t.stamp2;
        EXPECT_EQ(pick_var_large(s), t.expected);
        EXPECT_EQ(weighting_calls, 1);
    }
}

TEST_F(PickLarge, WalkComparisonInsideTheWindowUsesPscoreOnEqualScores) {
    setup_walk(s);
    for (int32_t v = 1; v <= 4; ++v) {
        s.long_clause.score[v] = 4;
        s.time_stamp[v] = 3;
    }
    s.long_clause.pscore[1] = 0;
    s.long_clause.pscore[2] = 0; // equal pscore: the first stays
    s.long_clause.pscore[3] = 2;
    s.long_clause.pscore[4] = 1;
    EXPECT_EQ(pick_var_large(s), 3);
}

// Stage 3 draws twice: the weighting step's value first, then the clause's.
// Clause (1 2 3 4) yields 1 and clause (5 6 7 8) yields 6, both by age, so
// the answer shows which value drew the clause.
TEST_F(PickLarge, WalkDrawsAfterTheWeightingStep) {
    int told_apart = 0;
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_EQ(test_support::load(s, "p cnf 8 2\n1 2 3 4 0\n5 6 7 8 0\n"), read_status::ok);
        set_functions(s);
        ASSERT_EQ(s.update_clause_weights, &update_clause_weights_large_sat);
        do {
            init(s); // from wherever the sequence stands: wanted is all false
        } while (s.unsat_stack_fill_pointer != 2);
        ASSERT_EQ(s.unsat_stack[0], 0);
        s.long_clause.delta_age = 10;
        s.goodvar_stack_fill_pointer = 0;
        for (int32_t v = 1; v <= 8; ++v) {
            s.long_clause.already_in_goodvar_stack[v] = 0;
            ASSERT_EQ(s.long_clause.score[v], 1); // not above ave_weight: the aspiration stage fails
            s.time_stamp[v] = 100;
        }
        s.time_stamp[1] = 0;
        s.time_stamp[6] = 0;

        seed_random(s.random, seed);
        const int first = next_random(s.random), second = next_random(s.random), third = next_random(s.random);
        told_apart += first % 2 != second % 2;
        seed_random(s.random, seed);
        EXPECT_EQ(pick_var_large(s), second % 2 == 0 ? 1 : 6);
        EXPECT_EQ(next_random(s.random), third);
        EXPECT_EQ(s.long_clause.clause_weight_of(0), 2); // the step raised: nothing was listed
        EXPECT_EQ(s.long_clause.clause_weight_of(1), 2);
    }
    EXPECT_GT(told_apart, 0);
}

} // namespace
