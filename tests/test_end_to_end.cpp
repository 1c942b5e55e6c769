// The solver run as a program: every satisfiable answer is checked against
// the file by cnfcheck, which shares no code with the solver, and the report
// is held to its exact text and order.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "instance/formula.hpp"
#include "tests/search_cap.hpp"
#include "tests/support.hpp"

namespace {

using test_support::run_brennik;
using test_support::run_result;
using test_support::run_search;
using test_support::scratch_file;
using test_support::temp_file;

using EndToEnd = test_support::search_test;

const std::string examples = BRENNIK_EXAMPLES_DIR;

// Each run of an instrumented binary costs a fifth of a second before it
// reads a byte, so sanitizer builds try the first seed of every list only;
// the optimised build runs them all.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool instrumented = true;
#else
constexpr bool instrumented = false;
#endif
std::vector<int> seeds(std::initializer_list<int> all) {
    if (instrumented) return {*all.begin()};
    return all;
}

std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

struct command_result {
    int status = -1;
    std::string out;
};

command_result run_command(const std::string& command) {
    command_result r;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return r;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
    int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// cnfcheck's verdict on a report; "" when it accepts it, else its reason.
// The checker takes a model that leaves out variables no clause needs, as
// competitions do; ours must name every variable (whole_model).
std::string cnfcheck(const std::string& formula, const std::string& report, bool whole_model = false) {
    std::string out = temp_file(report, ".out");
    command_result r = run_command(shell_quoted(BRENNIK_CNFCHECK) + " " + shell_quoted(formula) + " " +
                                   shell_quoted(out) + " 2>&1");
    unlink(out.c_str());
    if (r.status == 0 && r.out.rfind("ok ", 0) == 0 && !(whole_model && r.out.find("left out") != std::string::npos))
        return "";
    return "status " + std::to_string(r.status) + ": " + r.out;
}

// A formula made by our generator, in a temporary file.
std::string generated(const std::string& args) {
    std::string path = temp_file("");
    command_result r = run_command(shell_quoted(BRENNIK_GEN) + " " + args + " > " + shell_quoted(path));
    EXPECT_EQ(r.status, 0) << "brennik-gen " << args;
    return path;
}

int announced_vars(const std::string& path) {
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".xz") == 0) {
        command_result r = run_command("xz -dc " + shell_quoted(path) + " | grep -m 1 '^p'");
        std::istringstream words(r.out);
        std::string p, cnf;
        int n = -1;
        words >> p >> cnf >> n;
        return n;
    }
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == 'p') {
            std::istringstream words(line);
            std::string p, cnf;
            int n = -1;
            words >> p >> cnf >> n;
            return n;
        }
    return -1;
}

const std::regex step_line(
    R"(c solveSteps = (0|[1-9][0-9]*) tries \+ (0|[1-9][0-9]*) steps \(each try has 2,000,000,000 steps\)\.)");

// The text of a satisfiable report line by line: banner, status, value
// lines (their content is cnfcheck's), step line, time line in the stream's
// default double format. Returns the tries and steps of the step line.
std::pair<long, long> expect_sat_report(const run_result& r, int num_vars) {
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.back(), '\n');
    size_t value_lines = static_cast<size_t>(num_vars / 10 + 1);
    EXPECT_EQ(r.lines.size(), 4 + value_lines) << r.out;
    if (r.lines.size() != 4 + value_lines) return {-1, -1};
    EXPECT_EQ(r.lines[0], "c this is Brennik");
    EXPECT_EQ(r.lines[1], "s SATISFIABLE");
    for (size_t k = 0; k < value_lines; ++k) EXPECT_EQ(r.lines[2 + k].substr(0, 2), "v ");
    const std::string& steps = r.lines[2 + value_lines];
    std::smatch m;
    EXPECT_TRUE(std::regex_match(steps, m, step_line)) << steps;
    const std::string& time = r.lines[3 + value_lines];
    const std::string prefix = "c solveTime = ";
    EXPECT_EQ(time.substr(0, prefix.size()), prefix);
    std::string x = time.substr(prefix.size());
    double seconds = std::strtod(x.c_str(), nullptr);
    std::ostringstream again;
    again << seconds;
    EXPECT_EQ(again.str(), x) << "not the stream's default format";
    EXPECT_GE(seconds, 0.0);
    if (m.size() != 3) return {-1, -1};
    return {std::stol(m[1]), std::stol(m[2])};
}

