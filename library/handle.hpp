// A handle of the C interface. It keeps its formula as numbers in DIMACS
// order and builds its formula in memory from them through the reader's own
// builder, so that the formula, the errors and the run are the program's on
// the same clauses in a file. Every handle has a formula and a search of its
// own, so that any number of them can be used at once, each from one thread
// at a time. Each call of the C interface is a member that returns its code;
// the C functions (library/brennik_c.cpp) keep exceptions from the caller.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "brennik.h"
#include "library/clause_store.hpp"
#include "library/formula_build.hpp"
#include "search/limits.hpp"
#include "search/solver.hpp"

struct brennik_solver {
public:
    brennik_solver() = default;
    brennik_solver(const brennik_solver&) = delete;
    brennik_solver& operator=(const brennik_solver&) = delete;

    // The formula (library/formula_input.cpp).
    int add(int32_t literal);
    int add_clauses(const int32_t* literals, size_t count);
    int read_file(const char* path);
    int assume(int32_t literal);
    int32_t num_vars() const { return store_.vars(); }
    int64_t num_clauses() const { return store_.clauses(); }
    const char* warning_message() const { return warning_.c_str(); }
    int open_errno() const { return open_errno_; }

    // The settings of later solves (library/settings.cpp).
    int set_seed(int32_t seed);
    int set_threads(int32_t threads);
    int set_tries(int64_t tries);
    int set_steps(int64_t steps);
    int set_time_limit(double seconds);
    void set_terminate(void* state, int (*terminate)(void* state));
    int set_phase(int32_t literal);
    int set_phases(const int32_t* literals, size_t count);
    // From any thread or a signal handler; the registry of handles
    // (library/handles.hpp) makes sure the handle is still there.
    void interrupt() { interrupted_.store(true, std::memory_order_relaxed); }

    // The solve (library/solve.cpp, library/race_solve.cpp).
    int solve();
    bool solving() const { return solving_.load(); }
    bool solving_in_this_thread() const { return solving_.load() && solving_thread_ == std::this_thread::get_id(); }
    // While a solve runs: whether its limits or its caller stop it now.
    bool should_stop();

    // What the last solve found (library/results.cpp).
    int32_t value(int32_t var) const;
    int32_t model(int32_t* literals, int32_t capacity) const;
    int64_t best_unsat() const { return best_unsat_; }
    int32_t best_value(int32_t var) const;
    int32_t best(int32_t* literals, int32_t capacity) const;
    int64_t tries() const { return tries_made_; }
    int64_t steps() const { return last_steps_; }
    int64_t flips() const { return flips_; }
    double cpu_time() const { return cpu_seconds_; }

    // The last failure's message, and the codes of what a call's guard
    // catches.
    const char* error_message() const { return error_.c_str(); }
    int out_of_memory() noexcept;
    int exception_caught() noexcept;

private:
    int fail(int code, std::string message);
    int refuse_during_solve();
    int break_on_memory();
    int take_file(const char* path);
    int set_count_limit(int64_t value, int64_t lowest, const char* name, int64_t& limit);
    int solve_now();
    int solve_fresh();
    int solve_in_race(solver& first, const std::vector<int8_t>& phases);
    int take_model(solver& search);
    struct solve_scope; // puts back what a solve changed (library/solve.cpp)

    clause_store store_;
    std::vector<int32_t> phases_;
    std::string warning_; // the reader's on the last file read
    int open_errno_ = 0;  // why the last file could not be opened; 0 when it was

    int32_t seed_ = default_seed;
    int32_t threads_ = default_threads; // seeds raced, from seed on
    int64_t tries_ = default_tries;
    int64_t steps_ = default_steps;
    double time_limit_ = 0;
    int (*terminate_)(void*) = nullptr;
    void* terminate_state_ = nullptr;
    std::atomic<bool> interrupted_{false};
    std::atomic<bool> solving_{false};
    std::thread::id solving_thread_; // valid while solving

    // The last solve.
    std::vector<int8_t> model_; // values of 1 .. n at 1 .. n; empty without a model
    std::vector<int32_t> best_; // as cur_soln: 0 unused, then 0 or 1
    int64_t best_unsat_ = -1;
    int64_t tries_made_ = 0;
    int64_t last_steps_ = 0;
    int64_t flips_ = 0;
    double cpu_seconds_ = 0;

    std::string error_;

    // The formula built from the numbers, and the search over it.
    kept_formula built_;
    solver search_{&built_.get()};
    double solve_started_ = 0; // the calling thread's CPU seconds
    std::chrono::steady_clock::time_point solve_started_wall_;
    double lane_cpu_seconds_ = 0; // of a race's lanes
};
