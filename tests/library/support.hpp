// Helpers of the library's tests: the program's runs, formulas as
// clauses, models and solvers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "brennik.h"

namespace library_test {

using clause_list = std::vector<std::vector<int32_t>>;

// The time limit of every run of the program and every solver_handle,
// far above what any of their searches takes in any build: a broken search
// ends there with an unknown answer instead of running into the test's
// timeout. A test that sets a limit of its own overrides it.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr double search_cap_seconds = 60;
#else
inline constexpr double search_cap_seconds = 5;
#endif

struct report {
    std::vector<std::string> lines;
    std::string status;             // the s line
    std::vector<int32_t> model;     // the v lines' literals
    int64_t tries = -1, steps = -1; // from the step line
};

// Runs the program with -t search_cap_seconds, then args, and reads what it
// prints.
report run_program(const std::vector<std::string>& args);

// A plain DIMACS file's clauses, read here without the solver.
clause_list read_clauses(const std::string& path, int32_t* vars = nullptr);

// Clauses that the literals (values of variables 1 .. n, in order) leave unsatisfied.
int64_t unsatisfied(const clause_list& clauses, const std::vector<int32_t>& literals);

// A fresh temporary file holding text; its path.
std::string write_file(const std::string& text);

std::string dimacs(int32_t vars, const clause_list& clauses);

std::vector<int32_t> model_of(brennik_solver* s);

// Adds the clauses a literal at a time; a failed add fails the test.
void add_clauses(brennik_solver* s, const clause_list& clauses);

// A solver under the time limit search_cap_seconds, freed however a test ends.
struct solver_handle {
    brennik_solver* s = brennik_new();
    solver_handle() { brennik_set_time_limit(s, search_cap_seconds); }
    ~solver_handle() { brennik_delete(s); }
    operator brennik_solver*() const { return s; }
};

// Every clause of three variables: no model, and every assignment leaves one clause unsatisfied.
extern const clause_list all_of_three;

// What the program printed, as the library must answer it.
void expect_same_run(brennik_solver* s, const report& program, const clause_list& clauses);

} // namespace library_test
