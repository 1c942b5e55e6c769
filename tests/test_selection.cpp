// The strategy and weighting parameters bound once per run from the
// instance class and the number of variables, at the edges of every rule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "instance/formula.hpp"
#include "instance/list_blocks.hpp"
#include "search/binding.hpp"
#include "search/long_clause/probabilistic_weighting.hpp"
#include "search/long_clause/strategy.hpp"
#include "search/loop.hpp"
#include "search/three_sat/strategy.hpp"
#include "search/three_sat/threshold_weighting.hpp"
#include "tests/support.hpp"

namespace {

// A DIMACS text with the unit clause 1 added: mixed lengths.
std::string with_unit(const std::string& text) {
    const size_t line_end = text.find('\n');
    const size_t count_at = text.rfind(' ', line_end) + 1;
    const long clauses = std::stol(text.substr(count_at, line_end - count_at));
    return text.substr(0, count_at) + std::to_string(clauses + 1) + text.substr(line_end) + "1 0\n";
}

// Sets the class and size as the reader would, clears what the selection
// writes, and binds.
class Selection : public test_support::search_test {
protected:
    void select(int32_t type, int32_t vars) {
        // Variables that occur nowhere: nothing for the accelerators to lay
        // out, and the class set as the reader would from clause lengths.
        ASSERT_EQ(test_support::load(s, "p cnf " + std::to_string(vars) + " 0\n"), read_status::ok);
        s.f->probtype = type;
        s.flip = nullptr;
        s.pick_var = nullptr;
        s.update_clause_weights = nullptr;
        s.long_clause.delta_age = 0;
        s.three_sat.weights.threshold = 0;
        s.three_sat.weights.scale_ave = 0;
        s.long_clause.weights.smooth_probability = 0.0f;
        s.long_clause.weights.large_clause_count_threshold = 0;
        set_functions(s);
    }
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
        EXPECT_EQ(s.three_sat.weights.threshold, r.threshold);
        EXPECT_EQ(s.three_sat.weights.scale_ave, r.scale_ave);
        EXPECT_EQ(s.update_clause_weights, &update_clause_weights_3sat);
        EXPECT_EQ(s.flip, &flip_3SAT_lists); // without clauses, no uniform length
        EXPECT_EQ(s.pick_var, &pick_var_3SAT);
        EXPECT_EQ(s.long_clause.delta_age, 0);
        EXPECT_EQ(s.long_clause.weights.smooth_probability, 0.0f);
        EXPECT_EQ(s.long_clause.weights.large_clause_count_threshold, 0);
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
        EXPECT_EQ(s.long_clause.weights.smooth_probability, r.smooth); // single precision, compared exactly
        EXPECT_EQ(s.long_clause.weights.large_clause_count_threshold, 10);
        EXPECT_EQ(s.long_clause.delta_age, r.delta_age);
        EXPECT_EQ(s.update_clause_weights, &update_clause_weights_large_sat);
        EXPECT_EQ(s.flip, &flip_large);
        EXPECT_EQ(s.pick_var, &pick_var_large);
        EXPECT_EQ(s.three_sat.weights.threshold, 0);
        EXPECT_EQ(s.three_sat.weights.scale_ave, 0);
    }
}

// The 3-SAT flip's variant follows the formula's shape and the accelerators
// chosen for it, once per run.
TEST_F(Selection, ThreeSatFlipVariantFollowsTheFormula) {
    using flip_routine = void (*)(solver&, int32_t);
    struct row {
        const char* name;
        std::string text;
        bool forced; // neighbours from the clause records although the formula has lists
        flip_routine expected;
    };
    const std::vector<row> rows = {
        {"mixed", test_support::dimacs(4, {{1, 2}, {-1, 3, 4}, {2, -3, -4}}), false, flip_3SAT_lists},
        {"mixed, clause neighbours", test_support::dimacs(4, {{1, 2}, {-1, 3, 4}, {2, -3, -4}}), true,
         flip_3SAT_clauses_short},
        {"mixed with a clause of four, clause neighbours refused",
         test_support::dimacs(4, {{1, 2}, {-1, 3, 4, 2}, {2, -3, -4}}), true, flip_3SAT_lists},
        {"uniform 2-SAT", test_support::dimacs(3, {{1, 2}, {-2, 3}}), false, flip_3SAT_lists},
        {"small uniform 3-SAT", test_support::uniform_formula(3, 100, 420, 1), false, flip_3SAT_lists_3},
        {"small uniform 3-SAT, clause neighbours", test_support::uniform_formula(3, 100, 420, 1), true,
         flip_3SAT_clauses},
        {"large uniform 3-SAT", test_support::uniform_formula(3, 70000, clause_neighbors_min_clauses, 2), false,
         flip_3SAT_clauses_ahead},
        {"large uniform 3-SAT and a unit",
         with_unit(test_support::uniform_formula(3, 70000, clause_neighbors_min_clauses, 2)), false,
         flip_3SAT_clauses_short_ahead},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(test_support::load(s, r.text), read_status::ok);
        s.three_sat.clause_neighbors_forced = r.forced;
        set_functions(s);
        EXPECT_EQ(s.flip, r.expected);
        EXPECT_EQ(s.pick_var, &pick_var_3SAT);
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
