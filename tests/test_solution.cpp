// The value lines and the diagnostic of the final check, as exact text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/solution.hpp"
#include "search/state.hpp"
#include "tests/support.hpp"

namespace {

void load_ok(solver& s, const std::string& text) {
    std::string message;
    ASSERT_EQ(test_support::load(s, text, &message), read_status::ok) << message;
}

void assign(solver& s, const std::vector<int32_t>& values) { // values of variables 1, 2, ...
    for (size_t i = 0; i < values.size(); ++i) s.cur_soln[i + 1] = values[i];
}

// The value lines as the report appends them, behind its status line.
std::string solution_lines(solver& s) {
    std::string text = "s SATISFIABLE\n";
    append_solution(s, text);
    EXPECT_EQ(text.substr(0, 14), "s SATISFIABLE\n");
    return text.substr(14);
}

using AppendSolution = test_support::search_test;
using CheckSolution = test_support::search_test;

TEST_F(AppendSolution, TenLiteralsPerLineThenTheRestAndZero) {
    load_ok(s, "p cnf 25 0\n");
    for (int32_t v = 1; v <= 25; ++v) s.cur_soln[v] = v % 3 == 0 ? 0 : 1;
    EXPECT_EQ(solution_lines(s), "v 1 2 -3 4 5 -6 7 8 -9 10\n"
                                 "v 11 -12 13 14 -15 16 17 -18 19 20\n"
                                 "v -21 22 23 -24 25 0\n");

    load_ok(s, "p cnf 20 0\n");
    for (int32_t v = 1; v <= 20; ++v) s.cur_soln[v] = v % 2;
    EXPECT_EQ(solution_lines(s), "v 1 -2 3 -4 5 -6 7 -8 9 -10\n"
                                 "v 11 -12 13 -14 15 -16 17 -18 19 -20\n"
                                 "v 0\n");

    load_ok(s, "p cnf 0 0\n");
    EXPECT_EQ(solution_lines(s), "v 0\n");
}

struct check_case {
    const char* name;
    std::string text;
    std::vector<int32_t> values;
    int32_t result;
    std::string diagnostic;
};

TEST_F(CheckSolution, DiagnosticOfTheFirstUnsatisfiedClause) {
    const check_case cases[] = {
        {"literals_3_and_minus_7",
         "p cnf 7 3\n1 0\n3 -7 0\n-1 0\n",
         {1, 0, 0, 0, 0, 0, 1},
         0,
         "clause 1 is not satisfied\n3 -7 \n0 1 \n"},
        {"empty_clause", "p cnf 2 3\n1 2 0\n0\n-1 0\n", {1, 0}, 0, "clause 1 is not satisfied\n\n\n"},
        {"variable_twice_unsatisfied",
         "p cnf 2 1\n-2 1 -2 0\n",
         {0, 1},
         0,
         "clause 0 is not satisfied\n-2 1 -2 \n1 0 1 \n"},
        {"both_signs_satisfied_by_first", "p cnf 2 2\n1 -2 0\n2 -2 0\n", {1, 1}, 1, ""},
        {"both_signs_satisfied_by_second", "p cnf 2 2\n1 -2 0\n2 -2 0\n", {1, 0}, 1, ""},
        {"all_satisfied", "p cnf 3 3\n1 2 0\n-2 3 0\n-1 -3 2 0\n", {0, 1, 1}, 1, ""},
        {"no_clauses", "p cnf 3 0\n", {0, 0, 0}, 1, ""},
    };
    for (const check_case& t : cases) {
        SCOPED_TRACE(t.name);
        load_ok(s, t.text);
        assign(s, t.values);
        std::string diagnostic;
        int32_t result = check_solution(s, diagnostic);
        EXPECT_EQ(diagnostic, t.diagnostic);
        EXPECT_EQ(result, t.result);
    }
}

} // namespace
