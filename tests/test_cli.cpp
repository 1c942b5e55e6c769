// The command line: the seed argument, the argument count, help and version
// as the single argument, the usage line, and the path "-" for standard
// input (plain or compressed, through a real pipe).
#include <gtest/gtest.h>

#include <lzma.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "driver/usage.hpp"
#include "tests/search_cap.hpp"
#include "tests/support.hpp"

namespace {

using test_support::run_brennik;
using test_support::run_result;

// Runs the solver binary as a child process and compares its exit status, its output lines and its
// standard error with exact expected text. Most tests go through run_brennik. Three helpers fork
// for themselves where a test needs more control: a pipe on standard input, the CPU time of one
// child, or a chosen target for standard output. Each of them sends the child's output to
// temporary files, reaps the child, reads the files back with file_text and then removes them.
// Tests that compare two runs take one as the reference and set aside the time line, since the
// rest must match exactly.
std::string file_text(const std::string& path) {
    std::string data;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened reads as the empty string, so a caller cannot tell it from an
    // empty file.
    if (f == nullptr) return data;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.append(buf, n);
    std::fclose(f);
    return data;
}

// Runs the binary with input written into a pipe on its standard input
// (closed_stdin: no standard input at all).
run_result run_piped(const std::vector<std::string>& args, const std::string& input, bool closed_stdin = false) {
    // Output goes to files and not to pipes: the parent writes all the input before it reads
    // anything, and a child blocked on a full output pipe would then stop both.
    std::string out_path = test_support::temp_file("", ".out"), err_path = test_support::temp_file("", ".err");
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        // Neither open passes O_CREAT, so both files must exist already when the child starts.
        int out = open(out_path.c_str(), O_WRONLY | O_TRUNC);
        int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
        dup2(out, 1);
        dup2(err, 2);
        // The child must drop its own copy of the write end. While any copy stays open, reading
        // standard input to its end would never finish.
        close(fds[1]);
        if (closed_stdin)
            close(0);
        else
            dup2(fds[0], 0);
        close(fds[0]);
        // This call must not return: a child that came back would run on into the parent's code
        // below.
        test_support::exec_brennik(args);
    }
    // With the read end open here too, a child that stops reading would leave the write below
    // blocked on a full pipe. Once the child holds the only read end, its closing makes write fail
    // and the loop ends.
    close(fds[0]);
    // The solver may stop reading early (an error); its end of the pipe
    // then closes, and that must not end the test.
    auto old = std::signal(SIGPIPE, SIG_IGN);
    // A pipe may take only part of the data per write, so done advances by what was accepted.
    // Empty input skips the loop, and the child sees an immediate end of file.
    for (size_t done = 0; done < input.size();) {
        ssize_t n = write(fds[1], input.data() + done, input.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    // Closing comes before waitpid: the child reads until end of file, and waiting first would
    // leave each process waiting for the other.
    close(fds[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::signal(SIGPIPE, old);
    run_result r;
    // A child ended by a signal is reported as 128 plus the signal number, as shells do: SIGABRT,
    // 6, gives 134. A crash therefore cannot pass for status 0.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = file_text(out_path);
    r.err = file_text(err_path);
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    std::istringstream lines(r.out);
    // getline drops the newline, and a final newline adds no empty last line, so the tests can
    // compare exact line counts.
    for (std::string line; std::getline(lines, line);) r.lines.push_back(line);
    return r;
}

std::string xz_of(const std::string& text) {
    // The buffer starts at liblzma's upper bound for one stream and is cut to the written size
    // afterwards. The exact length matters: a truncation test cuts bytes from the end of the
    // result.
    std::string out(lzma_stream_buffer_bound(text.size()), '\0');
    size_t size = 0;
    lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                            reinterpret_cast<uint8_t*>(out.data()), &size, out.size());
    out.resize(size);
    return out;
}

// cnfcheck's verdict on a report; "" when it accepts it.
std::string cnfcheck(const std::string& formula_path, const std::string& report) {
    std::string report_path = test_support::temp_file(report, ".out");
    std::string command = std::string(BRENNIK_CNFCHECK) + " '" + formula_path + "' '" + report_path + "'";
    FILE* p = popen(command.c_str(), "r");
    std::string verdict;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) verdict.append(buf, n);
    // pclose waits for the checker and returns its wait status, which is 0 only for a normal exit
    // with code 0.
    int status = pclose(p);
    std::remove(report_path.c_str());
    // What the checker prints on success is dropped, so a caller needs only to compare with the
    // empty string, and on a mismatch the test output shows the checker's own words.
    return status == 0 ? "" : verdict;
}

using test_support::scratch_file;

// The value lines of a formula without clauses: the first assignment is
// the first draws after seeding, one per variable, odd meaning true.
std::vector<std::string> first_assignment_lines(unsigned seed, int vars) {
    // In glibc, rand and random share one generator state, so srandom also seeds the rand calls
    // below. The expected values hold only if the binary draws from the same C library generator.
    srandom(seed);
    std::vector<std::string> lines;
    std::string line = "v ";
    for (int i = 1; i <= vars; ++i) {
        // Exactly one draw per variable, in ascending order; an extra or skipped draw would shift
        // every later sign.
        if (rand() % 2 == 0) line += '-';
        line += std::to_string(i);
        // A line holds ten literals. For 25 variables the lines end after 10 and 20, and the third
        // holds 21 to 25 and the closing 0.
        if (i % 10 == 0) {
            lines.push_back(line);
            line = "v ";
        } else {
            line += ' ';
        }
    }
    // An unfinished line already ends in a space, so this gives "25 0". When vars is a multiple of
    // ten, the last line is just "v 0".
    lines.push_back(line + "0");
    return lines;
}

// The report without its time line, which varies between runs.
std::vector<std::string> without_time(std::vector<std::string> lines) {
    // rfind with position 0 can match only at the start of the line, so it serves as a prefix test
    // that does not scan the rest.
    std::erase_if(lines, [](const std::string& l) { return l.rfind("c solveTime = ", 0) == 0; });
    return lines;
}

TEST(CommandLine, SeedIsTheLeadingDecimalInteger) {
    // Without clauses any assignment is a model, so the solver prints its first draws unchanged
    // and the v lines reveal which seed it took from the argument.
    scratch_file file("p cnf 25 0\n");
    // Leading blanks and a plus sign are accepted, and reading stops at the first character that
    // is not a digit, so "0x1f" gives 0 and "12abc" gives 12. The last two rows are the ends of
    // the 32-bit range; the minimum is written as a subtraction so that it stays within int.
    struct {
        std::string arg;
        int32_t seed;
    } cases[] = {{"12", 12},
                 {"12abc", 12},
                 {" 12", 12},
                 {"+12", 12},
                 {"0x1f", 0},
                 {"-5", -5},
                 {"2147483647", 2147483647},
                 {"-2147483648", -2147483647 - 1}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.arg);
        test_support::run_result r = test_support::run_brennik({file.path, t.arg});
        EXPECT_EQ(r.status, 0);
        std::vector<std::string> expected = {"c this is Brennik", "s SATISFIABLE"};
        // srandom takes an unsigned value, so a negative seed wraps: -5 becomes 4294967291.
        for (const std::string& v : first_assignment_lines(static_cast<unsigned>(t.seed), 25)) expected.push_back(v);
        expected.push_back("c solveSteps = 0 tries + 0 steps (each try has 2,000,000,000 steps).");
        // The one extra line is the time line, checked apart by its prefix. This must be an
        // ASSERT, because the range below ends one before end() and needs at least one line.
        ASSERT_EQ(r.lines.size(), expected.size() + 1);
        EXPECT_EQ(std::vector<std::string>(r.lines.begin(), r.lines.end() - 1), expected);
        EXPECT_EQ(r.lines.back().rfind("c solveTime = ", 0), 0u);
    }
}

TEST(CommandLine, BadSeedIsRefused) {
    scratch_file file("p cnf 3 1\n1 2 3 0\n");
    // The refused values sit just past both ends of the range, far past it, or hold no digit where
    // one must follow: "+ 1" has a blank after its sign.
    for (const std::string arg : {"abc", "99999999999", "2147483648", "-2147483649", "", "-", "+ 1"}) {
        SCOPED_TRACE(arg);
        test_support::run_result r = test_support::run_brennik({file.path, arg});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.lines,
                  (std::vector<std::string>{"c this is Brennik", "error: seed '" + arg +
                                                                     "' is not a decimal integer in the 32-bit "
                                                                     "signed range"}));
    }
}

