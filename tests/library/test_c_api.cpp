// The C interface, through the shared library as a caller links it: runs
// against the program's own output, limits, stops, errors, phases and the
// best assignment. Every model is checked against the clauses here.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "brennik.h"
#include "support.hpp"

namespace {

using namespace library_test;

struct run_case {
    const char* file;
    int32_t seed;
    int64_t steps; // 0: the program's default
};

std::string case_name(const run_case& c) {
    std::string name = c.file;
    name.resize(name.find('.'));
    std::replace(name.begin(), name.end(), '-', '_');
    name += c.seed < 0 ? "_seed_minus" : "_seed";
    name += std::to_string(c.seed < 0 ? -int64_t{c.seed} : c.seed);
    if (c.steps > 0) name += "_steps" + std::to_string(c.steps);
    return name;
}
void PrintTo(const run_case& c, std::ostream* os) { *os << case_name(c); }

class SameRun : public ::testing::TestWithParam<run_case> {};

// The file read by the library and the same clauses added one literal at a
// time both give the program's model and steps.
TEST_P(SameRun, AsTheProgram) {
    const run_case& c = GetParam();
    const std::string path = std::string(BRENNIK_EXAMPLES_DIR) + "/" + c.file;
    std::vector<std::string> args;
    if (c.steps > 0) args = {"--steps=" + std::to_string(c.steps)};
    args.insert(args.end(), {path, std::to_string(c.seed)});
    const report program = run_program(args);
    int32_t vars = 0;
    const clause_list clauses = read_clauses(path, &vars);

    for (bool from_file : {true, false}) {
        SCOPED_TRACE(from_file ? "read from the file" : "added a literal at a time");
        solver_handle s;
        ASSERT_NE(s.s, nullptr);
        if (from_file) {
            ASSERT_EQ(brennik_read_file(s, path.c_str()), BRENNIK_OK) << brennik_error_message(s);
        } else {
            add_clauses(s, clauses);
        }
        EXPECT_EQ(brennik_num_vars(s), vars);
        EXPECT_EQ(brennik_num_clauses(s), static_cast<int64_t>(clauses.size()));
        ASSERT_EQ(brennik_set_seed(s, c.seed), BRENNIK_OK);
        if (c.steps > 0) {
            ASSERT_EQ(brennik_set_steps(s, c.steps), BRENNIK_OK);
        }
        ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE) << brennik_error_message(s);
        expect_same_run(s, program, clauses);
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, SameRun,
                         ::testing::Values(run_case{"3sat-v50.cnf", 1, 0}, run_case{"3sat-v50.cnf", 977, 0},
                                           run_case{"3sat-v50.cnf", -5, 10}, run_case{"5sat-v40.cnf", 2, 0},
                                           run_case{"5sat-v40.cnf", 31, 15}, run_case{"7sat-v30.cnf", 3, 0},
                                           run_case{"7sat-v30.cnf", 8, 12}, run_case{"mixed-v60.cnf", 4, 0},
                                           run_case{"mixed-v60.cnf", 12345, 20}, run_case{"parity-v24.cnf", 5, 0},
                                           run_case{"parity-v24.cnf", 2147483647, 8}),
                         [](const ::testing::TestParamInfo<run_case>& info) { return case_name(info.param); });

// A second solve in the same process is a fresh run: after another seed,
// and after more clauses (the program on the longer file).
TEST(Library, SecondSolveIsAFreshRun) {
    const std::string path = std::string(BRENNIK_EXAMPLES_DIR) + "/mixed-v60.cnf";
    int32_t vars = 0;
    clause_list clauses = read_clauses(path, &vars);
    solver_handle s;
    ASSERT_EQ(brennik_read_file(s, path.c_str()), BRENNIK_OK);
    ASSERT_EQ(brennik_set_seed(s, 3), BRENNIK_OK);
    ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);
    expect_same_run(s, run_program({path, "3"}), clauses);
    ASSERT_EQ(brennik_set_seed(s, 4), BRENNIK_OK);
    ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);
    expect_same_run(s, run_program({path, "4"}), clauses);

    // Forbid the model just found, with a new variable in one clause.
    std::vector<int32_t> blocking{vars + 1};
    for (int32_t lit : model_of(s)) blocking.push_back(-lit);
    clauses.push_back(blocking);
    clauses.push_back({-(vars + 1), 2});
    add_clauses(s, {clauses.end() - 2, clauses.end()});
    ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);
    const std::string longer = write_file(dimacs(vars + 1, clauses));
    expect_same_run(s, run_program({longer, "4"}), clauses);
    std::remove(longer.c_str());
}