void expect_solved(const std::string& formula, int seed) {
    SCOPED_TRACE(formula + " seed " + std::to_string(seed));
    run_result r = run_search({formula, std::to_string(seed)});
    expect_sat_report(r, announced_vars(formula));
    EXPECT_EQ(cnfcheck(formula, r.out, true), "");
}

// Everything but the time line, which measures the machine.
std::vector<std::string> without_time(std::vector<std::string> lines) {
    if (!lines.empty() && lines.back().rfind("c solveTime = ", 0) == 0) lines.pop_back();
    return lines;
}

} // namespace

// The checker is the oracle of every test below, so it must refuse wrong
// reports as surely as it accepts right ones.
TEST(Cnfcheck, AcceptsRightAndRefusesWrongReports) {
    scratch_file scratch("c two clauses\np cnf 12 3\n1 -2 0\n2 3\n0 -12 0\n");
    const std::string& formula = scratch.path;
    const std::string v1 = "v 1 2 3 4 5 6 7 8 9 10\n", v2 = "v 11 -12 0\n";
    const std::string head = "c this is Brennik\ns SATISFIABLE\n";
    const std::string tail = "c solveSteps = 0 tries + 3 steps (each try has 2,000,000,000 steps).\nc solveTime = 0\n";

    // Any layout a competition takes: the solver's ten to a line or any
    // other count, any order, the 0 alone or not, extra blanks; and a
    // variable may be left out when the clauses hold without it.
    struct report_case {
        const char* what;
        std::string report;
    };
    const report_case right[] = {
        {"ten to a line", head + v1 + v2 + tail},
        {"three to a line", head + "v 1 2 3\nv 4 5 6\nv 7 8 9\nv 10 11 -12 0\n" + tail},
        {"all on one line", head + "v 1 2 3 4 5 6 7 8 9 10 11 -12 0\n" + tail},
        {"0 on its own line", head + v1 + "v 11 -12\nv 0\n" + tail},
        {"extra blanks", head + "v  1 2 3 4 5 6 7 8 9 10 \nv\t11   -12  0  \n" + tail},
        {"descending", head + "v -12 11 10 9 8 7 6 5 4 3 2 1 0\n" + tail},
        {"variable no clause needs left out", head + v1 + "v -12 0\n" + tail},
        {"unknown", "c this is Brennik\ns UNKNOWN\n"},
    };
    for (const report_case& c : right) EXPECT_EQ(cnfcheck(formula, c.report), "") << c.what;

    const report_case wrong[] = {
        {"falsified clause", head + v1 + "v 11 12 0\n" + tail},
        {"falsified first clause", head + "v -1 2 3 4 5 6 7 8 9 10\n" + v2 + tail},
        {"variable a clause needs left out", head + v1 + "v 11 0\n" + tail},
        {"variable beyond the formula", head + v1 + "v 11 -12 13 0\n" + tail},
        {"negative variable beyond the formula", head + v1 + "v 11 -12 -13 0\n" + tail},
        {"variable twice", head + v1 + "v 11 11 -12 0\n" + tail},
        {"variable with both signs", head + v1 + "v 11 -12 -11 0\n" + tail},
        {"not a number", head + v1 + "v 11 -12x 0\n" + tail},
        {"no closing 0", head + v1 + "v 11 -12\n" + tail},
        {"literal after 0", head + v1 + "v 11 -12 0 5\n" + tail},
        {"value line after 0", head + v1 + "v 11 -12 0\nv 0\n" + tail},
        {"no blank after v", head + "v1 2 3 4 5 6 7 8 9 10\n" + v2 + tail},
        {"no value lines", head + tail},
        {"gap in value lines", head + v1 + "c x\n" + v2 + tail},
        {"value lines before status", "c this is Brennik\n" + v1 + v2 + "s SATISFIABLE\n" + tail},
        {"two status lines", head + v1 + v2 + "s SATISFIABLE\n" + tail},
        {"no status line", "c this is Brennik\n" + v1 + v2 + tail},
        {"unknown with values", "c this is Brennik\ns UNKNOWN\n" + v1 + v2},
        {"unsatisfiable without empty clause", "c this is Brennik\ns UNSATISFIABLE\n"},
        {"other status", "c this is Brennik\ns SAT\n" + v1 + v2},
        {"stray line", head + v1 + v2 + "Sorry, something is wrong.\n"},
        {"empty output", ""},
    };
    for (const report_case& c : wrong) EXPECT_NE(cnfcheck(formula, c.report), "") << c.what;

    // Exactly the announced clauses count: a file cut short is refused, and a
    // clause behind the announced ones is never read.
    EXPECT_NE(cnfcheck(scratch_file("p cnf 12 4\n1 -2 0\n2 3 0\n-12 0\n").path, head + v1 + v2 + tail), "");
    EXPECT_EQ(cnfcheck(scratch_file("p cnf 12 3\n1 -2 0\n2 3 0\n-12 0\n12 0\n").path, head + v1 + v2 + tail), "");
    EXPECT_EQ(cnfcheck(scratch_file("p cnf 1 1\n0\n").path, "s UNSATISFIABLE\n"), "");
    EXPECT_NE(cnfcheck(scratch_file("p cnf 2 1\n3 0\n").path, "s UNKNOWN\n"), "") << "literal out of range";
    EXPECT_NE(cnfcheck(formula + ".missing", "s UNKNOWN\n"), "");

    // Compressed formulas are read through the system's decompressor.
    std::string packed = temp_file("", ".cnf.xz");
    if (run_command("xz -c " + shell_quoted(formula) + " > " + shell_quoted(packed)).status == 0) {
        EXPECT_EQ(cnfcheck(packed, head + v1 + v2 + tail), "");
        EXPECT_NE(cnfcheck(packed, head + v1 + "v 11 12 0\n" + tail), "");
    }
    unlink(packed.c_str());
    std::string not_packed = temp_file("p cnf 12 0\n", ".cnf.xz");
    EXPECT_NE(cnfcheck(not_packed, head + v1 + v2 + tail), "");
    unlink(not_packed.c_str());

    // Scripts pipe the report in.
    auto piped = [&](const std::string& report) {
        std::string out = temp_file(report, ".out");
        command_result r = run_command(shell_quoted(BRENNIK_CNFCHECK) + " " + shell_quoted(formula) + " - < " +
                                       shell_quoted(out));
        unlink(out.c_str());
        return r;
    };
    EXPECT_EQ(piped(head + v1 + v2 + tail).status, 0);
    command_result refused = piped(head + v1 + "v 11 12 0\n" + tail);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "cnfcheck: clause 2 (from 0) is not satisfied\n");
    EXPECT_EQ(piped(head + v1 + "v -12 0\n" + tail).out,
              "ok SATISFIABLE, 3 clauses satisfied, 1 of 12 variables left out\n");
}