TEST(CommandLine, WrongArgumentCountPrintsUsage) {
    scratch_file file("p cnf 3 1\n1 2 3 0\n");
    // Counts of zero, one and three, on either side of the two that make a run. The lone path
    // names a real file, so only the count can be at fault.
    const std::vector<std::vector<std::string>> argument_lists = {{}, {file.path}, {file.path, "1", "2"}};
    for (const auto& args : argument_lists) {
        SCOPED_TRACE(args.size());
        test_support::run_result r = test_support::run_brennik(args);
        EXPECT_EQ(r.status, 255);
        ASSERT_EQ(r.lines.size(), 2u);
        EXPECT_EQ(r.lines[0], "c this is Brennik");
        EXPECT_EQ(r.lines[1].rfind("usage: brennik ", 0), 0u) << r.lines[1];
    }
}

TEST(CommandLine, HelpPrintsUsageOutputAndExitStatusesWithStatus0) {
    for (const char* flag : {"-h", "--help"}) {
        SCOPED_TRACE(flag);
        run_result r = run_brennik({flag});
        EXPECT_EQ(r.status, 0);
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines[0], "usage: brennik [option]... <formula.cnf | -> <seed>"); // no banner: this is no run
        EXPECT_NE(r.out.find("standard input"), std::string::npos);
        EXPECT_NE(r.out.find("s SATISFIABLE"), std::string::npos);
        EXPECT_NE(r.out.find("s UNKNOWN"), std::string::npos);
        EXPECT_NE(r.out.find("exit status"), std::string::npos);
        EXPECT_NE(r.out.find("255"), std::string::npos);
        EXPECT_EQ(r.err, "");
        // For "-h" this shows that both spellings print the same text; for "--help" it shows that
        // a second run repeats the first.
        EXPECT_EQ(r.out, run_brennik({"--help"}).out);
    }
}

