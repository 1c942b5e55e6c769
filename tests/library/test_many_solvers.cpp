// Many solvers in one process: each its own formula and search, used from
// threads of their own at once, and a solve that races seeds in threads.
// Every answer is compared with the program's run of the same file and seed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "brennik.h"
#include "support.hpp"

namespace {

using namespace library_test;

std::string example(const char* name) { return std::string(BRENNIK_EXAMPLES_DIR) + "/" + name; }

TEST(ManySolvers, LiveTogether) {
    std::vector<brennik_solver*> solvers;
    for (int i = 0; i < 16; ++i) {
        solvers.push_back(brennik_new());
        ASSERT_NE(solvers.back(), nullptr) << brennik_error_message(nullptr);
    }
    for (brennik_solver* s : solvers) brennik_delete(s);
}

// Four solvers on four threads at once, on different formulas and seeds:
// each makes exactly the program's run of its file and seed.
TEST(ManySolvers, SolveAtOnceInThreadsAsTheProgram) {
    struct job {
        const char* file = nullptr;
        int32_t seed = 0;
        report program;
        clause_list clauses;
        int result = -100;
        std::vector<int32_t> model;
        int64_t tries = -1, steps = -1;
    };
    std::vector<job> jobs(4);
    const std::pair<const char*, int32_t> runs[] = {
        {"3sat-v50.cnf", 7}, {"5sat-v40.cnf", 3}, {"7sat-v30.cnf", 11}, {"mixed-v60.cnf", 5}};
    for (size_t i = 0; i < jobs.size(); ++i) std::tie(jobs[i].file, jobs[i].seed) = runs[i];
    for (job& j : jobs) {
        j.program = run_program({example(j.file), std::to_string(j.seed)});
        j.clauses = read_clauses(example(j.file));
    }
    // Every solve several times over, so that the threads overlap.
    constexpr int rounds = 5;
    std::vector<std::thread> threads;
    for (job& j : jobs) {
        threads.emplace_back([&j] {
            solver_handle s;
            if (s.s == nullptr || brennik_read_file(s, example(j.file).c_str()) != BRENNIK_OK) return;
            brennik_set_seed(s, j.seed);
            for (int r = 0; r < rounds; ++r) {
                j.result = brennik_solve(s);
                if (j.result != BRENNIK_SATISFIABLE) return;
            }
            j.model = model_of(s);
            j.tries = brennik_tries(s);
            j.steps = brennik_steps(s);
        });
    }
    for (std::thread& t : threads) t.join();
    for (const job& j : jobs) {
        SCOPED_TRACE(std::string(j.file) + " seed " + std::to_string(j.seed));
        ASSERT_EQ(j.result, BRENNIK_SATISFIABLE);
        ASSERT_EQ(j.program.status, "s SATISFIABLE");
        EXPECT_EQ(j.model, j.program.model);
        EXPECT_EQ(unsatisfied(j.clauses, j.model), 0);
        EXPECT_EQ(j.tries - 1, j.program.tries);
        EXPECT_EQ(j.steps, j.program.steps);
    }
}

// An interrupt stops only the solver it names.
TEST(ManySolvers, InterruptStopsOnlyItsSolver) {
    const std::string path = example("parity-v24.cnf");
    solver_handle stopped, running;
    add_clauses(stopped, all_of_three); // never satisfied: runs until stopped
    ASSERT_EQ(brennik_read_file(running, path.c_str()), BRENNIK_OK);
    ASSERT_EQ(brennik_set_steps(stopped, 2000000000), BRENNIK_OK);
    std::atomic<int> stopped_result{-100};
    std::thread searching([&] { stopped_result = brennik_solve(stopped); });
    // The other solver's solves all finish while the first one searches.
    const report program = run_program({path, "1"});
    for (int i = 0; i < 3; ++i) {
        brennik_interrupt(running); // no solve of its own runs: nothing happens
        ASSERT_EQ(brennik_solve(running), BRENNIK_SATISFIABLE);
        EXPECT_EQ(model_of(running), program.model);
    }
    while (stopped_result == -100) {
        brennik_interrupt(stopped);
        std::this_thread::yield();
    }
    searching.join();
    EXPECT_EQ(stopped_result, BRENNIK_UNKNOWN);
}

// A race of seeds: the winner's model and steps are the program's run of
// that seed alone, and the program's race picks the same winner.
TEST(ManySolvers, RaceOfSeedsGivesTheWinnersOwnRun) {
    for (const char* file : {"3sat-v50.cnf", "7sat-v30.cnf", "mixed-v60.cnf"}) {
        SCOPED_TRACE(file);
        const std::string path = example(file);
        const clause_list clauses = read_clauses(path);
        solver_handle s;
        ASSERT_EQ(brennik_read_file(s, path.c_str()), BRENNIK_OK);
        ASSERT_EQ(brennik_set_seed(s, 20), BRENNIK_OK);
        ASSERT_EQ(brennik_set_threads(s, 4), BRENNIK_OK);
        ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE) << brennik_error_message(s);
        const std::vector<int32_t> model = model_of(s);
        EXPECT_EQ(unsatisfied(clauses, model), 0);
        // Which seed won: the one whose own run gives this model and these steps.
        int matches = 0;
        for (int32_t seed = 20; seed < 24; ++seed) {
            const report program = run_program({path, std::to_string(seed)});
            if (program.model == model && program.tries == brennik_tries(s) - 1 && program.steps == brennik_steps(s))
                ++matches;
        }
        EXPECT_GE(matches, 1);
    }
}