TEST(Library, TriesAndStepsLimitsAnswerUnknownWithTheBest) {
    solver_handle s;
    add_clauses(s, all_of_three);
    ASSERT_EQ(brennik_set_tries(s, 3), BRENNIK_OK);
    ASSERT_EQ(brennik_set_steps(s, 100), BRENNIK_OK);
    ASSERT_EQ(brennik_solve(s), BRENNIK_UNKNOWN);
    EXPECT_EQ(brennik_tries(s), 3);
    EXPECT_EQ(brennik_steps(s), 100);
    EXPECT_EQ(brennik_flips(s), 300);
    EXPECT_EQ(brennik_value(s, 1), 0); // no model
    EXPECT_EQ(brennik_best_unsat(s), 1);
    std::vector<int32_t> best(3);
    ASSERT_EQ(brennik_best(s, best.data(), 3), 3);
    EXPECT_EQ(unsatisfied(all_of_three, best), 1);
    for (int32_t v = 1; v <= 3; ++v) EXPECT_EQ(brennik_best_value(s, v), best[v - 1]);
}

// The best assignment over searches cut short in the descent, where it
// changes from step to step, in the first try and in a later one.
TEST(Library, BestAssignmentIsTheFewestSeen) {
    for (const char* name : {"3sat-v50.cnf", "5sat-v40.cnf", "7sat-v30.cnf", "mixed-v60.cnf", "parity-v24.cnf"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(BRENNIK_EXAMPLES_DIR) + "/" + name;
        int32_t vars = 0;
        const clause_list clauses = read_clauses(path, &vars);
        solver_handle s;
        ASSERT_EQ(brennik_read_file(s, path.c_str()), BRENNIK_OK);
        ASSERT_EQ(brennik_set_tries(s, 2), BRENNIK_OK);
        ASSERT_EQ(brennik_set_steps(s, 10), BRENNIK_OK);
        for (int32_t seed = 1; seed <= 4; ++seed) {
            ASSERT_EQ(brennik_set_seed(s, seed), BRENNIK_OK);
            if (brennik_solve(s) != BRENNIK_UNKNOWN) continue;
            std::vector<int32_t> best(static_cast<size_t>(vars));
            ASSERT_EQ(brennik_best(s, best.data(), vars), vars);
            EXPECT_GT(brennik_best_unsat(s), 0);
            EXPECT_EQ(unsatisfied(clauses, best), brennik_best_unsat(s)) << "seed " << seed;
        }
    }
}

TEST(Library, TimeLimitStopsTheSearch) {
    solver_handle s;
    add_clauses(s, all_of_three);
    ASSERT_EQ(brennik_set_time_limit(s, 0.2), BRENNIK_OK);
    ASSERT_EQ(brennik_solve(s), BRENNIK_UNKNOWN);
    EXPECT_GE(brennik_cpu_time(s), 0.2);
    EXPECT_LT(brennik_cpu_time(s), 1.0);
    EXPECT_GT(brennik_tries(s), 0);
}

TEST(Library, TerminateCallbackIsPolledWithinAThousandSteps) {
    solver_handle s;
    add_clauses(s, all_of_three);
    ASSERT_EQ(brennik_set_steps(s, 1000000), BRENNIK_OK);
    int calls = 0;
    brennik_set_terminate(s, &calls, [](void* state) { return ++*static_cast<int*>(state) >= 5 ? 1 : 0; });
    ASSERT_EQ(brennik_solve(s), BRENNIK_UNKNOWN);
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(brennik_tries(s), 1);
    EXPECT_LE(brennik_flips(s), 5000);

    // Removed, the limits end the search again.
    brennik_set_terminate(s, nullptr, nullptr);
    ASSERT_EQ(brennik_set_tries(s, 2), BRENNIK_OK);
    ASSERT_EQ(brennik_set_steps(s, 3000), BRENNIK_OK);
    ASSERT_EQ(brennik_solve(s), BRENNIK_UNKNOWN);
    EXPECT_EQ(brennik_flips(s), 6000);
}

TEST(Library, InterruptFromAnotherThread) {
    solver_handle s;
    add_clauses(s, all_of_three);
    std::atomic<bool> done{false};
    int result = -100;
    std::thread solving([&] {
        result = brennik_solve(s);
        done = true;
    });
    usleep(50000);
    while (!done) {
        brennik_interrupt(s);
        usleep(1000);
    }
    solving.join();
    EXPECT_EQ(result, BRENNIK_UNKNOWN);
    EXPECT_EQ(brennik_best_unsat(s), 1);
}

// A formula whose reading takes many times the limits below: random
// 3-literal clauses over 500,000 variables (instrumented, a fifth of it
// takes as long), as one buffer of literals.
std::vector<int32_t> large_formula() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr int32_t vars = 100000;
#else
    constexpr int32_t vars = 500000;
#endif
    std::vector<int32_t> literals;
    uint64_t x = 88172645463325252ull;
    for (int32_t c = 0; c < vars * 21 / 5; ++c) {
        for (int k = 0; k < 3; ++k) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            const int32_t var = static_cast<int32_t>(x % vars) + 1;
            literals.push_back(x >> 40 & 1 ? var : -var);
        }
        literals.push_back(0);
    }
    return literals;
}