TEST(CommandLine, VersionNamesVersionRevisionCompilerAndBuildType) {
    run_result r = run_brennik({"--version"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 4u) << r.out;
    EXPECT_TRUE(std::regex_match(r.lines[0], std::regex(R"(brennik \d+\.\d+\.\d+)"))) << r.lines[0];
    // The revision is 7 to 40 lower-case hexadecimal digits, or the word unknown. regex_match must
    // cover the whole line, so trailing text fails too.
    EXPECT_TRUE(std::regex_match(r.lines[1], std::regex(R"(revision ([0-9a-f]{7,40}|unknown))"))) << r.lines[1];
    EXPECT_TRUE(std::regex_match(r.lines[2], std::regex(R"(compiler \S+ \S+)"))) << r.lines[2];
    EXPECT_TRUE(std::regex_match(r.lines[3], std::regex(R"(build \S.*)"))) << r.lines[3];
    EXPECT_EQ(r.err, "");
}

// The flags mean something only alone; with two arguments they are a path
// or a seed like any other, and every other count prints the usage line.
TEST(CommandLine, FlagsCountOnlyAsTheSingleArgument) {
    std::string formula = test_support::temp_file("p cnf 1 1\n1 0\n");
    struct call {
        std::vector<std::string> args;
        std::string second_line;
    };
    // With exactly two arguments even an option name such as -q is taken as the path. A single
    // argument is a flag only in its exact spelling, so "--Help" gets the usage line, as does "-"
    // without a seed.
    const std::vector<call> calls = {
        {{"--help", "1"}, "Invalid filename: --help"},
        {{"--version", "1"}, "Invalid filename: --version"},
        {{"-h", "1"}, "Invalid filename: -h"},
        {{formula, "--version"}, "error: seed '--version' is not a decimal integer in the 32-bit signed range"},
        {{"-q", "1"}, "Invalid filename: -q"},
        {{"-"}, usage_line},
        {{"--Help"}, usage_line},
    };
    for (const call& c : calls) {
        SCOPED_TRACE(c.args[0] + " ... (" + std::to_string(c.args.size()) + " arguments)");
        run_result r = run_brennik(c.args);
        EXPECT_EQ(r.status, 255);
        ASSERT_EQ(r.lines.size(), 2u) << r.out;
        EXPECT_EQ(r.lines[0], "c this is Brennik");
        EXPECT_EQ(r.lines[1], c.second_line);
    }
    std::remove(formula.c_str());
}

TEST(CommandLine, UsageLineIsOneLineThatMentionsStandardInput) {
    const std::string line = usage_line;
    EXPECT_EQ(line.rfind("usage: brennik ", 0), 0u);
    // Other tests compare usage_line with a single element of the output lines; a newline inside
    // it would split it in two and break them.
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_NE(line.find("- reads the formula from standard input"), std::string::npos);
}

// A formula piped in, plain or compressed, gives the very run that the same
// file by name gives: the same lines, the time line apart, and a model that
// the independent checker accepts.
TEST(StandardInput, PipedFormulaRunsLikeTheFile) {
    std::string path = test_support::temp_file("");
    {
        std::string command = std::string(BRENNIK_GEN) + " planted 3 300 1200 11 > '" + path + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    const std::string text = file_text(path);
    run_result by_name = test_support::run_search({path, "5"});
    ASSERT_EQ(by_name.status, 0);
    ASSERT_GE(by_name.lines.size(), 2u);
    ASSERT_EQ(by_name.lines[1], "s SATISFIABLE");
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "xz" : "plain");
        run_result piped = run_piped({"-", "5"}, compressed ? xz_of(text) : text);
        EXPECT_EQ(piped.status, 0);
        EXPECT_EQ(without_time(piped.lines), without_time(by_name.lines));
        EXPECT_EQ(cnfcheck(path, piped.out), "");
        EXPECT_EQ(piped.err, "");
    }
    std::remove(path.c_str());
}

