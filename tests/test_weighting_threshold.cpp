// Threshold-smoothed clause weighting: the weight step, the rise of
// ave_weight, the threshold edge, the candidate pushes, and the smoothing's
// exact arithmetic (single-precision 0.3 formed without rounding, the sum in
// 64 bits).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "search/check.hpp"
#include "search/loop.hpp"
#include "search/random_source.hpp"
#include "search/state.hpp"
#include "search/three_sat/threshold_weighting.hpp"
#include "tests/support.hpp"

namespace {

using test_support::dimacs;
using test_support::init_with;
using test_support::clause_list;

std::vector<int32_t> goodvars(const solver& s) {
    return {s.goodvar_stack, s.goodvar_stack + s.goodvar_stack_fill_pointer};
}
std::vector<int32_t> weights(const solver& s) {
    std::vector<int32_t> out;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) out.push_back(s.three_sat.clause_records[c].weight);
    return out;
}

// All false: clauses 0, 2 and 4 are unsatisfied, 1 has one true literal
// (sat_var 3), 3 has two.
const clause_list five_clauses = {{1, 2, 3}, {-3, 4}, {2, 4, 5}, {-1, -5}, {6}};

using ThresholdWeighting = test_support::search_test;

} // namespace

// A step adds 1 to each unsatisfied clause and nothing elsewhere, u to
// delta_total_weight, and the scores follow without a rebuild.
TEST_F(ThresholdWeighting, StepAddsOneToEachUnsatisfiedClause) {
    ASSERT_EQ(test_support::load(s, dimacs(6, five_clauses)), read_status::ok);
    init_with(s, {0, 0, 0, 0, 0, 0});
    s.three_sat.weights.threshold = 300;
    s.three_sat.weights.scale_ave = 210;
    ASSERT_EQ(s.unsat_stack_fill_pointer, 3);

    update_clause_weights_3sat(s);
    EXPECT_EQ(weights(s), (std::vector<int32_t>{2, 1, 2, 1, 2}));
    EXPECT_EQ(s.three_sat.weights.delta_total_weight, 3);
    EXPECT_EQ(s.ave_weight, 1);
    EXPECT_EQ(check_search_state(s, {.candidates_positive = false, .weight_sum = true}), "");

    // 3 + 3 reaches 5: one rise, the remainder carried.
    update_clause_weights_3sat(s);
    EXPECT_EQ(weights(s), (std::vector<int32_t>{3, 1, 3, 1, 3}));
    EXPECT_EQ(s.ave_weight, 2);
    EXPECT_EQ(s.three_sat.weights.delta_total_weight, 1);
    EXPECT_EQ(check_search_state(s, {.candidates_positive = false, .weight_sum = true}), "");
}

// ave_weight rises when delta_total_weight reaches num_clauses exactly, not
// only when it passes it.
TEST_F(ThresholdWeighting, AveWeightRisesAtExactlyNumClauses) {
    ASSERT_EQ(test_support::load(s, dimacs(6, five_clauses)), read_status::ok);
    struct edge {
        int32_t delta_before, ave_after, delta_after;
    };
    for (const edge& e : {edge{1, 1, 4}, edge{2, 2, 0}, edge{4, 2, 2}}) {
        SCOPED_TRACE("delta before " + std::to_string(e.delta_before));
        init_with(s, {0, 0, 0, 0, 0, 0});
        s.three_sat.weights.threshold = 300;
        s.three_sat.weights.delta_total_weight = e.delta_before;
        update_clause_weights_3sat(s);
        EXPECT_EQ(s.ave_weight, e.ave_after);
        EXPECT_EQ(s.three_sat.weights.delta_total_weight, e.delta_after);
    }
}

// With threshold 300 the rise to 300 leaves the weights alone; the rise to
// 301 smooths them and rebuilds every score.
TEST_F(ThresholdWeighting, SmoothsOnlyAboveThreshold) {
    ASSERT_EQ(test_support::load(s, dimacs(6, five_clauses)), read_status::ok);
    init_with(s, {0, 0, 0, 0, 0, 0});
    s.three_sat.weights.threshold = 300;
    s.three_sat.weights.scale_ave = 210;

    int steps = 0;
    while (s.ave_weight < 300) {
        update_clause_weights_3sat(s);
        ++steps;
    }
    // 3 of 5 clauses gain 1 per step: ave_weight 300 needs 299 * 5 / 3 steps.
    ASSERT_EQ(steps, 499);
    EXPECT_EQ(s.three_sat.weights.delta_total_weight, 2);
    EXPECT_EQ(weights(s), (std::vector<int32_t>{500, 1, 500, 1, 500}));
    EXPECT_EQ(check_search_state(s, {.candidates_positive = false, .weight_sum = true}), "");

    update_clause_weights_3sat(s); // delta 5: the rise to 301
    // 501 -> 210 + 150, 1 -> 210; sum 1500, average 300.
    EXPECT_EQ(weights(s), (std::vector<int32_t>{360, 210, 360, 210, 360}));
    EXPECT_EQ(s.ave_weight, 300);
    EXPECT_EQ(s.three_sat.weights.delta_total_weight, 0);
    EXPECT_EQ(check_search_state(s, {.candidates_positive = false}), "");
    EXPECT_EQ(s.three_sat.var_records[3].score, 360 - 210);
    EXPECT_EQ(s.three_sat.var_records[6].score, 360);
}