// The time limit and the interrupt hold while the formula is read and built.
TEST(Library, LimitsHoldWhileTheFormulaIsRead) {
    const std::vector<int32_t> literals = large_formula();
    solver_handle s;
    ASSERT_EQ(brennik_add_clauses(s, literals.data(), literals.size()), BRENNIK_OK);
    ASSERT_EQ(brennik_set_tries(s, 1), BRENNIK_OK);
    ASSERT_EQ(brennik_set_steps(s, 1), BRENNIK_OK);
    ASSERT_EQ(brennik_solve(s), BRENNIK_UNKNOWN);
    const double whole = brennik_cpu_time(s);
    EXPECT_EQ(brennik_tries(s), 1);

    // A clause more: the store is built again, under the limits.
    const int32_t clause[] = {1, 2, 0};
    ASSERT_EQ(brennik_add_clauses(s, clause, 3), BRENNIK_OK);
    ASSERT_EQ(brennik_set_time_limit(s, 0.02), BRENNIK_OK);
    EXPECT_EQ(brennik_solve(s), BRENNIK_UNKNOWN);
    EXPECT_EQ(brennik_tries(s), 0);
    // Not a timing: the whole reading takes many times the limit.
    EXPECT_LT(brennik_cpu_time(s), whole / 2) << "the whole reading took " << whole << " s";

    ASSERT_EQ(brennik_set_time_limit(s, 0), BRENNIK_OK);
    ASSERT_EQ(brennik_add_clauses(s, clause, 3), BRENNIK_OK);
    std::atomic<bool> done{false};
    int result = -100;
    std::thread solving([&] {
        result = brennik_solve(s);
        done = true;
    });
    while (!done) {
        brennik_interrupt(s);
        usleep(1000);
    }
    solving.join();
    EXPECT_EQ(result, BRENNIK_UNKNOWN);
    EXPECT_EQ(brennik_tries(s), 0);
    EXPECT_LT(brennik_cpu_time(s), whole / 2) << "the whole reading took " << whole << " s";

    // The stopped build left nothing behind: the next solve builds it all.
    ASSERT_EQ(brennik_solve(s), BRENNIK_UNKNOWN);
    EXPECT_EQ(brennik_tries(s), 1);
}