TEST(StandardInput, ErrorsNameTheDash) {
    struct piped_case {
        const char* what;
        std::string input;
        std::string second_line;
    };
    const std::string two = "p cnf 2 2\n1 2 0\n-1 -2 0\n";
    const std::string packed = xz_of(two);
    // The error names the input as "-" where a path would stand. An xz stream ends in a 12-byte
    // footer, so cutting 8 bytes leaves all clause data in place and only the end of the stream
    // missing; that must still be an error.
    const std::vector<piped_case> cases = {
        {"empty input", "", "error: -: no problem line (p cnf VARIABLES CLAUSES)"},
        {"a clause missing", "p cnf 2 2\n1 2 0\n", "error: -:2: file ends after 1 of 2 announced clauses"},
        {"truncated xz", packed.substr(0, packed.size() - 8), "error: -: read failed: xz data is truncated"},
    };
    for (const piped_case& c : cases) {
        SCOPED_TRACE(c.what);
        run_result r = run_piped({"-", "1"}, c.input);
        EXPECT_EQ(r.status, 255);
        ASSERT_EQ(r.lines.size(), 2u) << r.out;
        EXPECT_EQ(r.lines[0], "c this is Brennik");
        EXPECT_EQ(r.lines[1], c.second_line);
    }
}

TEST(StandardInput, NoStandardInputIsAnInvalidFilename) {
    // A closed descriptor differs from an empty pipe: the empty pipe is read and lacks a problem
    // line, while this one is refused like a file that cannot be opened.
    run_result r = run_piped({"-", "1"}, "", true);
    EXPECT_EQ(r.status, 255);
    ASSERT_EQ(r.lines.size(), 2u) << r.out;
    EXPECT_EQ(r.lines[1], "Invalid filename: -");
}

// Only the bare "-" is standard input; a path ending in a file named "-" is
// that file.
TEST(StandardInput, APathToAFileNamedDashIsThatFile) {
    std::string pattern = test_support::temp_dir() + "/brennik-dash-XXXXXX";
    // mkdtemp replaces the six X characters in pattern itself, so dir and file may be built only
    // after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string dir = pattern, file = dir + "/-";
    {
        FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("p cnf 1 1\n-1 0\n", f);
        std::fclose(f);
    }
    // The pipe carries the opposite formula: the file forces variable 1 false, the pipe would
    // force it true. The sign in the v line tells which one was read.
    run_result r = run_piped({file, "1"}, "p cnf 1 1\n1 0\n");
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.lines.size(), 3u);
    EXPECT_EQ(r.lines[2], "v -1 0");
    // rmdir removes only an empty directory, so the file has to go first.
    std::remove(file.c_str());
    rmdir(dir.c_str());
}

} // namespace

// ---------------------------------------------------------------------------
// Options before FILE SEED.

namespace {

// Every clause over four variables: no model, no empty clause, so the
// search runs until a limit ends it.
std::string no_model() {
    std::string text = "p cnf 4 16\n";
    for (int bits = 0; bits < 16; ++bits) {
        // Bit v-1 of bits decides the sign of variable v: bits 5, binary 0101, gives "-1 2 -3 4
        // 0". Every sign pattern occurs once, so any assignment makes exactly one of the 16
        // clauses false.
        for (int v = 1; v <= 4; ++v) text += std::to_string(bits >> (v - 1) & 1 ? -v : v) + " ";
        text += "0\n";
    }
    return text;
}

// With keep true the result holds the lines that start with prefix, with keep false the others;
// the order stays as it was.
std::vector<std::string> with_prefix(const std::vector<std::string>& lines, const char* prefix, bool keep) {
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if ((l.rfind(prefix, 0) == 0) == keep) out.push_back(l);
    return out;
}

} // namespace

