// Many solves in one process, each compared with the program's run: on one
// solver with seed after seed, read from the file or built from added
// clauses, with clauses or an assumption or a race of threads between, and
// on a new solver after the old one was deleted. Formulas with repeated literals and tautologies, under both
// strategies and with clauses up to and beyond 64 literals, where entries of
// the search state that a try does not set carry over from the try before.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "brennik.h"
#include "support.hpp"

namespace {

using namespace library_test;

struct padded_case {
    const char* name;
    int32_t vars, clauses;
    int32_t min_len, max_len; // each clause padded to a length in this range
    int64_t steps;            // per try; 0: the program's default
};

void PrintTo(const padded_case& c, std::ostream* os) { *os << c.name; }

// Clauses of three distinct variables, each true under a planted
// assignment, one in ten with the negation of its first literal, padded
// with repeats of the three.
clause_list padded_formula(const padded_case& c, uint32_t seed) {
    std::mt19937 gen(seed);
    auto below = [&](int32_t n) { return static_cast<int32_t>(gen() % static_cast<uint32_t>(n)); };
    std::vector<bool> planted(static_cast<size_t>(c.vars) + 1);
    for (int32_t v = 1; v <= c.vars; ++v) planted[v] = gen() % 2 == 1;
    clause_list clauses;
    while (static_cast<int32_t>(clauses.size()) < c.clauses) {
        std::vector<int32_t> clause;
        while (clause.size() < 3) {
            const int32_t v = 1 + below(c.vars);
            if (clause.empty() || (v != std::abs(clause[0]) && (clause.size() < 2 || v != std::abs(clause[1]))))
                clause.push_back(gen() % 2 == 1 ? v : -v);
        }
        bool true_under_plant = false;
        for (int32_t lit : clause) true_under_plant = true_under_plant || (lit > 0) == planted[std::abs(lit)];
        if (!true_under_plant) continue;
        if (below(10) == 0) clause.push_back(-clause[0]);
        const int32_t len = c.min_len + below(c.max_len - c.min_len + 1);
        while (static_cast<int32_t>(clause.size()) < len) clause.push_back(clause[below(3)]);
        clauses.push_back(clause);
    }
    return clauses;
}

class LaterSolves : public ::testing::TestWithParam<padded_case> {};

TEST_P(LaterSolves, RepeatTheProgram) {
    const padded_case& c = GetParam();
    const clause_list clauses = padded_formula(c, 7);
    const std::string path = write_file(dimacs(c.vars, clauses));
    std::vector<std::string> options;
    if (c.steps > 0) options.push_back("--steps=" + std::to_string(c.steps));

    auto solve_as_program = [&](brennik_solver* s, int32_t seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::vector<std::string> args = options;
        args.insert(args.end(), {path, std::to_string(seed)});
        const report program = run_program(args);
        ASSERT_EQ(brennik_set_seed(s, seed), BRENNIK_OK);
        if (c.steps > 0) {
            ASSERT_EQ(brennik_set_steps(s, c.steps), BRENNIK_OK);
        }
        ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE) << brennik_error_message(s);
        expect_same_run(s, program, clauses);
    };
    {
        solver_handle s;
        ASSERT_EQ(brennik_read_file(s, path.c_str()), BRENNIK_OK) << brennik_error_message(s);
        for (int32_t seed = 2; seed <= 7; ++seed) solve_as_program(s, seed);
    }
    {
        // Built from the numbers once and kept: a solve with an assumption
        // between must leave nothing of it behind.
        solver_handle s;
        add_clauses(s, clauses);
        solve_as_program(s, 8);
        const int32_t assumed = clauses[0][0];
        ASSERT_EQ(brennik_assume(s, assumed), BRENNIK_OK);
        ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE);
        EXPECT_EQ(brennik_value(s, std::abs(assumed)), assumed);
        solve_as_program(s, 2);
        solve_as_program(s, 8);
    }
    {
        // Half, a solve, then the rest: the store is built again for all.
        solver_handle s;
        const auto half = clauses.begin() + static_cast<std::ptrdiff_t>(clauses.size() / 2);
        add_clauses(s, {clauses.begin(), half});
        EXPECT_GE(brennik_solve(s), BRENNIK_UNKNOWN);
        add_clauses(s, {half, clauses.end()});
        solve_as_program(s, 3);
    }
    {
        // The same after a race of threads, whose first seed's solver lent
        // what it had built of the formula to the others.
        solver_handle s;
        const auto half = clauses.begin() + static_cast<std::ptrdiff_t>(clauses.size() / 2);
        add_clauses(s, {clauses.begin(), half});
        ASSERT_EQ(brennik_set_threads(s, 4), BRENNIK_OK);
        EXPECT_GE(brennik_solve(s), BRENNIK_UNKNOWN);
        add_clauses(s, {half, clauses.end()});
        ASSERT_EQ(brennik_set_threads(s, 1), BRENNIK_OK);
        solve_as_program(s, 3);
    }
    std::remove(path.c_str());
}