TEST(Library, EmptyClauseIsUnsatisfiable) {
    solver_handle s;
    add_clauses(s, {{1, 2}, {}});
    ASSERT_EQ(brennik_solve(s), BRENNIK_UNSATISFIABLE);
    EXPECT_EQ(brennik_tries(s), 0);
    EXPECT_EQ(brennik_best_unsat(s), -1);
    EXPECT_EQ(brennik_value(s, 1), 0);
}

TEST(Library, PhasesStartTheFirstTryOfOneSolve) {
    const std::string path = std::string(BRENNIK_EXAMPLES_DIR) + "/5sat-v40.cnf";
    const clause_list clauses = read_clauses(path);
    solver_handle s;
    ASSERT_EQ(brennik_read_file(s, path.c_str()), BRENNIK_OK);
    ASSERT_EQ(brennik_set_seed(s, 9), BRENNIK_OK);
    ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);
    const std::vector<int32_t> model = model_of(s);

    // From the model itself the first try has nothing to do.
    for (int32_t lit : model) ASSERT_EQ(brennik_set_phase(s, lit), BRENNIK_OK);
    ASSERT_EQ(brennik_set_phase(s, 1000), BRENNIK_OK); // beyond the formula: ignored
    ASSERT_EQ(brennik_set_seed(s, 10), BRENNIK_OK);
    ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);
    EXPECT_EQ(brennik_tries(s), 1);
    EXPECT_EQ(brennik_steps(s), 0);
    EXPECT_EQ(model_of(s), model);

    // The phases were for that solve only.
    ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);
    expect_same_run(s, run_program({path, "10"}), clauses);
}

TEST(Library, AssumptionsHoldForOneSolve) {
    const std::string path = std::string(BRENNIK_EXAMPLES_DIR) + "/3sat-v50.cnf";
    clause_list clauses = read_clauses(path);
    solver_handle s;
    ASSERT_EQ(brennik_read_file(s, path.c_str()), BRENNIK_OK);
    ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);
    const int32_t flipped = -brennik_value(s, 7);
    ASSERT_EQ(brennik_assume(s, flipped), BRENNIK_OK);
    ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);
    EXPECT_EQ(brennik_value(s, 7), flipped);
    clauses.push_back({flipped});
    EXPECT_EQ(unsatisfied(clauses, model_of(s)), 0);
    EXPECT_EQ(brennik_num_clauses(s), 213);

    ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);
    expect_same_run(s, run_program({path, "1"}), {clauses.begin(), clauses.end() - 1});
}

// Each malformed file fails as the program fails on it: its error line.
TEST(Library, ReadErrorsAreTheProgramsAndLeaveTheFormula) {
    const std::vector<std::string> texts = {
        "p cnf 2 1\n1 3 0\n",           // variable out of range
        "p cnf 2 2\n1 2 0\n",           // ends early
        "p cnf 2 1\n1 x 0\n",           // not a literal
        "c nothing\n",                  // no problem line
        "p cnf -1 1\n",                 // negative count
        "p cnf 2 1\n1 99999999999 0\n", // beyond 32 bits
        "p cnf 3000000 1\n1 0\n",       // over capacity
    };
    solver_handle s;
    add_clauses(s, {{1, -2}, {2}});
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::string path = write_file(text);
        const report program = run_program({path, "1"});
        const int code = brennik_read_file(s, path.c_str());
        EXPECT_EQ(code, text.rfind("p cnf 3000000", 0) == 0 ? BRENNIK_ERROR_CAPACITY : BRENNIK_ERROR_INPUT);
        ASSERT_FALSE(program.lines.empty());
        EXPECT_EQ(brennik_error_message(s), program.lines.back());
        std::remove(path.c_str());
    }
    const std::string missing = (std::filesystem::temp_directory_path() / "no-such-folder" / "f.cnf").string();
    EXPECT_EQ(brennik_read_file(s, missing.c_str()), BRENNIK_ERROR_INPUT);
    EXPECT_EQ(brennik_error_message(s), run_program({missing, "1"}).lines.back());

    EXPECT_EQ(brennik_num_clauses(s), 2);
    ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);
    EXPECT_EQ(model_of(s), (std::vector<int32_t>{1, 2}));
    EXPECT_STREQ(brennik_error_message(s), "");
}