TEST(Options, MalformedOptionsAreOneLineOnStandardErrorBeforeTheBanner) {
    // The file need not exist: each case must fail in the options, before the formula matters.
    const std::string f = "f.cnf";
    struct bad {
        std::vector<std::string> args;
        std::string line;
    };
    // Each case has at least three arguments, since with two they would be read as path and seed.
    // Short flags do not combine, so "-nq" is unknown, whereas -t may carry its value directly:
    // "-t5s" is refused for the value "5s". The message repeats the option as it was spelled, -t
    // or --time.
    const std::vector<bad> cases = {
        {{"-x", f, "1"}, "brennik: unknown option -x (see brennik --help)"},
        {{"--colour", f, "1"}, "brennik: unknown option --colour (see brennik --help)"},
        {{"-nq", f, "1"}, "brennik: unknown option -nq (see brennik --help)"},
        {{"--quiet=yes", f, "1"}, "brennik: option --quiet takes no value"},
        {{"-n", "-q", "-t"}, "brennik: option -t needs a value"},
        {{"-t", "0", f, "1"}, "brennik: option -t: '0' is not a positive number of seconds"},
        {{"--time=-1", f, "1"}, "brennik: option --time: '-1' is not a positive number of seconds"},
        {{"--time", "1e3", f, "1"}, "brennik: option --time: '1e3' is not a positive number of seconds"},
        {{"-t5s", f, "1"}, "brennik: option -t: '5s' is not a positive number of seconds"},
        {{"--tries=0", f, "1"}, "brennik: option --tries: '0' is not a whole number from 1 to 2147483647"},
        {{"--steps=2147483648", f, "1"},
         "brennik: option --steps: '2147483648' is not a whole number from 0 to 2147483647"},
        {{"--steps", "-5", f, "1"}, "brennik: option --steps: '-5' is not a whole number from 0 to 2147483647"},
    };
    for (const bad& c : cases) {
        SCOPED_TRACE(c.args[0]);
        run_result r = run_brennik(c.args);
        EXPECT_EQ(r.status, 255);
        // Not even the banner is printed, unlike for a bad seed or path, where the error follows
        // the banner on standard output.
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.line + "\n");
    }
}

// Options change what is printed and when the run ends, never a draw: the
// model and the step count are those of the two-argument run.
TEST(Options, OutputFollowsTheOptionsAndTheRunStaysTheSame) {
    scratch_file file(file_text(std::string(BRENNIK_EXAMPLES_DIR) + "/5sat-v40.cnf"));
    // First under the cap: a search that never ends fails here, and the
    // run without options below is known to end.
    run_result r = test_support::run_search({"--tries=5", "--exit-codes", file.path, "3"});
    ASSERT_EQ(r.status, 10) << r.out;
    const run_result plain = run_brennik({file.path, "3"});
    ASSERT_EQ(plain.status, 0);
    const std::vector<std::string> values = with_prefix(plain.lines, "v ", true);
    const std::vector<std::string> comments = without_time(with_prefix(plain.lines, "c ", true));
    ASSERT_EQ(comments.size(), 2u);
    EXPECT_EQ(without_time(r.lines), without_time(plain.lines));

    r = run_brennik({"-q", file.path, "3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines[0], "s SATISFIABLE");
    EXPECT_EQ(with_prefix(r.lines, "c ", true), std::vector<std::string>{});
    EXPECT_EQ(with_prefix(r.lines, "v ", true), values);

    r = run_brennik({"--no-witness", "-v", file.path, "3"});
    EXPECT_EQ(with_prefix(r.lines, "v ", true), std::vector<std::string>{});
    EXPECT_EQ(r.lines[2], comments[1]); // the step line
    std::vector<std::string> names;
    for (const std::string& l : with_prefix(r.lines, "c ", true)) names.push_back(l.substr(0, l.find(" = ")));
    EXPECT_EQ(names,
              (std::vector<std::string>{"c this is Brennik", "c solveSteps", "c solveTime", "c readTime",
                                        "c searchTime", "c tries", "c flips", "c flipsPerSecond", "c peakMemoryMiB"}));
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "c tries = 1"), r.lines.end());

    // A step limit that the solving try stays under names itself.
    r = run_brennik({"--steps", "1000000", "-n", file.path, "3"});
    const std::string step_line = comments[1];
    EXPECT_EQ(r.lines[2], step_line.substr(0, step_line.find("(each")) + "(each try has 1,000,000 steps).");

    // "--" ends the options; "-" after it is still standard input.
    r = run_brennik({"-q", "--", file.path, "3"});
    EXPECT_EQ(with_prefix(r.lines, "v ", true), values);
}