TEST_F(EndToEnd, BundledExamplesOfEveryClass) {
    for (const char* name : {"3sat-v50.cnf", "5sat-v40.cnf", "7sat-v30.cnf", "mixed-v60.cnf", "parity-v24.cnf"})
        for (int seed : seeds({1, 2, 3, 77})) expect_solved(examples + "/" + name, seed);
}

TEST_F(EndToEnd, GeneratedFormulasOfEveryClass) {
    // 3-SAT (class 0), 4- and 5-SAT (class 1), 6- and 7-SAT (class 2), mixed
    // lengths 2 to 4 (class 3), near their thresholds but planted.
    for (const char* args : {"uniform 3 150 600", "planted 3 200 850", "parity 60", "planted 4 80 750",
                             "planted 5 80 1600", "planted 6 50 2000", "planted 7 50 3500", "mixed 150 600"})
        for (int g : seeds({1, 2})) {
            std::string formula = generated(std::string(args) + " " + std::to_string(g));
            for (int seed : seeds({1, 2, 3})) expect_solved(formula, seed);
            unlink(formula.c_str());
        }
}

// Uniform 3-SAT of 262,144 clauses and more has no neighbour lists; the
// flip reads the neighbours off the clause records. The checked build,
// which recomputes the state from scratch every so many steps, would take
// a minute to solve it, so there the run stops after some steps.
TEST_F(EndToEnd, LargeUniform3SatWithoutNeighbourLists) {
    const std::string formula = generated("planted 3 62500 262500 7");
#ifdef BRENNIK_CHECKED_BUILD
    const test_support::run_result r = test_support::run_brennik({"--tries=1", "--steps=30000", formula, "1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.lines,
              (std::vector<std::string>{"c this is Brennik", "c limit of 1 try of 30000 steps reached", "s UNKNOWN"}));
#else
    for (int seed : seeds({1, 2})) expect_solved(formula, seed);
#endif
    unlink(formula.c_str());
}

TEST_F(EndToEnd, BenchmarkFormulas) {
    SKIP_WITHOUT_BENCH();
    const std::string bench = test_support::bench_dir();
    // Each solves in well under a tenth of a second with these seeds on the
    // glibc generator; other seeds of the bmc file take minutes.
    const std::string k5 = "sat09-random-medium/5sat/unif-k5-r21.3-v90-c1917-";
    const std::string k7 = "sat09-random-medium/7sat/unif-k7-r89-v60-c5340-";
    struct run {
        std::string file;
        std::vector<int> seeds;
    } runs[] = {
        {"satlib-uf/uf20-91/uf20-01.cnf", {1, 2, 3}},
        {"satlib-uf/uf50-218/uf50-01.cnf", {1, 2, 3}},
        {"satlib-uf/uf100-430/uf100-01.cnf", {1, 2, 3}},
        {"satlib-uf/uf250-1065/uf250-01.cnf", {1, 2, 3}},
        {"satlib-uf-raw/uf250-1065/uf250-01.cnf", {1}},
        {"satlib-flat/flat100-239/flat100-1.cnf", {1, 2, 3}},
        {"satlib-flat/flat200-479/flat200-1.cnf", {1, 2}},
        {"satlib-ais/ais6.cnf", {1, 2, 3}},
        {"satlib-ais/ais8.cnf", {1, 2, 3}},
        {"satlib-ais/ais10.cnf", {1, 2}},
        {"satlib-planning/blocksworld/anomaly.cnf", {1, 2, 3}},
        {"satlib-planning/blocksworld/medium.cnf", {1, 2}},
        {"satlib-planning/logistics/logistics.a.cnf", {1, 2}},
        {k5 + "S852794659-023.cnf", {1, 2, 3}},
        {k5 + "S2139292994-055.cnf", {1, 2}},
        {k7 + "S1206040031-030.cnf", {1, 2}},
        {k7 + "S746386799-050.cnf", {3}},
        // Compressed: the solver decodes them itself, cnfcheck through xz.
        {"satlib-qg/qg1-07.cnf.xz", {1, 2}},
        {"satlib-bmc/bmc-ibm-2.cnf.xz", {1, 5}},
    };
    for (const run& r : runs)
        for (int seed : instrumented ? std::vector<int>{r.seeds[0]} : r.seeds)
            expect_solved(bench + "/" + r.file, seed);
}

TEST_F(EndToEnd, SameFileAndSeedGiveTheSameReport) {
    std::vector<std::string> names = {"3sat-v50.cnf", "7sat-v30.cnf"}; // one per strategy
    if (!instrumented) names.insert(names.end(), {"5sat-v40.cnf", "mixed-v60.cnf"});
    for (const std::string& name : names) {
        std::string formula = examples + "/" + name;
        run_result first = run_search({formula, "12345"});
        run_result second = run_search({formula, "12345"});
        EXPECT_EQ(first.status, 0);
        EXPECT_EQ(without_time(first.lines), without_time(second.lines)) << name;
        EXPECT_EQ(first.lines.size(), second.lines.size()) << name;
        // Another seed takes another path through the search.
        EXPECT_NE(without_time(first.lines), without_time(run_search({formula, "54321"}).lines)) << name;
    }
}

TEST_F(EndToEnd, FirstAssignmentAlreadySatisfies) {
    // Every clause is a tautology, so whatever init draws satisfies it: no
    // try fails and no flip is made, in every class.
    struct tautology_case {
        const char* what;
        const char* text;
        int32_t probtype;
    } cases[] = {
        {"class 0", "p cnf 12 3\n1 -1 2 0\n-5 7 5 0\n12 -12 3 0\n", 0},
        {"class 1", "p cnf 6 2\n1 2 -1 3 0\n4 5 6 -6 0\n", 1},
        {"class 2", "p cnf 9 1\n1 2 3 4 5 6 -7 7 0\n", 2},
        {"class 3", "p cnf 3 2\n2 -2 0\n1 3 -1 0\n", 3},
        {"no clauses", "p cnf 5 0\n", 3},
        {"nothing at all", "p cnf 0 0\n", 0},
        {"no clauses, 20 variables", "p cnf 20 0\n", 3},
    };
    for (const tautology_case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(test_support::load(s, c.text), read_status::ok);
        EXPECT_EQ(f.probtype, c.probtype);
        std::string path = temp_file(c.text);
        for (int seed : seeds({1, 9})) {
            run_result r = run_search({path, std::to_string(seed)});
            EXPECT_EQ(expect_sat_report(r, announced_vars(path)), std::make_pair(0L, 0L));
            EXPECT_EQ(cnfcheck(path, r.out, true), "");
        }
        unlink(path.c_str());
    }
    scratch_file nothing("p cnf 0 0\n");
    run_result empty = run_brennik({nothing.path, "1"});
    ASSERT_EQ(empty.lines.size(), 5u);
    EXPECT_EQ(empty.lines[2], "v 0");
}

TEST_F(EndToEnd, VariablesThatOccurNowhere) {
    // A planted 3-SAT formula over 1..50 announced with 57 variables, and one
    // whose clauses skip every odd variable; the value lines still name all.
    std::string base = generated("planted 3 50 210 4");
    std::ifstream in(base);
    std::stringstream text;
    text << in.rdbuf();
    std::string body = text.str();
    body.replace(body.find("p cnf 50 "), 9, "p cnf 57 ");
    std::string wider = temp_file(body);

    std::string spaced = "p cnf 25 8\n";
    for (int c = 0; c < 8; ++c) {
        int a = 2 * (c % 12 + 1), b = 2 * ((c + 3) % 12 + 1), d = 2 * ((c + 7) % 12 + 1);
        spaced += std::to_string(c % 2 ? -a : a) + " " + std::to_string(c % 3 ? b : -b) + " " + std::to_string(-d) +
                  " 0\n";
    }
    std::string even = temp_file(spaced);
    for (const std::string& formula : {wider, even})
        for (int seed : seeds({1, 2, 3})) expect_solved(formula, seed);
    for (const std::string& f : {base, wider, even}) unlink(f.c_str());
}
