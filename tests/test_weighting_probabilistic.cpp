// The probabilistically smoothed weighting: the smoothing decision at its
// exact cut-offs, one draw per call, the list of heavy clauses through
// raises and an in-place smoothing pass, and its reset by init.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "instance/formula.hpp"
#include "search/check.hpp"
#include "search/dense_sets.hpp"
#include "search/long_clause/probabilistic_weighting.hpp"
#include "search/loop.hpp"
#include "search/random_source.hpp"
#include "search/state.hpp"
#include "tests/support.hpp"

namespace {

using test_support::init_with;
using test_support::uniform_formula;
using test_support::load_and_bind;
using test_support::set_weight;

void clear_candidates(solver& s) {
    for (int32_t i = 0; i < s.goodvar_stack_fill_pointer; ++i)
        s.long_clause.already_in_goodvar_stack[s.goodvar_stack[i]] = 0;
    s.goodvar_stack_fill_pointer = 0;
}

std::vector<int32_t> listed(const solver& s) {
    return {s.long_clause.weights.large_weight_clauses,
            s.long_clause.weights.large_weight_clauses + s.long_clause.weights.large_weight_clauses_count};
}
std::vector<int32_t> weights(const solver& s) {
    std::vector<int32_t> out;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) out.push_back(s.long_clause.clause_weight_of(c));
    return out;
}
std::vector<int32_t> candidates(const solver& s) {
    return {s.goodvar_stack, s.goodvar_stack + s.goodvar_stack_fill_pointer};
}

// All variables false. Clauses 0, 4, 5 are unsatisfied; 1 and 3 have one
// true literal (-5 and -6), 2 has two (-7 and -8).
constexpr const char* heavy_formula = "p cnf 8 6\n"
                                      "1 2 3 4 0\n"
                                      "-5 1 2 3 0\n"
                                      "-7 -8 1 2 0\n"
                                      "-6 1 2 4 0\n"
                                      "5 1 2 4 0\n"
                                      "5 1 3 4 0\n";

// The list [0, 1, 2, 3] with weights 2, 2, 2, 3; no candidates.
void heavy_setup(solver& s) {
    load_and_bind(s, heavy_formula);
    init_with(s, {0, 0, 0, 0, 0, 0, 0, 0});
    set_weight(s, 0, 2);
    set_weight(s, 1, 2);
    set_weight(s, 2, 2);
    set_weight(s, 3, 3);
    clear_candidates(s);
    ASSERT_EQ(listed(s), (std::vector<int32_t>{0, 1, 2, 3}));
    ASSERT_EQ(s.long_clause.score[5], 0); // make 2 from clauses 4 and 5, break 2 of clause 1
    ASSERT_EQ(check_search_state(s, {.candidates_positive = false}), "");
}

using ProbabilisticWeighting = test_support::search_test;

// ---------------------------------------------------------------------------
// The decision.

struct cutoff_case {
    float probability;
    int32_t x;
    bool smooths;
};

TEST_F(ProbabilisticWeighting, SmoothingCutoffs) {
    const cutoff_case cases[] = {
        {0.75f, 0, true},        {0.75f, 7499999, true},   {0.75f, 7500000, false}, {0.75f, 9999999, false},
        {0.725f, 7250000, true}, {0.725f, 7250001, false}, {0.92f, 9200000, true},  {0.92f, 9200001, false},
    };
    s.long_clause.weights.large_clause_count_threshold = 10;
    s.long_clause.weights.large_weight_clauses_count = 11;
    for (const cutoff_case& c : cases) {
        s.long_clause.weights.smooth_probability = c.probability;
        EXPECT_EQ(smoothing_wins(s, c.x), c.smooths) << "probability " << c.probability << ", x " << c.x;
    }
    // The bar is strict: 10 listed clauses against a bar of 10 always raise.
    s.long_clause.weights.large_weight_clauses_count = 10;
    for (float p : {0.75f, 0.725f, 0.92f}) {
        s.long_clause.weights.smooth_probability = p;
        EXPECT_FALSE(smoothing_wins(s, 0)) << "probability " << p;
    }
}