// A variable of an unsatisfied clause is pushed when its new score is
// positive, its conf_change is 1 and it is not in the stack yet, in the order
// of unsatvar_stack.
TEST_F(ThresholdWeighting, PushesEligibleVariablesInUnsatvarOrder) {
    ASSERT_EQ(test_support::load(s, dimacs(8, {{1, 2, 3}, {4, 5, 6}, {7, 8}})), read_status::ok);
    init_with(s, {0, 0, 0, 0, 0, 0, 0, 0});
    s.three_sat.weights.threshold = 300;

    struct entry {
        int32_t var, score_before, app_count, conf, in_stack, score_after;
        bool pushed;
    };
    const entry table[] = {
        {6, 0, 2, 1, 0, 2, true},                               // pushed first: stack order, not variable order
        {1, -2, 1, 1, 0, -1, false},                            // score stays negative
        {5, -1, 1, 1, 0, 0, false},                             // score reaches 0 only
        {2, 0, 1, 1, 0, 1, true},    {3, 5, 1, 0, 0, 6, false}, // conf_change 0
        {4, 3, 1, 1, 1, 4, false},                              // already a candidate
        {8, 0, 1, 1, 0, 1, true},
    };
    s.goodvar_stack_fill_pointer = 0;
    for (int32_t v = 1; v <= s.f->num_vars; ++v) s.three_sat.var_records[v].in_goodvar = 0;
    s.goodvar_stack[s.goodvar_stack_fill_pointer++] = 4;
    s.three_sat.var_records[4].in_goodvar = 1;
    s.unsatvar_stack_fill_pointer = 0;
    for (const entry& e : table) {
        s.unsatvar_stack[s.unsatvar_stack_fill_pointer++] = e.var;
        s.three_sat.var_records[e.var].score = e.score_before;
        s.three_sat.unsat_var_records[e.var].unsat_app_count = e.app_count;
        s.three_sat.var_records[e.var].conf_change = e.conf;
    }

    update_clause_weights_3sat(s);
    for (const entry& e : table) {
        EXPECT_EQ(s.three_sat.var_records[e.var].score, e.score_after) << e.var;
        EXPECT_EQ(s.three_sat.var_records[e.var].in_goodvar, e.pushed || e.in_stack ? 1 : 0) << e.var;
    }
    EXPECT_EQ(goodvars(s), (std::vector<int32_t>{4, 6, 2, 8}));
}

// The smoothing's new weight is scale_ave + floor(w * 0.3f), the product of
// w and the single-precision value 10066330 / 2^25 taken exactly.
TEST_F(ThresholdWeighting, SmoothedWeightIsExact) {
    struct sample {
        int32_t scale, weight, expected;
    };
    const std::vector<sample> samples = {
        {210, 1, 210},
        {210, 2, 210},
        {210, 3, 210},
        {210, 4, 211},
        {210, 7, 212},
        {210, 10, 213},
        {210, 301, 300},
        {140, 1, 140},
        {140, 10, 143},
        {140, 1000, 440},
        // From here on floor(3w / 10) is too small; 3495263 is where a
        // product rounded to single precision first comes out one too large.
        {0, 3495263, 1048578},
        {0, 8388612, 2516583},
        {0, 8388613, 2516584},
        {5, 33554431, 10066334},
        {0, 100000007, 30000003},
        {0, 123456789, 37037038},
        {0, 2000000000, 600000023},
    };
    clause_list unit_clauses;
    for (size_t i = 0; i < samples.size(); ++i) unit_clauses.push_back({static_cast<int>(i) + 1});
    ASSERT_EQ(test_support::load(s, dimacs(static_cast<int>(samples.size()), unit_clauses)), read_status::ok);
    for (const sample& m : samples) {
        SCOPED_TRACE("weight " + std::to_string(m.weight) + " at scale_ave " + std::to_string(m.scale));
        init(s);
        s.three_sat.weights.scale_ave = m.scale;
        for (int32_t c = 0; c < s.f->num_clauses; ++c) s.three_sat.clause_records[c].weight = m.weight;
        smooth_clause_weights_3sat(s);
        EXPECT_EQ(s.three_sat.clause_records[0].weight, m.expected);
        // The same in extended precision, where the product is exact.
        const long double product = static_cast<long double>(m.weight) * static_cast<long double>(p_scale);
        EXPECT_EQ(s.three_sat.clause_records[0].weight, m.scale + static_cast<int64_t>(std::floor(product)));
    }
    EXPECT_EQ(p_scale, 0.3f);
}