TEST(Options, LimitsEndTheSearchWithUnknown) {
    scratch_file file(no_model());
    // Tries and steps: the last try's steps, then s UNKNOWN.
    // Tries and steps: a c line says that they ran out, then s UNKNOWN.
    const struct {
        std::vector<std::string> options;
        // The middle case checks the singular forms "1 try" and "1 step"; the last shows that zero
        // steps per try is a valid limit.
        std::string line;
    } count_limits[] = {
        {{"--tries=3", "--steps=1000"}, "c limit of 3 tries of 1000 steps reached"},
        {{"--tries=1", "--steps=1"}, "c limit of 1 try of 1 step reached"},
        {{"--steps=0", "--tries=2"}, "c limit of 2 tries of 0 steps reached"},
    };
    for (const auto& c : count_limits) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--exit-codes", file.path, "1"});
        run_result r = run_brennik(args);
        // An unknown result has status 0 even with --exit-codes, which changes the status only for
        // a definite answer: 10 and 20 in the other tests.
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.lines, (std::vector<std::string>{"c this is Brennik", c.line, "s UNKNOWN"}));
    }
    run_result r = run_brennik({"--tries=3", "--steps=1000", "-q", file.path, "1"});
    EXPECT_EQ(r.lines, std::vector<std::string>{"s UNKNOWN"});
    r = run_brennik({"--tries=3", "--steps=1000", "-v", file.path, "1"});
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "c tries = 3"), r.lines.end()) << r.out;
    // Each step flips once, so 3 tries of 1000 steps make 3000 flips.
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "c flips = 3000"), r.lines.end()) << r.out;

    // CPU time: the c line says how far the search got.
    r = run_brennik({"-t", "0.3", "-v", file.path, "1"});
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.lines.size(), 3u) << r.out;
    // The count of tries here is of completed ones, so a search stopped within its first try
    // reports 0. The steps must start with a nonzero digit, which proves that the search had
    // begun.
    EXPECT_TRUE(
        std::regex_match(r.lines[1], std::regex(R"(c time limit of 0\.3 s reached after 0 tries \+ [1-9]\d* steps)")))
        << r.lines[1];
    EXPECT_EQ(r.lines[2], "s UNKNOWN");
    EXPECT_EQ(with_prefix(r.lines, "c limit of ", true), std::vector<std::string>{}); // no count limit given
    const std::vector<std::string> search = with_prefix(r.lines, "c searchTime = ", true);
    ASSERT_EQ(search.size(), 1u);
    // The prefix "c searchTime = " is 15 characters long, so the number starts at index 15.
    const double seconds = std::stod(search[0].substr(15));
    // The limit covers the whole run, so the search gets slightly less than 0.3 s; the bounds
    // leave room for that and for a late stop.
    EXPECT_GE(seconds, 0.25); // the read time is not search time
    EXPECT_LT(seconds, 2.0);
    r = run_brennik({"-t", "0.2", "-q", file.path, "1"});
    EXPECT_EQ(r.lines, std::vector<std::string>{"s UNKNOWN"});
}

// Progress counts tries from 1, as the statistics do.
TEST(Options, ProgressAndStatisticsCountTriesAlike) {
    scratch_file file(no_model());
    const run_result r = run_brennik({"-t", "1.3", "-v", file.path, "1"});
    const std::vector<std::string> progress = with_prefix(r.lines, "c progress: ", true);
    ASSERT_FALSE(progress.empty()) << r.out;
    // Any assignment leaves exactly one clause of this formula false, so both the current count
    // and the fewest are 1 whatever the search does. Only steps and speed are left open.
    EXPECT_TRUE(std::regex_match(progress[0], std::regex(R"(c progress: try 1, [1-9]\d* steps, \d+ flips per second, )"
                                                         R"(1 unsatisfied, fewest 1 in this try)")))
        << progress[0];
    EXPECT_NE(std::find(r.lines.begin(), r.lines.end(), "c tries = 1"), r.lines.end()) << r.out;
}

namespace {

// Runs the binary with its output in a file; the run's lines and the CPU
// time it used (user and system, from its own reaping).
run_result run_timed(const std::vector<std::string>& args, double& cpu) {
    const std::string out_path = test_support::temp_file("", ".out");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_TRUNC);
        // Only standard output is redirected; messages on standard error still reach the test's
        // own output.
        dup2(out, 1);
        close(out);
        test_support::exec_brennik(args);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, whereas RUSAGE_CHILDREN would add up every child
    // reaped so far and mix the two runs being compared.
    wait4(pid, &status, 0, &usage);
    // Whole seconds and microseconds of user and system time are summed apart: 1 s and 250000 µs
    // user with 0 s and 50000 µs system give 1.3.
    cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    run_result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = file_text(out_path);
    std::remove(out_path.c_str());
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) r.lines.push_back(line);
    return r;
}

} // namespace