TEST_F(ProbabilisticWeighting, ParametersBoundPerClass) {
    struct bound_case {
        std::string text;
        float probability;
    };
    const bound_case cases[] = {
        {"p cnf 1499 1\n1 2 3 4 0\n", 0.75f},
        {"p cnf 1500 1\n1 2 3 4 5 0\n", 0.725f},
        {"p cnf 7 1\n1 2 3 4 5 6 7 0\n", 0.92f},
    };
    for (const bound_case& c : cases) {
        load_and_bind(s, c.text);
        EXPECT_EQ(s.update_clause_weights, &update_clause_weights_large_sat) << c.text;
        EXPECT_EQ(s.long_clause.weights.smooth_probability, c.probability) << c.text;
        EXPECT_EQ(s.long_clause.weights.large_clause_count_threshold, 10) << c.text;
    }
}

// Each call takes exactly one value, decides on its residue, and leaves the
// next value to the caller, whichever way it decides. With a bar of 4 and
// 4 listed clauses it must raise even where the residue would smooth.
TEST_F(ProbabilisticWeighting, OneDrawPerCallDecidesTheStep) {
    int smooths = 0, raises = 0;
    for (int32_t bar : {3, 4}) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            SCOPED_TRACE("bar " + std::to_string(bar) + ", seed " + std::to_string(seed));
            heavy_setup(s);
            s.long_clause.weights.smooth_probability = 0.75f;
            s.long_clause.weights.large_clause_count_threshold = bar;
            seed_random(s.random, seed);
            const int32_t x = next_random(s.random) % 10000000;
            const int expected_next = next_random(s.random);
            const bool smooth = bar == 3 && x <= 7499999;

            seed_random(s.random, seed);
            update_clause_weights_large_sat(s);
            EXPECT_EQ(next_random(s.random), expected_next);
            // A smoothing lowers the satisfied clause 1; a raise lifts the unsatisfied clause 0.
            EXPECT_EQ(s.long_clause.clause_weight_of(1), smooth ? 1 : 2);
            EXPECT_EQ(s.long_clause.clause_weight_of(0), smooth ? 2 : 3);
            EXPECT_EQ(check_search_state(s, {.candidates_positive = false}), "");
            (smooth ? smooths : raises) += 1;
        }
    }
    EXPECT_GT(smooths, 0);
    EXPECT_GT(raises, 40);
}

// ---------------------------------------------------------------------------
// The raise.

TEST_F(ProbabilisticWeighting, RaiseListsAClauseOnceAtWeightTwo) {
    load_and_bind(s, heavy_formula);
    init_with(s, {0, 0, 0, 0, 0, 0, 0, 0});
    const std::vector<int32_t> unsat(s.unsat_stack, s.unsat_stack + s.unsat_stack_fill_pointer);
    ASSERT_EQ(unsat, (std::vector<int32_t>{0, 4, 5}));
    std::vector<int32_t> before(s.long_clause.score, s.long_clause.score + s.f->num_vars + 1);

    inc_clause_weights_large_sat(s);
    EXPECT_EQ(listed(s), unsat); // in the order of the unsatisfied-clause set
    EXPECT_EQ(weights(s), (std::vector<int32_t>{2, 1, 1, 1, 2, 2}));
    for (int32_t v = 1; v <= s.f->num_vars; ++v)
        EXPECT_EQ(s.long_clause.score[v], before[v] + s.long_clause.unsat_app_count[v]) << "variable " << v;
    EXPECT_EQ(check_search_state(s, {.candidates_positive = false}), "");

    inc_clause_weights_large_sat(s);
    EXPECT_EQ(listed(s), unsat);
    EXPECT_EQ(weights(s), (std::vector<int32_t>{3, 1, 1, 1, 3, 3}));
    EXPECT_EQ(check_search_state(s, {.candidates_positive = false}), "");
}

