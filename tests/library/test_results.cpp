// What a solve leaves to be read: only its own results. After a solve that
// found a model, a solve that finds none must report no model, the best
// assignment of its own tries (or none when no try started) and its own
// statistics, whether it ends unsatisfiable, at a limit or by a stop, alone
// or in a race.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "brennik.h"
#include "support.hpp"

namespace {

using namespace library_test;

int stop_at_once(void*) { return 1; }

// Satisfiable, by any seed within a few steps.
const clause_list easy = {{1, 2}, {-1, 3}, {2, -3}, {-2, 3, 1}};
constexpr int32_t easy_vars = 3;

struct later_solve {
    const char* name;
    std::function<void(brennik_solver*, clause_list&)> change; // may add clauses to the list
    int result;
    bool tries_made; // whether a try started: a best assignment then exists
};

TEST(Results, AnotherSolveLeavesNoModelOfTheLast) {
    const std::vector<later_solve> cases = {
        {"an empty clause", [](brennik_solver* s, clause_list&) { ASSERT_EQ(brennik_add(s, 0), BRENNIK_OK); },
         BRENNIK_UNSATISFIABLE, false},
        {"contradicting units, one step",
         [](brennik_solver* s, clause_list& clauses) {
             clauses.push_back({4});
             clauses.push_back({-4});
             add_clauses(s, {{4}, {-4}});
             ASSERT_EQ(brennik_set_tries(s, 1), BRENNIK_OK);
             ASSERT_EQ(brennik_set_steps(s, 1), BRENNIK_OK);
         },
         BRENNIK_UNKNOWN, true},
        {"contradicting assumptions, no step",
         [](brennik_solver* s, clause_list& clauses) {
             clauses.push_back({1});
             clauses.push_back({-1});
             ASSERT_EQ(brennik_assume(s, 1), BRENNIK_OK);
             ASSERT_EQ(brennik_assume(s, -1), BRENNIK_OK);
             ASSERT_EQ(brennik_set_tries(s, 2), BRENNIK_OK);
             ASSERT_EQ(brennik_set_steps(s, 0), BRENNIK_OK);
         },
         BRENNIK_UNKNOWN, true},
        {"a stop before the first try",
         [](brennik_solver* s, clause_list&) { brennik_set_terminate(s, nullptr, stop_at_once); }, BRENNIK_UNKNOWN,
         false},
        {"an unsatisfiable formula in a race of 4 seeds",
         [](brennik_solver* s, clause_list& clauses) {
             for (const auto& c : all_of_three) clauses.push_back(c);
             add_clauses(s, all_of_three);
             ASSERT_EQ(brennik_set_threads(s, 4), BRENNIK_OK);
             ASSERT_EQ(brennik_set_tries(s, 2), BRENNIK_OK);
             ASSERT_EQ(brennik_set_steps(s, 50), BRENNIK_OK);
         },
         BRENNIK_UNKNOWN, true},
    };
    for (const later_solve& c : cases) {
        SCOPED_TRACE(c.name);
        solver_handle s;
        clause_list clauses = easy;
        add_clauses(s, clauses);
        ASSERT_EQ(brennik_set_seed(s, 3), BRENNIK_OK);
        ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE) << brennik_error_message(s);
        ASSERT_EQ(unsatisfied(clauses, model_of(s)), 0);
        ASSERT_EQ(brennik_best_unsat(s), 0);

        c.change(s, clauses);
        ASSERT_EQ(brennik_solve(s), c.result) << brennik_error_message(s);
        const int32_t vars = brennik_num_vars(s);
        ASSERT_GE(vars, easy_vars);
        std::vector<int32_t> values(static_cast<size_t>(vars), 7);
        EXPECT_EQ(brennik_model(s, nullptr, 0), 0);
        EXPECT_EQ(brennik_model(s, values.data(), vars), 0);
        EXPECT_EQ(values, std::vector<int32_t>(static_cast<size_t>(vars), 7)) << "no value may be written";
        for (int32_t v = 1; v <= vars; ++v) EXPECT_EQ(brennik_value(s, v), 0) << "variable " << v;
        EXPECT_STREQ(brennik_error_message(s), "");

        if (c.tries_made) {
            EXPECT_GE(brennik_tries(s), 1);
            std::vector<int32_t> best(static_cast<size_t>(vars));
            ASSERT_EQ(brennik_best(s, best.data(), vars), vars);
            EXPECT_GE(brennik_best_unsat(s), 1);
            EXPECT_EQ(unsatisfied(clauses, best), brennik_best_unsat(s));
            for (int32_t v = 1; v <= vars; ++v) EXPECT_EQ(brennik_best_value(s, v), best[v - 1]) << "variable " << v;
        } else {
            EXPECT_EQ(brennik_tries(s), 0);
            EXPECT_EQ(brennik_steps(s), 0);
            EXPECT_EQ(brennik_flips(s), 0);
            EXPECT_EQ(brennik_best_unsat(s), -1);
            EXPECT_EQ(brennik_best(s, nullptr, 0), 0);
            for (int32_t v = 1; v <= vars; ++v) EXPECT_EQ(brennik_best_value(s, v), 0) << "variable " << v;
        }
    }
}

} // namespace