// A race's time limit counts wall seconds, which the calling thread spends
// waiting: its own CPU time hardly moves. A solve that misses the limit is
// interrupted after some seconds, so that the test fails instead of hanging.
TEST(ManySolvers, TimeLimitEndsARace) {
    for (int32_t threads : {2, 4, 8, 64}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        solver_handle s;
        add_clauses(s, all_of_three); // never satisfied
        ASSERT_EQ(brennik_set_threads(s, threads), BRENNIK_OK);
        ASSERT_EQ(brennik_set_time_limit(s, 0.3), BRENNIK_OK);
        std::atomic<bool> done{false};
        const auto started = std::chrono::steady_clock::now();
        std::thread watchdog([&] {
            while (!done && std::chrono::steady_clock::now() - started < std::chrono::seconds(5))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (!done) {
                brennik_interrupt(s);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        const int result = brennik_solve(s);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        done = true;
        watchdog.join();
        EXPECT_EQ(result, BRENNIK_UNKNOWN);
        EXPECT_GE(wall, 0.3);
        EXPECT_LT(wall, 5.0) << "the limit did not end the race: interrupted";
        EXPECT_GT(brennik_flips(s), 0);
    }
}

TEST(ManySolvers, ThreadCountsOutsideTheRangeAreRefused) {
    solver_handle s;
    EXPECT_EQ(brennik_set_threads(s, 0), BRENNIK_ERROR_USAGE);
    EXPECT_EQ(brennik_set_threads(s, 4097), BRENNIK_ERROR_USAGE);
    EXPECT_EQ(brennik_set_threads(nullptr, 2), BRENNIK_ERROR_USAGE);
    add_clauses(s, {{1, 2}, {-1}});
    ASSERT_EQ(brennik_set_seed(s, 2147483646), BRENNIK_OK);
    ASSERT_EQ(brennik_set_threads(s, 3), BRENNIK_OK);
    EXPECT_EQ(brennik_solve(s), BRENNIK_ERROR_USAGE);
    EXPECT_NE(std::string(brennik_error_message(s)).find("32-bit"), std::string::npos);
    ASSERT_EQ(brennik_set_threads(s, 2), BRENNIK_OK);
    EXPECT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);
}

// A clause over variable 10, then a file of three variables: the formula
// has ten variables, and the solve takes the clause.
TEST(ManySolvers, ClausesBeforeAFileKeepTheirVariables) {
    solver_handle s;
    add_clauses(s, {{10}});
    const std::string path = write_file("p cnf 3 2\n1 2 0\n-1 3 0\n");
    ASSERT_EQ(brennik_read_file(s, path.c_str()), BRENNIK_OK) << brennik_error_message(s);
    EXPECT_EQ(brennik_num_vars(s), 10);
    ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE) << brennik_error_message(s);
    EXPECT_EQ(brennik_value(s, 10), 10);
}

} // namespace