// Variables of unsatisfied clauses join the candidates in the order of the
// unsatisfied-variable set, once their score is positive, unless their
// configuration has not changed since their last flip.
TEST_F(ProbabilisticWeighting, RaisePushesEligibleVariables) {
    load_and_bind(s, heavy_formula);
    init_with(s, {0, 0, 0, 0, 0, 0, 0, 0});
    clear_candidates(s);
    s.long_clause.conf_change[2] = 0;
    const std::vector<int32_t> order(s.unsatvar_stack, s.unsatvar_stack + s.unsatvar_stack_fill_pointer);
    inc_clause_weights_large_sat(s);
    ASSERT_EQ(order, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(candidates(s), (std::vector<int32_t>{1, 3, 4, 5}));
    EXPECT_EQ(s.long_clause.already_in_goodvar_stack[2], 0);
    EXPECT_EQ(check_search_state(s, {.candidates_positive = false}), "");
}

// ---------------------------------------------------------------------------
// The smoothing pass over [0 unsatisfied w2, 1 one-true w2, 2 two-true w2,
// 3 one-true w3]: 0 stays; 1 falls to 1 and leaves, 3 takes its place and
// is smoothed in the same pass (3 -> 2, stays); 2, now the last entry,
// falls to 1 and leaves, which ends the pass.
TEST_F(ProbabilisticWeighting, SmoothingPassRemovesInPlace) {
    heavy_setup(s);
    const std::vector<int32_t> before(s.long_clause.score, s.long_clause.score + s.f->num_vars + 1);
    smooth_clause_weights_large_sat(s);

    EXPECT_EQ(weights(s), (std::vector<int32_t>{2, 1, 1, 2, 1, 1}));
    EXPECT_EQ(listed(s), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(s.long_clause.score[5], before[5] + 1); // clause 1's break fell
    EXPECT_EQ(s.long_clause.score[6], before[6] + 1); // clause 3's break fell
    for (int32_t v : {1, 2, 3, 4, 7, 8}) EXPECT_EQ(s.long_clause.score[v], before[v]) << "variable " << v;
    EXPECT_EQ(candidates(s), (std::vector<int32_t>{5})); // 0 -> 1; 6 stays negative
    EXPECT_EQ(check_search_state(s, {.candidates_positive = false}), "");
}

TEST_F(ProbabilisticWeighting, SmoothingLeavesUnsatisfiedClausesAlone) {
    load_and_bind(s, heavy_formula);
    init_with(s, {0, 0, 0, 0, 0, 0, 0, 0});
    set_weight(s, 4, 3);
    set_weight(s, 0, 2);
    const std::vector<int32_t> before(s.long_clause.score, s.long_clause.score + s.f->num_vars + 1);
    smooth_clause_weights_large_sat(s);
    EXPECT_EQ(weights(s), (std::vector<int32_t>{2, 1, 1, 1, 3, 1}));
    EXPECT_EQ(listed(s), (std::vector<int32_t>{4, 0}));
    EXPECT_EQ(std::vector<int32_t>(s.long_clause.score, s.long_clause.score + s.f->num_vars + 1), before);
}

// A candidate pushed by the smoothing must not be pushed twice, and a
// variable whose configuration has not changed is not pushed at all.
TEST_F(ProbabilisticWeighting, SmoothingPushesOnlyEligibleVariables) {
    heavy_setup(s);
    s.long_clause.conf_change[5] = 0;
    smooth_clause_weights_large_sat(s);
    EXPECT_EQ(s.long_clause.score[5], 1);
    EXPECT_TRUE(candidates(s).empty());

    heavy_setup(s);
    push_goodvar(s, s.long_clause, 5);
    smooth_clause_weights_large_sat(s);
    EXPECT_EQ(candidates(s), (std::vector<int32_t>{5}));
    EXPECT_EQ(check_search_state(s, {.candidates_positive = false}), "");
}

// Many steps of the real loop: ave_weight is never touched, and the next
// try starts with all weights 1 and an empty list.
TEST_F(ProbabilisticWeighting, AverageStaysOneAndInitEmptiesTheList) {
    load_and_bind(s, uniform_formula(4, 12, 200, 5)); // well above the threshold ratio: stays unsatisfied
    ASSERT_EQ(s.f->probtype, 1);
    seed_random(s.random, 5);
    init(s);
    int most = 0;
    s.step = 0;
    for (int i = 0; i < 2000 && s.unsat_stack_fill_pointer > 0; ++i) {
        int32_t v = s.pick_var(s);
        s.flip(s, v);
        s.time_stamp[v] = s.step++;
        most = std::max(most, s.long_clause.weights.large_weight_clauses_count);
        EXPECT_EQ(s.ave_weight, 1);
    }
    ASSERT_EQ(check_search_state(s), "");
    ASSERT_GT(most, 10); // smoothings were possible
    init(s);
    EXPECT_EQ(s.long_clause.weights.large_weight_clauses_count, 0);
    EXPECT_EQ(weights(s), std::vector<int32_t>(s.f->num_clauses, 1));
    EXPECT_EQ(s.ave_weight, 1);
    EXPECT_EQ(check_search_state(s), "");
}

} // namespace