// The formula has as many variables as any of its parts names: clauses
// added before a file that announces fewer keep theirs, and a file that
// announces more than it uses keeps its count. Each solves as the program
// does the whole formula.
TEST(Library, VariablesAreTheMostThatAnyPartNames) {
    const struct {
        clause_list added;
        const char* file;
        int32_t vars;
    } cases[] = {
        {{{10}}, "p cnf 3 2\n1 -2 0\n2 3 0\n", 10},
        {{{1, -2}}, "p cnf 20 2\n-1 3 0\n2 0\n", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = write_file(c.file);
        clause_list clauses = c.added;
        for (const auto& clause : read_clauses(path)) clauses.push_back(clause);
        solver_handle s;
        add_clauses(s, c.added);
        ASSERT_EQ(brennik_read_file(s, path.c_str()), BRENNIK_OK) << brennik_error_message(s);
        EXPECT_EQ(brennik_num_vars(s), c.vars);
        ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE) << brennik_error_message(s);
        const std::string whole = write_file(dimacs(c.vars, clauses));
        expect_same_run(s, run_program({whole, "1"}), clauses);
        std::remove(whole.c_str());
        std::remove(path.c_str());
    }
}

// What the reader lets pass but warns of is the caller's to read, as the
// program prints it to standard error; a file without one clears it.
TEST(Library, ReaderWarningsAreHandedToTheCaller) {
    const std::string lenient = write_file("p cnf 2 1 9\n1 2 0\n");
    const std::string longer = write_file("p cnf 2 1\n1 2 0\n-1 0\n");
    const std::string plain = write_file("p cnf 2 1\n-2 0\n");
    solver_handle s;
    EXPECT_STREQ(brennik_warning_message(s), "");
    ASSERT_EQ(brennik_read_file(s, lenient.c_str()), BRENNIK_OK);
    EXPECT_EQ(brennik_warning_message(s), "brennik: warning: " + lenient +
                                              ":1: problem line is not 'p cnf VARIABLES CLAUSES'; read as 2 "
                                              "variables and 1 clause");
    ASSERT_EQ(brennik_read_file(s, longer.c_str()), BRENNIK_OK);
    EXPECT_EQ(brennik_warning_message(s), "brennik: warning: " + longer +
                                              ":3: the file goes on after the 1 announced clause; the rest is not "
                                              "part of the formula");
    EXPECT_EQ(brennik_num_clauses(s), 2); // the -1 after the count is not taken
    ASSERT_EQ(brennik_read_file(s, plain.c_str()), BRENNIK_OK);
    EXPECT_STREQ(brennik_warning_message(s), "");
    ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);
    EXPECT_EQ(model_of(s), (std::vector<int32_t>{1, -2}));
    for (const std::string& path : {lenient, longer, plain}) std::remove(path.c_str());
}

