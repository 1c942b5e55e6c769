// The solver handle at its edges: NULL where a solver, a buffer or a path
// belongs, a second delete, and a delete while another thread solves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "brennik.h"
#include "support.hpp"

namespace {

using namespace library_test;

struct null_call {
    const char* name;
    std::function<double()> call;
    double expected;
};

TEST(Handles, NullSolverIsRefusedByEveryCall) {
    // A live solver beside them must not notice.
    solver_handle live;
    add_clauses(live, {{1, 2}, {-1}});
    const int32_t lits[] = {1, 0};
    int32_t out[2];
    const double usage = BRENNIK_ERROR_USAGE;
    const std::vector<null_call> calls = {
        {"add", [] { return brennik_add(nullptr, 1); }, usage},
        {"add_clauses", [&] { return brennik_add_clauses(nullptr, lits, 2); }, usage},
        {"read_file", [] { return brennik_read_file(nullptr, "-"); }, usage},
        {"assume", [] { return brennik_assume(nullptr, 1); }, usage},
        {"set_seed", [] { return brennik_set_seed(nullptr, 1); }, usage},
        {"set_tries", [] { return brennik_set_tries(nullptr, 1); }, usage},
        {"set_steps", [] { return brennik_set_steps(nullptr, 1); }, usage},
        {"set_time_limit", [] { return brennik_set_time_limit(nullptr, 1); }, usage},
        {"set_phase", [] { return brennik_set_phase(nullptr, 1); }, usage},
        {"set_phases", [&] { return brennik_set_phases(nullptr, lits, 1); }, usage},
        {"solve", [] { return brennik_solve(nullptr); }, usage},
        {"num_vars", [] { return brennik_num_vars(nullptr); }, usage},
        {"num_clauses", [] { return static_cast<double>(brennik_num_clauses(nullptr)); }, usage},
        {"value", [] { return brennik_value(nullptr, 1); }, 0},
        {"model", [&] { return brennik_model(nullptr, out, 2); }, usage},
        {"best_unsat", [] { return static_cast<double>(brennik_best_unsat(nullptr)); }, usage},
        {"best_value", [] { return brennik_best_value(nullptr, 1); }, 0},
        {"best", [&] { return brennik_best(nullptr, out, 2); }, usage},
        {"tries", [] { return static_cast<double>(brennik_tries(nullptr)); }, usage},
        {"steps", [] { return static_cast<double>(brennik_steps(nullptr)); }, usage},
        {"flips", [] { return static_cast<double>(brennik_flips(nullptr)); }, usage},
        {"cpu_time", [] { return brennik_cpu_time(nullptr); }, usage},
        {"warning_message", [] { return std::string(brennik_warning_message(nullptr)).size(); }, 0},
        {"set_terminate, interrupt, delete",
         [] {
             brennik_set_terminate(nullptr, nullptr, [](void*) { return 1; });
             brennik_interrupt(nullptr);
             brennik_delete(nullptr);
             return 0;
         },
         0},
    };
    for (const null_call& c : calls) EXPECT_EQ(c.call(), c.expected) << c.name;
    EXPECT_EQ(brennik_num_clauses(live), 2);
    EXPECT_EQ(brennik_solve(live), BRENNIK_SATISFIABLE);
    EXPECT_EQ(brennik_value(live, 2), 2);
}

TEST(Handles, NullBuffersAndPathAreUsageErrors) {
    solver_handle s;
    EXPECT_EQ(brennik_add_clauses(s, nullptr, 3), BRENNIK_ERROR_USAGE);
    EXPECT_EQ(brennik_set_phases(s, nullptr, 1), BRENNIK_ERROR_USAGE);
    EXPECT_EQ(brennik_read_file(s, nullptr), BRENNIK_ERROR_USAGE);
    EXPECT_NE(std::string(brennik_error_message(s)), "");
    EXPECT_EQ(brennik_model(s, nullptr, 1), BRENNIK_ERROR_USAGE);
    EXPECT_EQ(brennik_best(s, nullptr, 1), BRENNIK_ERROR_USAGE);
    // Nothing to take is fine, and a NULL buffer of capacity 0 asks for the size.
    EXPECT_EQ(brennik_add_clauses(s, nullptr, 0), BRENNIK_OK);
    EXPECT_EQ(brennik_set_phases(s, nullptr, 0), BRENNIK_OK);
    add_clauses(s, {{1, -2}, {2}});
    ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE); // the refusals broke nothing
    EXPECT_EQ(brennik_model(s, nullptr, 0), 2);
    EXPECT_EQ(model_of(s), (std::vector<int32_t>{1, 2}));
}

// The second delete finds no live solver of that address and does nothing
// (under the address sanitizer, a second free would be caught).
TEST(Handles, SecondDeleteDoesNothing) {
    brennik_solver* s = brennik_new();
    ASSERT_NE(s, nullptr);
    brennik_delete(s);
    brennik_delete(s);
    solver_handle next;
    ASSERT_NE(next.s, nullptr);
    if (next.s != s) brennik_delete(s);
    add_clauses(next, {{1}});
    EXPECT_EQ(brennik_solve(next), BRENNIK_SATISFIABLE);
}

TEST(Handles, DeleteWhileAnotherThreadSolvesWaitsForTheSolve) {
    brennik_solver* s = brennik_new();
    ASSERT_NE(s, nullptr);
    add_clauses(s, all_of_three);
    ASSERT_EQ(brennik_set_time_limit(s, 30), BRENNIK_OK);
    // The solve calls this before its first try: from then on it runs.
    std::atomic<bool> searching{false};
    brennik_set_terminate(s, &searching, [](void* flag) {
        static_cast<std::atomic<bool>*>(flag)->store(true);
        return 0;
    });
    std::atomic<int> result{-100};
    std::thread solving([&] { result = brennik_solve(s); });
    while (!searching.load()) usleep(1000);
    const auto asked = std::chrono::steady_clock::now();
    brennik_delete(s);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_EQ(result, BRENNIK_UNKNOWN); // returned before the solver went
    solving.join();
    EXPECT_LT(waited, 5);
    solver_handle next; // the process's one solver may be made again
    EXPECT_NE(next.s, nullptr);
}

// From the solve's own thread, waiting would never end: nothing happens.
TEST(Handles, DeleteFromTheTerminateCallbackKeepsTheSolver) {
    solver_handle s;
    add_clauses(s, all_of_three);
    brennik_set_terminate(s, s.s, [](void* solver) {
        brennik_delete(static_cast<brennik_solver*>(solver));
        return 1;
    });
    EXPECT_EQ(brennik_solve(s), BRENNIK_UNKNOWN);
    EXPECT_EQ(brennik_num_clauses(s), 8);
}

} // namespace