// A limit that passes while a large formula is still being read or built
// ends the run there, as it ends a search.
TEST(Options, TimeLimitHoldsWhileTheFormulaIsRead) {
    // Instrumented, a smaller formula takes as long.
#ifdef BRENNIK_SANITIZED_BUILD
    const char* formula = " uniform 3 100000 420000 1";
#else
    // The formula must be large enough that reading it costs far more CPU time than the 0.02 s
    // limit used below.
    const char* formula = " uniform 3 500000 2100000 1";
#endif
    const std::string path = test_support::temp_file("");
    ASSERT_EQ(std::system((std::string(BRENNIK_GEN) + formula + " > '" + path + "'").c_str()), 0);
    double read_cpu = 0, limited_cpu = 0;
    // One try of one step makes the search negligible, so read_cpu measures reading and building.
    const run_result whole = run_timed({"-n", "--tries=1", "--steps=1", path, "1"}, read_cpu);
    const run_result limited = run_timed({"-t", "0.02", "-v", path, "1"}, limited_cpu);
    // Removed before the first assertion on the runs, since a failing ASSERT returns at once and
    // would leave the large file behind.
    std::remove(path.c_str());
    ASSERT_EQ(whole.status, 0) << whole.out;
    EXPECT_EQ(limited.status, 0);
    ASSERT_GE(limited.lines.size(), 3u) << limited.out;
    EXPECT_EQ(limited.lines[1], "c time limit of 0.02 s reached after 0 tries + 0 steps");
    EXPECT_EQ(limited.lines[2], "s UNKNOWN");
    // No try had started when the limit passed, so the count is 0, not the 1 that a search cut
    // short in its first try reports.
    EXPECT_NE(std::find(limited.lines.begin(), limited.lines.end(), "c tries = 0"), limited.lines.end());
    // Not a timing: the whole reading takes many times the limit.
    EXPECT_LT(limited_cpu, read_cpu / 2) << "a run of the whole reading took " << read_cpu << " s";
}

TEST(Options, ExitCodesAndHelpAmongOptions) {
    // The second clause is empty, so the formula has no model and the answer is definite without a
    // search: status 20.
    scratch_file empty_clause("p cnf 2 2\n1 2 0\n0\n");
    run_result r = run_brennik({"--exit-codes", "-q", empty_clause.path, "1"});
    EXPECT_EQ(r.status, 20);
    EXPECT_EQ(r.lines, std::vector<std::string>{"s UNSATISFIABLE"});
    // Help wins wherever it stands among the options, and the other arguments are not acted on:
    // neither "f.cnf" nor "x" has to exist.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help", "--help", "--help"}, {"-q", "-h", "f.cnf", "1"}, {"-t", "5", "--help", "x", "y"}}) {
        r = run_brennik(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, run_brennik({"--help"}).out);
    }
    r = run_brennik({"-v", "--version", "f.cnf", "1"});
    EXPECT_EQ(r.out, run_brennik({"--version"}).out);
    // Options, then not two arguments: the usage line.
    r = run_brennik({"-n", "-v", "f.cnf"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"c this is Brennik", usage_line}));
}

// What the reading lets pass is said on standard error; --strict refuses it.
TEST(Options, StrictRefusesWhatTheReadingLetsPassAndOtherwiseItIsSaid) {
    struct file_case {
        const char* what;
        std::string text;
        std::string warning; // "" for none; FILE stands for the path
        std::string strict;  // the reader's error under --strict, "" when accepted
    };
    // Rows with an empty warning must pass silently in both modes, among them the SATLIB trailer,
    // whose 0 after the percent sign does not count as a further clause. The other rows are read
    // with a warning by default and refused under --strict, each naming the line concerned.
    const std::vector<file_case> cases = {
        {"clause past the count", "p cnf 2 2\n1 0\n2 0\n-1 0\n",
         "brennik: warning: FILE:4: the file goes on after the 2 announced clauses; the rest is not part of the "
         "formula",
         "error: FILE:4: clause past the 2 announced clauses"},
        {"literal behind the last clause", "p cnf 2 1\n1 0 2\n",
         "brennik: warning: FILE:2: the file goes on after the 1 announced clause; the rest is not part of the "
         "formula",
         "error: FILE:2: clause past the 1 announced clause"},
        {"no counts", "p cnf\n",
         "brennik: warning: FILE:1: problem line is not 'p cnf VARIABLES CLAUSES'; read as 0 variables and 0 clauses",
         "error: FILE:1: problem line is not 'p cnf VARIABLES CLAUSES'"},
        {"other format", "p wcnf 2 1\n1 2 0\n",
         "brennik: warning: FILE:1: problem line is not 'p cnf VARIABLES CLAUSES'; read as 2 variables and 1 clause",
         "error: FILE:1: problem line is not 'p cnf VARIABLES CLAUSES'"},
        {"more on the problem line", "p cnf 2 1 9\n1 2 0\n",
         "brennik: warning: FILE:1: problem line is not 'p cnf VARIABLES CLAUSES'; read as 2 variables and 1 clause",
         "error: FILE:1: problem line is not 'p cnf VARIABLES CLAUSES'"},
        {"SATLIB trailer", "p cnf 2 1\n1 2 0\n%\n0\n\n", "", ""},
        {"comments and blanks after the clauses", "p cnf 2 1\n1 2 0\nc done\n\n  \n", "", ""},
        {"blanks in the problem line", "p  cnf\t2   1  \n1 2 0\n", "", ""},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch_file file(c.text);
        // Puts the scratch file's path in place of the first FILE; the path is known only once the
        // file exists. Lower-case "file" in the messages does not match.
        auto named = [&](std::string line) {
            const size_t at = line.find("FILE");
            if (at != std::string::npos) line.replace(at, 4, file.path);
            return line;
        };
        run_result r = run_brennik({file.path, "1"});
        EXPECT_EQ(r.err, c.warning.empty() ? "" : named(c.warning) + "\n");
        r = run_brennik({"--strict", file.path, "1"});
        if (c.strict.empty()) {
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.lines[1], "s SATISFIABLE");
        } else {
            EXPECT_EQ(r.status, 255);
            EXPECT_EQ(r.lines, (std::vector<std::string>{"c this is Brennik", named(c.strict)}));
        }
        // Under --strict the refusal is an error line on standard output, so standard error stays
        // empty whether the file is accepted or not.
        EXPECT_EQ(r.err, "");
    }
}

