// The value lines and the diagnostic of the final check, as exact text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/solution.hpp"
#include "search/state.hpp"
#include "tests/support.hpp"

namespace {

solver& s = test_support::test_solver();

// Returns void because ASSERT_EQ can only be used in a function without a return value; a refused
// load shows the reader's message.
void load_ok(const std::string& text) {
    std::string message;
    ASSERT_EQ(test_support::load(text, &message), read_status::ok) << message;
}

void assign(const std::vector<int32_t>& values) { // values of variables 1, 2, ...
    // Variables count from 1, so values[0] goes to slot 1 and slot 0 is left alone.
    for (size_t i = 0; i < values.size(); ++i) s.cur_soln[i + 1] = values[i];
}

std::string printed_solution() {
    testing::internal::CaptureStdout();
    print_solution(s);
    return testing::internal::GetCapturedStdout();
}

TEST(PrintSolution, TenLiteralsPerLineThenTheRestAndZero) {
    load_ok("p cnf 25 0\n");
    // Multiples of 3 are false and print negated; 25 variables fill two lines of ten, and the last
    // five share their line with the closing 0.
    for (int32_t v = 1; v <= 25; ++v) s.cur_soln[v] = v % 3 == 0 ? 0 : 1;
    EXPECT_EQ(printed_solution(), "v 1 2 -3 4 5 -6 7 8 -9 10\n"
                                  "v 11 -12 13 14 -15 16 17 -18 19 20\n"
                                  "v -21 22 23 -24 25 0\n");

    // 20 fills both lines exactly, so the closing 0 gets a line of its own.
    load_ok("p cnf 20 0\n");
    for (int32_t v = 1; v <= 20; ++v) s.cur_soln[v] = v % 2;
    EXPECT_EQ(printed_solution(), "v 1 -2 3 -4 5 -6 7 -8 9 -10\n"
                                  "v 11 -12 13 -14 15 -16 17 -18 19 -20\n"
                                  "v 0\n");

    load_ok("p cnf 0 0\n");
    EXPECT_EQ(printed_solution(), "v 0\n");
}

struct check_case {
    const char* name;
    std::string text;
    std::vector<int32_t> values;
    int32_t result;
    // The clause's index from 0, its literals, then the values of their variables, not the truth
    // of the literals: 3 -7 with variable 3 false and 7 true gives "0 1".
    std::string printed;
};

TEST(VerifySol, DiagnosticOfTheFirstUnsatisfiedClause) {
    // In the first case clauses 1 and 2 both fail, yet only clause 1 is reported.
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
        load_ok(t.text);
        assign(t.values);
        testing::internal::CaptureStdout();
        int32_t result = verify_sol(s);
        // Ending the capture before the result is compared keeps failure messages out of the
        // captured text.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), t.printed);
        EXPECT_EQ(result, t.result);
    }
}

} // namespace