// Clauses of k distinct variables true under a planted assignment.
clause_list planted_formula(int32_t k, int32_t vars, int32_t clauses, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<bool> planted(static_cast<size_t>(vars) + 1);
    for (int32_t v = 1; v <= vars; ++v) planted[v] = gen() % 2 == 1;
    clause_list out;
    while (static_cast<int32_t>(out.size()) < clauses) {
        std::vector<int32_t> clause;
        bool satisfied = false;
        while (static_cast<int32_t>(clause.size()) < k) {
            const int32_t v = 1 + static_cast<int32_t>(gen() % static_cast<uint32_t>(vars));
            bool seen = false;
            for (int32_t lit : clause) seen = seen || std::abs(lit) == v;
            if (seen) continue;
            const int32_t lit = gen() % 2 == 1 ? v : -v;
            satisfied = satisfied || (lit > 0) == planted[v];
            clause.push_back(lit);
        }
        if (satisfied) out.push_back(clause);
    }
    return out;
}

// Large formulas of one clause length take clauses added between solves
// into the formula as it stands (a few, then a burst of 10,000: copies of
// earlier clauses, so that the formula stays satisfiable), and 3-SAT ones
// the units of assumptions (true in the last model), which come out again
// after their solve; each solve must be the program's on the clauses so
// far, in both strategies.
TEST(LaterSolvesOfLargeFormulas, AddedClausesAreThoseOfTheFile) {
    for (const int32_t k : {3, 5}) {
        SCOPED_TRACE(std::to_string(k) + "-SAT");
        const int32_t vars = k == 3 ? 70000 : 16000;
        clause_list clauses = planted_formula(k, vars, (1 << 18) + 1000, 4);
        solver_handle s;
        add_clauses(s, clauses);
        ASSERT_EQ(brennik_set_seed(s, 3), BRENNIK_OK);
        ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE) << brennik_error_message(s);
        int32_t vars_now = vars;
        for (const size_t burst : {size_t{10}, size_t{10000}, size_t{3}}) {
            SCOPED_TRACE(std::to_string(burst) + " clauses added");
            clause_list added(clauses.begin(), clauses.begin() + static_cast<std::ptrdiff_t>(burst));
            if (burst == 3) { // over new variables, as an IPASIR caller adds them
                for (clause_list::size_type i = 0; i < added.size(); ++i)
                    added[i][0] = vars + 1 + static_cast<int32_t>(i);
                vars_now = vars + 3;
            }
            add_clauses(s, added);
            clauses.insert(clauses.end(), added.begin(), added.end());
            const std::string path = write_file(dimacs(vars_now, clauses));
            const report program = run_program({path, "3"});
            ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE) << brennik_error_message(s);
            expect_same_run(s, program, clauses);
            EXPECT_EQ(brennik_num_clauses(s), static_cast<int64_t>(clauses.size()));
            std::remove(path.c_str());
        }
        if (k != 3) continue; // units make 5-SAT a mixed formula, which the 3-SAT strategy is slow to solve
        const std::vector<int32_t> model = model_of(s);
        clause_list with_units = clauses;
        for (const int32_t var : {2, 7, 5}) {
            const int32_t lit = model[static_cast<size_t>(var - 1)];
            ASSERT_EQ(brennik_assume(s, lit), BRENNIK_OK);
            with_units.push_back({lit});
        }
        for (const clause_list* expected : {&with_units, &clauses}) {
            SCOPED_TRACE(expected == &clauses ? "after the assumptions" : "with 3 assumptions");
            const std::string path = write_file(dimacs(vars_now, *expected));
            const report program = run_program({path, "3"});
            ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE) << brennik_error_message(s);
            expect_same_run(s, program, *expected);
            std::remove(path.c_str());
        }
    }
}

// The long-clause strategy takes uniform lengths of 4 and more; lengths that
// differ take the 3-SAT one. The step limits make several tries, each
// starting on what the last one left.
INSTANTIATE_TEST_SUITE_P(
    PaddedClauses, LaterSolves,
    ::testing::Values(padded_case{"three", 150, 500, 3, 3, 0}, padded_case{"mixed_2_to_9", 150, 500, 2, 9, 0},
                      padded_case{"mixed_3_to_80", 150, 500, 3, 80, 0}, padded_case{"uniform_4", 150, 450, 4, 4, 0},
                      padded_case{"uniform_7", 150, 450, 7, 7, 30}, padded_case{"uniform_64", 150, 450, 64, 64, 0},
                      padded_case{"uniform_65", 150, 450, 65, 65, 0},
                      padded_case{"uniform_65_tries", 150, 450, 65, 65, 40},
                      padded_case{"uniform_100", 150, 450, 100, 100, 0}),
    [](const ::testing::TestParamInfo<padded_case>& info) { return std::string(info.param.name); });

} // namespace
