// The strategy and weighting parameters bound once per run from the
// instance class and the number of variables, at the edges of every rule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "instance/formula.hpp"
#include "instance/list_blocks.hpp"
#include "search/flip.hpp"
#include "search/loop.hpp"
#include "search/pick.hpp"
#include "tests/support.hpp"
#include "weighting/binding.hpp"
#include "weighting/probabilistic.hpp"
#include "weighting/threshold.hpp"

namespace {

solver& s = test_support::test_solver();

// Sets the class and size as the reader would, clears what the selection
// writes, and binds.
class Selection : public testing::Test {
protected:
    void select(int32_t type, int32_t vars) {
        // Variables that occur nowhere: nothing for the accelerators to lay
        // out, and the class set as the reader would from clause lengths.
        ASSERT_EQ(test_support::load("p cnf " + std::to_string(vars) + " 0\n"), read_status::ok);
        s.f->probtype = type;
        s.flip = nullptr;
        s.pick_var = nullptr;
        s.update_clause_weights = nullptr;
        s.delta_age = 0;
        s.weights.threshold = 0;
        s.weights.scale_ave = 0;
        s.weights.smooth_probability = 0.0f;
        s.weights.large_clause_count_threshold = 0;
        set_functions(s);
    }
    void SetUp() override {
        ASSERT_EQ(test_support::load("p cnf 0 0\n"), read_status::ok);
        saved_type = s.f->probtype;
        saved_vars = s.f->num_vars;
    }
    void TearDown() override { select(saved_type, saved_vars); }
    int32_t saved_type = 0, saved_vars = 0;
};

} // namespace

TEST_F(Selection, ThresholdSchemeParameters) {
    struct row {
        int32_t type, vars, threshold, scale_ave;
    } rows[] = {
        {0, 0, 200, 140},      {0, 249, 200, 140},     {0, 250, 201, 141},       {0, 749, 201, 141},
        {0, 750, 202, 142},    {0, 4500, 209, 146},    {0, 4749, 209, 146},      {0, 4750, 210, 147},
        {0, 100000, 400, 280}, {0, 500000, 1200, 840}, {0, 1000000, 2200, 1540}, {0, 2000009, 4200, 2940},
        {3, 1, 300, 210},      {3, 5000, 300, 210},    {3, 2000009, 300, 210},
    };
    for (const row& r : rows) {
        SCOPED_TRACE("class " + std::to_string(r.type) + ", " + std::to_string(r.vars) + " variables");
        select(r.type, r.vars);
        EXPECT_EQ(s.weights.threshold, r.threshold);
        EXPECT_EQ(s.weights.scale_ave, r.scale_ave);
        EXPECT_EQ(s.update_clause_weights, &update_clause_weights_3sat);
        EXPECT_EQ(s.flip, &flip_3SAT);
        EXPECT_EQ(s.pick_var, &pick_var_3SAT);
        EXPECT_EQ(s.delta_age, 0);
        EXPECT_EQ(s.weights.smooth_probability, 0.0f);
        EXPECT_EQ(s.weights.large_clause_count_threshold, 0);
    }
}

TEST_F(Selection, ProbabilisticSchemeParameters) {
    struct row {
        int32_t type, vars;
        float smooth;
        int32_t delta_age;
    } rows[] = {
        {1, 4, 0.75f, 8},       {1, 999, 0.75f, 1998},   {1, 1000, 0.75f, 2000},     {1, 1001, 0.75f, 2000},
        {1, 1499, 0.75f, 2000}, {1, 1500, 0.725f, 2000}, {1, 2000009, 0.725f, 2000}, {2, 6, 0.92f, 120},
        {2, 124, 0.92f, 2480},  {2, 125, 0.92f, 2500},   {2, 126, 0.92f, 2500},      {2, 2000009, 0.92f, 2500},
    };
    for (const row& r : rows) {
        SCOPED_TRACE("class " + std::to_string(r.type) + ", " + std::to_string(r.vars) + " variables");
        select(r.type, r.vars);
        EXPECT_EQ(s.weights.smooth_probability, r.smooth); // single precision, compared exactly
        EXPECT_EQ(s.weights.large_clause_count_threshold, 10);
        EXPECT_EQ(s.delta_age, r.delta_age);
        EXPECT_EQ(s.update_clause_weights, &update_clause_weights_large_sat);
        EXPECT_EQ(s.flip, &flip_large);
        EXPECT_EQ(s.pick_var, &pick_var_large);
        EXPECT_EQ(s.weights.threshold, 0);
        EXPECT_EQ(s.weights.scale_ave, 0);
    }
}

TEST(WeightingFactors, AreTheSinglePrecisionValues) {
    EXPECT_EQ(static_cast<double>(p_scale), 10066330.0 / 33554432.0);
    EXPECT_EQ(static_cast<double>(q_scale), 11744051.0 / 16777216.0);
    // The fractions derived from them are those values exactly.
    EXPECT_EQ(std::ldexp(static_cast<double>(p_fraction.numerator), -p_fraction.shift), static_cast<double>(p_scale));
    EXPECT_EQ(std::ldexp(static_cast<double>(q_fraction.numerator), -q_fraction.shift), static_cast<double>(q_scale));
    EXPECT_EQ(scale_ave_for(209), 146); // 210 * 0.7f is just below 147
    // The values the smoothing decision compares against.
    EXPECT_EQ(static_cast<double>(0.725f), 0.72500002384185791015625);
    EXPECT_EQ(static_cast<double>(0.92f), 0.920000016689300537109375);
}