// ---------------------------------------------------------------------------
// Output that cannot be written, and names that would break a line.

namespace {

// Runs the binary with standard output on target ("" for closed) and
// returns its status and what it wrote on standard error.
std::pair<int, std::string> run_with_stdout(const std::vector<std::string>& args, const std::string& target) {
    std::string err_path = test_support::temp_file("", ".err");
    pid_t pid = fork();
    if (pid == 0) {
        int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
        dup2(err, 2);
        close(err);
        // open returns the lowest free descriptor, so closing 1 first puts the target there,
        // provided 0 is open. With an empty target, 1 simply stays closed.
        close(1);
        // _exit ends the forked child without flushing stdio buffers or running exit handlers
        // copied from the test process. Status 126 sets a failed setup apart from the 255 that the
        // tests expect.
        if (!target.empty() && open(target.c_str(), O_WRONLY) != 1) _exit(126);
        test_support::exec_brennik(args);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::string err = file_text(err_path);
    std::remove(err_path.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), err};
}

} // namespace

TEST(Output, AnAnswerThatCannotBeWrittenIsAFailure) {
    const std::string formula = std::string(BRENNIK_EXAMPLES_DIR) + "/3sat-v50.cnf";
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{formula, "1"}, {"--help"}, {"--version"}, {"-q", "-n", formula, "1"}}) {
        SCOPED_TRACE(args[0]);
        // Every write to /dev/full fails with ENOSPC, and writing to a closed descriptor fails
        // with EBADF, so the two targets give two different reasons in the message.
        EXPECT_EQ(run_with_stdout(args, "/dev/full"),
                  std::make_pair(255, std::string("brennik: cannot write standard output: No space left on device\n")));
        EXPECT_EQ(run_with_stdout(args, ""),
                  std::make_pair(255, std::string("brennik: cannot write standard output: Bad file descriptor\n")));
    }
}

TEST(Output, EchoedNamesKeepEveryMessageOnOneLine) {
    scratch_file formula("p cnf 1 1\n2 0\n");
    const std::string dir = formula.path.substr(0, formula.path.rfind('/') + 1);
    // The hexadecimal escape ends at the dot, which is no hexadecimal digit, so the name holds
    // exactly one byte of value 1.
    const std::string odd = dir + "brennik-odd\tname\x01.cnf";
    {
        std::ofstream out(odd);
        out << "p cnf 1 1\n2 0\n";
    }
    struct call {
        std::vector<std::string> args;
        std::string line;
    };
    // Control characters are printed as escapes. Printed raw, the newline in the first name would
    // produce a separate line reading "s SATISFIABLE", which a program reading the output would
    // take for an answer.
    const std::vector<call> calls = {
        {{"x\ns SATISFIABLE", "1"}, "Invalid filename: x\\ns SATISFIABLE"},
        {{formula.path, "\r\n"}, "error: seed '\\r\\n' is not a decimal integer in the 32-bit signed range"},
        {{odd, "1"}, "error: " + dir + "brennik-odd\\tname\\x01.cnf:2: variable 2 out of range 1 to 1"},
        // Without control characters a name prints as it is.
        {{formula.path, "1"}, "error: " + formula.path + ":2: variable 2 out of range 1 to 1"},
    };
    for (const call& c : calls) {
        SCOPED_TRACE(c.line);
        run_result r = run_brennik(c.args);
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.lines, (std::vector<std::string>{"c this is Brennik", c.line}));
    }
    std::remove(odd.c_str());
}