TEST(Library, UsageErrors) {
    solver_handle s;
    EXPECT_EQ(brennik_set_tries(s, 0), BRENNIK_ERROR_USAGE);
    EXPECT_EQ(brennik_set_tries(s, int64_t{INT32_MAX} + 1), BRENNIK_ERROR_USAGE);
    EXPECT_EQ(brennik_set_steps(s, -1), BRENNIK_ERROR_USAGE);
    EXPECT_EQ(brennik_set_time_limit(s, -1), BRENNIK_ERROR_USAGE);
    EXPECT_EQ(brennik_set_time_limit(s, 0.0 / 0.0), BRENNIK_ERROR_USAGE);
    EXPECT_EQ(brennik_set_time_limit(s, -1.0 / 0.0), BRENNIK_ERROR_USAGE);
    // Infinity, or more seconds than any solve takes, is no limit.
    for (double none : {1.0 / 0.0, 1e300}) {
        ASSERT_EQ(brennik_set_time_limit(s, none), BRENNIK_OK);
        add_clauses(s, {{1}});
        EXPECT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);
    }
    EXPECT_EQ(brennik_assume(s, 0), BRENNIK_ERROR_USAGE);
    EXPECT_EQ(brennik_set_phase(s, 0), BRENNIK_ERROR_USAGE);
    EXPECT_NE(std::string(brennik_error_message(s)), "");

    // An open clause waits for its 0.
    ASSERT_EQ(brennik_add(s, 1), BRENNIK_OK);
    EXPECT_EQ(brennik_solve(s), BRENNIK_ERROR_USAGE);
    EXPECT_EQ(brennik_read_file(s, (std::string(BRENNIK_EXAMPLES_DIR) + "/3sat-v50.cnf").c_str()), BRENNIK_ERROR_USAGE);
    ASSERT_EQ(brennik_add(s, 0), BRENNIK_OK);
    EXPECT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);

    // A variable above the capacity is the reader's capacity error.
    ASSERT_EQ(brennik_add(s, -3000000), BRENNIK_OK);
    ASSERT_EQ(brennik_add(s, 0), BRENNIK_OK);
    EXPECT_EQ(brennik_solve(s), BRENNIK_ERROR_CAPACITY);
    EXPECT_STREQ(brennik_error_message(s), "the size of instance exceeds out limitation, please enlarge MAX_VARS "
                                           "and (or) MAX_CLAUSES.");

    // A literal without a variable breaks the formula for good.
    brennik_delete(s.s);
    s.s = brennik_new();
    ASSERT_NE(s.s, nullptr);
    const int32_t bad[] = {1, INT32_MIN, 0};
    EXPECT_EQ(brennik_add_clauses(s, bad, 3), BRENNIK_ERROR_USAGE);
    EXPECT_EQ(brennik_solve(s), BRENNIK_ERROR_USAGE);
    EXPECT_EQ(brennik_solve(s), BRENNIK_ERROR_USAGE);
}

// Added clauses meet the reader's limits: one of more literals than it
// takes fails as it would on the line the file would hold it on.
TEST(Library, OverlongClauseIsTheReadersError) {
    solver_handle s;
    add_clauses(s, {{1, 2}});
    for (int32_t length : {2000010, 2000011}) {
        SCOPED_TRACE(length);
        std::vector<int32_t> clause(static_cast<size_t>(length), -2);
        clause.push_back(0);
        ASSERT_EQ(brennik_add_clauses(s, clause.data(), clause.size()), BRENNIK_OK);
        const int result = brennik_solve(s);
        if (length == 2000010) {
            EXPECT_EQ(result, BRENNIK_SATISFIABLE) << brennik_error_message(s);
        } else {
            EXPECT_EQ(result, BRENNIK_ERROR_INPUT);
            EXPECT_STREQ(brennik_error_message(s), "error: formula:4: clause 2 has more than 2000010 literals");
        }
    }
}

