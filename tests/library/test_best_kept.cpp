// The best assignment against the clauses, where the search flips many
// variables between two improvements (more than the formula has), where a
// later try does not reach the best of an earlier one, and in a race.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brennik.h"
#include "support.hpp"

using namespace library_test;

TEST(Library, BestOfLongSearchesAndRaces) {
    struct run {
        int64_t tries, steps;
        int32_t threads;
    };
    const run runs[] = {{1, 3, 1}, {1, 400, 1}, {4, 60, 1}, {3, 5000, 1}, {3, 400, 3}, {2, 5000, 4}};
    for (const char* name : {"3sat-v50.cnf", "7sat-v30.cnf", "mixed-v60.cnf", "parity-v24.cnf"}) {
        const std::string path = std::string(BRENNIK_EXAMPLES_DIR) + "/" + name;
        int32_t vars = 0;
        const clause_list clauses = read_clauses(path, &vars);
        solver_handle s;
        ASSERT_EQ(brennik_read_file(s, path.c_str()), BRENNIK_OK);
        for (const run& r : runs) {
            for (int32_t seed = 1; seed <= 6; ++seed) {
                SCOPED_TRACE(std::string(name) + ", " + std::to_string(r.tries) + " tries of " +
                             std::to_string(r.steps) + " steps, " + std::to_string(r.threads) + " threads, seed " +
                             std::to_string(seed));
                ASSERT_EQ(brennik_set_tries(s, r.tries), BRENNIK_OK);
                ASSERT_EQ(brennik_set_steps(s, r.steps), BRENNIK_OK);
                ASSERT_EQ(brennik_set_threads(s, r.threads), BRENNIK_OK);
                ASSERT_EQ(brennik_set_seed(s, seed), BRENNIK_OK);
                const int result = brennik_solve(s);
                ASSERT_TRUE(result == BRENNIK_UNKNOWN || result == BRENNIK_SATISFIABLE);
                std::vector<int32_t> best(static_cast<size_t>(vars));
                ASSERT_EQ(brennik_best(s, best.data(), vars), vars);
                EXPECT_EQ(unsatisfied(clauses, best), brennik_best_unsat(s));
                EXPECT_EQ(brennik_best_unsat(s) == 0, result == BRENNIK_SATISFIABLE);
                if (result == BRENNIK_SATISFIABLE) {
                    EXPECT_EQ(best, model_of(s));
                }
            }
        }
    }
}