// The worked example: 1, 2, 3, 4, 7, 10, 301 at scale_ave 210. Every score
// is rebuilt from the new weights, while the candidate stack is left
// exactly as it was, stale members included.
TEST_F(ThresholdWeighting, SmoothingRebuildsScoresAndLeavesCandidates) {
    // All false: clauses 0, 1, 3 and 6 unsatisfied, 2 and 5 with one true
    // literal, 4 with two.
    ASSERT_EQ(test_support::load(s, dimacs(7, {{1, 2}, {3}, {-1, 4}, {2, 5, 6}, {-6, -7}, {-5, 3}, {7, 4}})),
              read_status::ok);
    init_with(s, {0, 0, 0, 0, 0, 0, 0});
    s.three_sat.weights.scale_ave = 210;
    const int32_t old_weights[] = {1, 2, 3, 4, 7, 10, 301};
    for (int32_t c = 0; c < 7; ++c) s.three_sat.clause_records[c].weight = old_weights[c];
    // 1 (rebuilt score 210 - 210 = 0) stays a member, so does 5 (rebuilt
    // 211 - 213 < 0); 4 (rebuilt 300) is not let in.
    s.goodvar_stack_fill_pointer = 0;
    for (int32_t v = 1; v <= s.f->num_vars; ++v) s.three_sat.var_records[v].in_goodvar = 0;
    for (int32_t v : {5, 1, 7}) {
        s.goodvar_stack[s.goodvar_stack_fill_pointer++] = v;
        s.three_sat.var_records[v].in_goodvar = 1;
    }
    const int32_t delta_before = s.three_sat.weights.delta_total_weight;

    smooth_clause_weights_3sat(s);
    EXPECT_EQ(weights(s), (std::vector<int32_t>{210, 210, 210, 211, 212, 213, 300}));
    EXPECT_EQ(s.ave_weight, 1566 / 7);
    EXPECT_EQ(s.ave_weight, 223);
    EXPECT_EQ(s.three_sat.weights.delta_total_weight, delta_before);
    EXPECT_EQ(check_search_state(s, {.candidates_positive = false}), "");
    EXPECT_EQ(s.three_sat.var_records[1].score, 0);
    EXPECT_EQ(s.three_sat.var_records[5].score, 211 - 213);
    EXPECT_EQ(s.three_sat.var_records[4].score, 300);
    EXPECT_EQ(goodvars(s), (std::vector<int32_t>{5, 1, 7}));
    EXPECT_EQ(s.three_sat.var_records[4].in_goodvar, 0);
}

// The sum of the new weights leaves 32 bits; ave_weight is still the true
// integer average.
TEST_F(ThresholdWeighting, SmoothingSumsInSixtyFourBits) {
    struct load_case {
        int32_t clauses, weight_base;
    };
    // Few clauses with huge weights, and many with moderate ones.
    for (const load_case& l : {load_case{9, 1000000000}, load_case{500000, 15000}}) {
        SCOPED_TRACE(std::to_string(l.clauses) + " clauses");
        std::string text = "p cnf " + std::to_string(l.clauses) + " " + std::to_string(l.clauses) + "\n";
        for (int32_t v = 1; v <= l.clauses; ++v) text += std::to_string(v) + " 0\n";
        ASSERT_EQ(test_support::load(s, text), read_status::ok);
        seed_random(s.random, 5);
        init(s);
        s.three_sat.weights.scale_ave = 200;
        int64_t sum = 0;
        for (int32_t c = 0; c < s.f->num_clauses; ++c) {
            s.three_sat.clause_records[c].weight = l.weight_base + c % 7;
            sum += s.three_sat.weights.scale_ave +
                   static_cast<int64_t>(s.three_sat.clause_records[c].weight) * 10066330 / 33554432;
        }
        ASSERT_GT(sum, int64_t{2147483647});
        smooth_clause_weights_3sat(s);
        EXPECT_EQ(s.ave_weight, sum / s.f->num_clauses);
        EXPECT_GT(s.ave_weight, 0);
    }
}