// Solvers live side by side, each with its own formula and seed: with
// their calls interleaved, each makes the program's run of its formula, and
// deleting one leaves the other as it was.
TEST(Library, SolversLiveSideBySide) {
    const std::string first_path = std::string(BRENNIK_EXAMPLES_DIR) + "/3sat-v50.cnf";
    const std::string second_path = std::string(BRENNIK_EXAMPLES_DIR) + "/5sat-v40.cnf";
    const clause_list first_clauses = read_clauses(first_path), second_clauses = read_clauses(second_path);
    solver_handle first, second;
    ASSERT_NE(first.s, nullptr);
    ASSERT_NE(second.s, nullptr);
    ASSERT_NE(first.s, second.s);
    ASSERT_EQ(brennik_read_file(first, first_path.c_str()), BRENNIK_OK);
    add_clauses(second, second_clauses);
    ASSERT_EQ(brennik_set_seed(second, 4), BRENNIK_OK);
    ASSERT_EQ(brennik_set_seed(first, 3), BRENNIK_OK);
    ASSERT_EQ(brennik_solve(first), BRENNIK_SATISFIABLE);
    ASSERT_EQ(brennik_solve(second), BRENNIK_SATISFIABLE);
    expect_same_run(first, run_program({first_path, "3"}), first_clauses);
    expect_same_run(second, run_program({second_path, "4"}), second_clauses);

    brennik_delete(first.s);
    first.s = nullptr;
    EXPECT_EQ(brennik_num_clauses(second), static_cast<int64_t>(second_clauses.size()));
    expect_same_run(second, run_program({second_path, "4"}), second_clauses);
    ASSERT_EQ(brennik_solve(second), BRENNIK_SATISFIABLE);
    expect_same_run(second, run_program({second_path, "4"}), second_clauses);
}

// The caller's rand() sequence goes on as if no solve had drawn from it.
TEST(Library, CallersRandomSequenceIsKept) {
    srand(42);
    const int first = rand(), second = rand();
    solver_handle s;
    ASSERT_EQ(brennik_read_file(s, (std::string(BRENNIK_EXAMPLES_DIR) + "/3sat-v50.cnf").c_str()), BRENNIK_OK);
    srand(42);
    EXPECT_EQ(rand(), first);
    ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);
    EXPECT_EQ(rand(), second);
}

// In a child: the address space it uses now and 64 MiB more, no further.
[[maybe_unused]] static void limit_address_space_to_64_mib_more() {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    const rlim_t left = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (64 << 20);
    rlimit limit{left, left};
    setrlimit(RLIMIT_AS, &limit);
}

// Short of memory, a call fails with MEMORY and the process goes on. In a
// child process whose address space has 64 MiB left, less than the
// formula's clause arrays take (not under the sanitizers, which reserve
// far more address space than they use).
TEST(Library, OutOfMemoryIsAnError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#else
    const std::string path = write_file("p cnf 2000000 9999999\n1 -2 0\n");
    const pid_t pid = fork();
    if (pid == 0) {
        limit_address_space_to_64_mib_more();
        brennik_solver* s = brennik_new();
        int code = brennik_read_file(s, path.c_str());
        if (code == BRENNIK_OK) code = brennik_solve(s);
        const bool said = std::string(brennik_error_message(s)).find("out of memory") != std::string::npos;
        // Still usable: a small formula solves.
        brennik_delete(s);
        s = brennik_new();
        brennik_add(s, 1);
        brennik_add(s, 0);
        const int after = brennik_solve(s);
        _exit(code == BRENNIK_ERROR_MEMORY && said && after == BRENNIK_SATISFIABLE ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::remove(path.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}
// A batch too large for the memory left (64 MiB of address space) fails,
// and the formula, now short of it, is broken: -1 then many copies of 1
// must not solve as -1 alone.
TEST(Library, BatchBeyondMemoryBreaksTheFormula) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need more address space than the limit leaves";
#else
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<int32_t> batch(size_t{24} << 20);
        for (size_t i = 0; i < batch.size(); i += 2) batch[i] = 1;
        limit_address_space_to_64_mib_more();
        brennik_solver* s = brennik_new();
        const int32_t unit[] = {-1, 0};
        const int first = brennik_add_clauses(s, unit, 2);
        const int added = brennik_add_clauses(s, batch.data(), batch.size());
        const int solved = brennik_solve(s), again = brennik_solve(s);
        _exit(first == BRENNIK_OK && added == BRENNIK_ERROR_MEMORY && solved == BRENNIK_ERROR_MEMORY &&
                      again == BRENNIK_ERROR_MEMORY
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

} // namespace
