// The try loop, the report and the search loop, run in-process with small
// limits: the binary's own limits (10,000,001 tries of two thousand million
// steps) put "s UNKNOWN" out of reach, and "Sorry, something is wrong."
// needs a spoiled state.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "driver/report.hpp"
#include "instance/formula.hpp"
#include "search/binding.hpp"
#include "search/check.hpp"
#include "search/loop.hpp"
#include "search/random_source.hpp"
#include "search/state.hpp"
#include "search/tries.hpp"
#include "tests/support.hpp"

namespace {

// Every clause over n variables: unsatisfiable, without an empty clause, and
// any assignment falsifies exactly one clause.
std::string all_clauses(int n) {
    std::string text = "p cnf " + std::to_string(n) + " " + std::to_string(1 << n) + "\n";
    for (int bits = 0; bits < (1 << n); ++bits) {
        // The shift binds before the &, so bit v - 1 decides the sign of v. With n = 3, bits = 5
        // gives "-1 2 -3 0", which only the assignment 1, 0, 1 falsifies.
        for (int v = 1; v <= n; ++v) text += std::to_string(bits >> (v - 1) & 1 ? -v : v) + " ";
        text += "0\n";
    }
    return text;
}

// A file that can't be opened yields an empty string, not an error here.
std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The report as the program composes it, under the default options.
std::string composed_report(solver& s, int32_t tries, double seconds) {
    std::string text;
    EXPECT_EQ(compose_report(s, tries, seconds, run_options{}, false, text), 0);
    return text;
}

// Reads the formula, seeds the random source and binds the strategies, as
// the driver does before its first try.
void start(solver& s, const std::string& text, unsigned seed) {
    ASSERT_EQ(test_support::load(s, text), read_status::ok);
    seed_random(s.random, seed);
    set_functions(s);
}

// cnfcheck's verdict on a report; "" when it accepts it.
std::string cnfcheck(const std::string& formula_text, const std::string& report) {
    std::string formula = test_support::temp_file(formula_text);
    std::string out = test_support::temp_file(report, ".out");
    // The single quotes keep the shell from splitting paths that contain spaces.
    std::string command = std::string("'") + BRENNIK_CNFCHECK + "' '" + formula + "' '" + out + "'";
    FILE* pipe = popen(command.c_str(), "r");
    std::string said;
    char buf[512];
    // Reads to end of file before pclose waits for the child, which could otherwise block on a
    // full pipe. The count n is needed because buf isn't null-terminated.
    for (size_t n; pipe != nullptr && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) said.append(buf, n);
    int status = pipe != nullptr ? pclose(pipe) : -1;
    unlink(formula.c_str());
    unlink(out.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : said;
}

// Records every call through the slots while the real routines do the work.
struct recorded_flip {
    int32_t var;
    int32_t stamp_seen; // time_stamp[var] when the flip routine ran
    int32_t unsat_before;
    // Holds -1 for the first flip, which has no predecessor.
    int32_t previous_stamp; // time_stamp of the variable flipped one step earlier
};
// The slots are plain function pointers and can't carry a capture, so the wrappers keep their
// records in globals.
std::vector<recorded_flip> flips;
int picks = 0;
// Non-null only while the wrappers are installed; TearDown relies on that.
void (*real_flip)(solver&, int32_t) = nullptr;
int32_t (*real_pick)(solver&) = nullptr;

void recording_flip(solver& s, int32_t v) {
    // Everything is read before real_flip runs, because the flip changes the unsatisfied count.
    // The previous variable's stamp is looked up only now, one flip later, to show that the loop
    // had written it by then.
    int32_t previous = flips.empty() ? -1 : s.time_stamp[flips.back().var];
    flips.push_back({v, s.time_stamp[v], s.unsat_stack_fill_pointer, previous});
    real_flip(s, v);
}
int32_t counting_pick(solver& s) {
    ++picks;
    return real_pick(s);
}

class SearchLoop : public test_support::search_test {
protected:
    void bind(const std::string& text, unsigned seed) {
        start(s, text, seed);
        real_flip = s.flip;
        real_pick = s.pick_var;
        s.flip = recording_flip;
        s.pick_var = counting_pick;
        flips.clear();
        picks = 0;
    }
    void TearDown() override {
        if (real_flip != nullptr) s.flip = real_flip;
        if (real_pick != nullptr) s.pick_var = real_pick;
        real_flip = nullptr;
        real_pick = nullptr;
    }
};

using TryLoop = test_support::search_test;
using Report = test_support::search_test;

} // namespace

TEST_F(TryLoop, UnsuccessfulTriesReportUnknown) {
    struct limits {
        int num_vars; // 3: the 3-SAT strategy; 4: the long-clause strategy
        int32_t tries, flips;
    } cases[] = {{3, 3, 100}, {3, 0, 100}, {3, 2, 1}, {4, 3, 100}, {4, 1, 1000}};
    for (const limits& c : cases) {
        SCOPED_TRACE("n " + std::to_string(c.num_vars) + ", tries " + std::to_string(c.tries) + ", flips " +
                     std::to_string(c.flips));
        start(s, all_clauses(c.num_vars), 5);
        int32_t tries = run_tries(s, c.tries, c.flips);
        EXPECT_EQ(tries, c.tries + 1);
        EXPECT_EQ(s.unsat_stack_fill_pointer, 1);
        EXPECT_EQ(s.step, c.flips);
        EXPECT_EQ(check_search_state(s), "");
        EXPECT_EQ(composed_report(s, tries, 1.5), "s UNKNOWN\n");
    }
}

TEST_F(TryLoop, EveryTryDrawsOneValuePerVariable) {
    // Without steps a try draws only its fresh assignment, so four tries of
    // three variables use up exactly twelve values.
    for (int32_t limit : {0, -3}) {
        start(s, all_clauses(3), 11);
        EXPECT_EQ(run_tries(s, 3, limit), 4);
        int32_t next = static_cast<int32_t>(next_random(s.random));
        seed_random(s.random, 11);
        for (int k = 0; k < 12; ++k) next_random(s.random);
        EXPECT_EQ(next, static_cast<int32_t>(next_random(s.random))) << "limit " << limit;
    }
}

TEST_F(TryLoop, SolvedRunReportsItsTriesStepsAndTime) {
    for (const char* name : {"3sat-v50.cnf", "5sat-v40.cnf", "mixed-v60.cnf"}) {
        SCOPED_TRACE(name);
        std::string text = file_text(std::string(BRENNIK_EXAMPLES_DIR) + "/" + name);
        start(s, text, 3);
        int32_t tries = run_tries(s, 20, 1000000);
        ASSERT_LE(tries, 20);
        ASSERT_EQ(s.unsat_stack_fill_pointer, 0);
        std::string out = composed_report(s, tries, 0.01);
        EXPECT_EQ(cnfcheck(text, out), "");
        std::string tail = "c solveSteps = " + std::to_string(tries) + " tries + " + std::to_string(s.step) +
                           " steps (each try has 2,000,000,000 steps).\nc solveTime = 0.01\n";
        ASSERT_GE(out.size(), tail.size());
        EXPECT_EQ(out.substr(0, 14), "s SATISFIABLE\n");
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    }
}

TEST_F(Report, TimeLineUsesTheStreamsDefaultFormat) {
    start(s, "p cnf 2 1\n1 -1 0\n", 1);
    ASSERT_EQ(run_tries(s, 0, 10), 0);
    struct formatted {
        double seconds;
        const char* text;
    } cases[] = {{0.0, "0"},         {0.01, "0.01"},       {123.45, "123.45"},
                 {2.5, "2.5"},       {100000.0, "100000"}, {1234567.0, "1.23457e+06"},
                 {0.00001, "1e-05"}, {0.0001, "0.0001"}};
    for (const formatted& c : cases) {
        std::string out = composed_report(s, 0, c.seconds);
        EXPECT_EQ(out, std::string("s SATISFIABLE\n") + (s.cur_soln[1] ? "v 1 " : "v -1 ") +
                           (s.cur_soln[2] ? "2 0\n" : "-2 0\n") +
                           "c solveSteps = 0 tries + 0 steps (each try has 2,000,000,000 steps).\n" +
                           "c solveTime = " + c.text + "\n");
    }
}

TEST_F(Report, SolveSecondsAddsUserAndSystemTicks) {
    if (sysconf(_SC_CLK_TCK) != 100) GTEST_SKIP() << "clock ticks are not 100 per second here";
    struct samples {
        clock_t start_user, start_system, end_user, end_system;
        const char* text;
    } cases[] = {
        {0, 0, 0, 0, "0"},
        {40, 7, 40, 7, "0"},
        {40, 7, 41, 7, "0.01"},
        {40, 7, 40, 8, "0.01"},
        {100, 50, 10100, 2395, "123.45"}, // 10000 user + 2345 system ticks
    };
    for (const samples& c : cases) {
        tms start{}, end{};
        start.tms_utime = c.start_user;
        start.tms_stime = c.start_system;
        end.tms_utime = c.end_user;
        end.tms_stime = c.end_system;
        // Children's times are not the process's own.
        end.tms_cutime = 999;
        end.tms_cstime = 999;
        std::ostringstream text;
        text << solve_seconds(start, end);
        EXPECT_EQ(text.str(), c.text);
    }
}

TEST_F(Report, FailedCheckPrintsTheDiagnosticThenSorry) {
    // The search's bookkeeping says solved, but the assignment is spoiled
    // afterwards: only the check's three lines and the apology come out.
    struct spoiled {
        const char* formula;
        std::vector<int32_t> values; // cur_soln[1..n]
        const char* out;
    } cases[] = {
        {"p cnf 3 2\n1 2 0\n3 -2 0\n", {1, 1, 0}, "clause 1 is not satisfied\n3 -2 \n0 1 \n"},
        {"p cnf 3 2\n1 2 0\n3 -2 0\n", {0, 0, 0}, "clause 0 is not satisfied\n1 2 \n0 0 \n"},
        {"p cnf 3 2\n1 2 0\n-3 -3 2 0\n", {1, 0, 1}, "clause 1 is not satisfied\n-3 -3 2 \n1 1 0 \n"},
    };
    for (const spoiled& c : cases) {
        start(s, c.formula, 2);
        ASSERT_LE(run_tries(s, 10, 1000), 10);
        ASSERT_EQ(s.unsat_stack_fill_pointer, 0);
        for (size_t v = 0; v < c.values.size(); ++v) s.cur_soln[v + 1] = c.values[v];
        EXPECT_EQ(composed_report(s, 0, 0.5), std::string(c.out) + "Sorry, something is wrong.\n");
    }
}

TEST_F(SearchLoop, LimitZeroOrLessDoesNothing) {
    bind(all_clauses(3), 4);
    init(s);
    std::vector<int32_t> values(s.cur_soln, s.cur_soln + 4), stamps(s.time_stamp, s.time_stamp + 4);
    for (int32_t limit : {0, -1, INT32_MIN}) {
        // A leftover value shows that local_search resets the step count even when it makes no
        // step.
        s.step = 99;
        local_search(s, limit);
        EXPECT_EQ(s.step, 0) << limit;
    }
    // One clause is still falsified here, so only the limit can have stopped the loop.
    EXPECT_EQ(picks, 0);
    EXPECT_TRUE(flips.empty());
    EXPECT_EQ(std::vector<int32_t>(s.cur_soln, s.cur_soln + 4), values);
    EXPECT_EQ(std::vector<int32_t>(s.time_stamp, s.time_stamp + 4), stamps);
}

TEST_F(SearchLoop, LimitEndsTheTryAtExactlyThatStep) {
    for (int n : {3, 4})
        for (int32_t limit : {1, 2, 50}) {
            // This formula can't be solved, so no try ends before its limit.
            bind(all_clauses(n), 8);
            init(s);
            local_search(s, limit);
            EXPECT_EQ(s.step, limit);
            EXPECT_EQ(picks, limit);
            EXPECT_EQ(static_cast<int32_t>(flips.size()), limit);
            TearDown();
        }
}

TEST_F(SearchLoop, StampsAreTheStepOfEachVariablesLastFlip) {
    // Through both strategies; every flip sees the variable's earlier stamp,
    // the first flip stamps 0 like every variable not flipped yet, and the
    // try ends with step = flips made.
    for (const char* name : {"3sat-v50.cnf", "5sat-v40.cnf", "7sat-v30.cnf", "mixed-v60.cnf"})
        for (unsigned seed : {1u, 2u}) {
            SCOPED_TRACE(std::string(name) + " seed " + std::to_string(seed));
            bind(file_text(std::string(BRENNIK_EXAMPLES_DIR) + "/" + name), seed);
            init(s);
            // A start that already satisfied the formula would leave no flips to examine.
            ASSERT_GT(s.unsat_stack_fill_pointer, 0);
            local_search(s, 1000000);
            ASSERT_EQ(s.unsat_stack_fill_pointer, 0);
            const int32_t k = static_cast<int32_t>(flips.size());
            EXPECT_GT(k, 0);
            EXPECT_EQ(s.step, k);
            EXPECT_EQ(picks, k);
            std::map<int32_t, int32_t> last;
            for (int32_t i = 0; i < k; ++i) {
                const recorded_flip& f = flips[i];
                EXPECT_GT(f.unsat_before, 0) << "flip " << i;
                // A variable flipped at steps 4 and 9 must show 0 at flip 4, 4 at flip 9, and 9
                // after the try.
                int32_t earlier = last.count(f.var) ? last[f.var] : 0;
                EXPECT_EQ(f.stamp_seen, earlier) << "flip " << i;
                if (i > 0) {
                    EXPECT_EQ(f.previous_stamp, i - 1) << "stamp of flip " << i - 1 << " not written";
                }
                last[f.var] = i;
            }
            for (int32_t v = 1; v <= s.f->num_vars; ++v)
                EXPECT_EQ(s.time_stamp[v], last.count(v) ? last[v] : 0) << "variable " << v;
            EXPECT_EQ(check_search_state(s), "");
            TearDown();
        }
}
