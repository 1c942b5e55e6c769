// brennik --threads=N: the seeds raced in threads over one formula. The
// winner's report is its own two-argument run, behind one line naming the
// seed; every model is checked by cnfcheck, which shares no code with the
// solver.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/search_cap.hpp"
#include "tests/support.hpp"

namespace {

using test_support::cnfcheck;

using test_support::run_brennik;
using test_support::run_result;

// Every clause over three variables: no seed ever finds a model.
const std::string all_of_three =
    "p cnf 3 8\n1 2 3 0\n1 2 -3 0\n1 -2 3 0\n1 -2 -3 0\n-1 2 3 0\n-1 2 -3 0\n-1 -2 3 0\n-1 -2 -3 0\n";

std::string example(const std::string& name) { return std::string(BRENNIK_EXAMPLES_DIR) + "/" + name; }

std::vector<std::string> without_time(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (line.rfind("c solveTime = ", 0) != 0) kept.push_back(line);
    return kept;
}

// The winner's seed from the race's line, -1 without one.
long winner_of(const run_result& r) {
    for (const std::string& line : r.lines) {
        long seed = 0;
        if (std::sscanf(line.c_str(), "c seed %ld won the race of", &seed) == 1) return seed;
    }
    return -1;
}

// The flips after which a run found its model (-v), -1 without one.
long flips_to_model(const run_result& r) {
    long flips = -1;
    bool satisfied = false;
    for (const std::string& line : r.lines) {
        satisfied = satisfied || line == "s SATISFIABLE";
        std::sscanf(line.c_str(), "c flips = %ld", &flips);
    }
    return satisfied ? flips : -1;
}

// The race names the seed that found a model in the fewest flips (ties to
// the lower seed) and reports its own two-argument run, the same on one CPU
// as on all of them.
void expect_winners_own_run(const std::string& formula, int first_seed, int threads,
                            const std::vector<std::string>& options = {}) {
    SCOPED_TRACE(formula + " --threads=" + std::to_string(threads) + " seed " + std::to_string(first_seed));
    long fewest = -1, expected_winner = -1;
    for (int seed = first_seed; seed < first_seed + threads; ++seed) {
        std::vector<std::string> own = options;
        own.insert(own.end(), {"-v", formula, std::to_string(seed)});
        const long flips = flips_to_model(test_support::run_search(own));
        if (flips >= 0 && (fewest < 0 || flips < fewest)) fewest = flips, expected_winner = seed;
    }
    std::vector<std::string> args = options;
    args.insert(args.end(), {"--threads=" + std::to_string(threads), formula, std::to_string(first_seed)});
    const run_result race = test_support::run_search(args);
    ASSERT_EQ(race.status, 0) << race.out << race.err;
    const long winner = winner_of(race);
    ASSERT_GE(winner, first_seed) << race.out;
    ASSERT_LT(winner, first_seed + threads);
    EXPECT_EQ(winner, expected_winner) << "the fewest flips: " << fewest;
    if (race.out.find("\nv ") != std::string::npos) {
        EXPECT_EQ(cnfcheck(formula, race.out), "");
    }
    EXPECT_EQ(without_time(test_support::run_search(args, 1).lines), without_time(race.lines)) << "on one CPU";

    std::vector<std::string> one = options;
    one.insert(one.end(), {formula, std::to_string(winner)});
    const run_result alone = run_brennik(one);
    std::vector<std::string> expected = without_time(alone.lines);
    // The race's line stands right before the status line.
    const std::string line = "c seed " + std::to_string(winner) + " won the race of " + std::to_string(threads) +
                             (threads == 1 ? " thread (seed " + std::to_string(first_seed) + ")"
                                           : " threads (seeds " + std::to_string(first_seed) + " to " +
                                                 std::to_string(first_seed + threads - 1) + ")");
    for (size_t i = 0; i < expected.size(); ++i) {
        if (expected[i].rfind("s ", 0) == 0) {
            expected.insert(expected.begin() + static_cast<long>(i), line);
            break;
        }
    }
    EXPECT_EQ(without_time(race.lines), expected);
}

TEST(Threads, WinnersReportIsItsOwnRun) {
    for (const char* name : {"3sat-v50.cnf", "5sat-v40.cnf", "7sat-v30.cnf", "mixed-v60.cnf", "parity-v24.cnf"}) {
        expect_winners_own_run(example(name), 1, 4);
        expect_winners_own_run(example(name), -3, 1);
    }
    expect_winners_own_run(example("3sat-v50.cnf"), 9, 3, {"-n"});
}

TEST(Threads, WinnersOwnRunOnBenchmarks) {
    SKIP_WITHOUT_BENCH();
    const std::string dir = test_support::bench_dir() + "/sat09-random-medium/";
    for (const char* name :
         {"3sat/unif-k3-r4.25-v360-c1530-S1293537826-039.cnf", "7sat/unif-k7-r89-v60-c5340-S1206040031-030.cnf"})
        expect_winners_own_run(dir + name, 1, 8);
}

TEST(Threads, OptionErrors) {
    const std::string f = example("3sat-v50.cnf");
    struct bad {
        std::vector<std::string> args;
        int status;
        std::string line; // standard error's for an option, standard output's for a refused run
        bool on_stderr;
    };
    const std::vector<bad> cases = {
        {{"--threads=0", f, "1"}, 255, "brennik: option --threads: '0' is not a whole number from 1 to 4096", true},
        {{"-j", "4097", f, "1"}, 255, "brennik: option -j: '4097' is not a whole number from 1 to 4096", true},
        {{"--threads=x", f, "1"}, 255, "brennik: option --threads: 'x' is not a whole number from 1 to 4096", true},
        {{"--threads=3", f, "2147483646"},
         255,
         "error: seeds 2147483646 to 2147483648 of 3 threads leave the 32-bit signed range",
         false},
    };
    for (const bad& c : cases) {
        const run_result r = run_brennik(c.args);
        EXPECT_EQ(r.status, c.status) << c.line;
        if (c.on_stderr)
            EXPECT_EQ(r.err, c.line + "\n");
        else
            EXPECT_EQ(r.out, "c this is Brennik\n" + c.line + "\n");
    }
}

// A formula no seed solves: the limits end every seed, and the report says so.
TEST(Threads, LimitsEndEverySeed) {
    const test_support::scratch_file unsolvable(all_of_three);
    const std::string& f = unsolvable.path;
    const run_result steps = run_brennik({"--tries=2", "--steps=1000", "--threads=3", f, "5"});
    EXPECT_EQ(steps.status, 0);
    EXPECT_EQ(steps.out, "c this is Brennik\nc no seed of 3 threads (seeds 5 to 7) found a model\n"
                         "c limit of 2 tries of 1000 steps reached\ns UNKNOWN\n");
    const run_result timed = run_brennik({"-t", "0.3", "-v", "--threads=2", f, "1"});
    EXPECT_EQ(timed.status, 0);
    ASSERT_GE(timed.lines.size(), 4u);
    EXPECT_NE(timed.out.find("c time limit of 0.3 s reached"), std::string::npos) << timed.out;
    EXPECT_NE(timed.out.find("\ns UNKNOWN\n"), std::string::npos);
    EXPECT_NE(timed.out.find("c tries = "), std::string::npos);
}

// Each seed's progress line speaks of a try that searches: never of one
// whose init() is half done, nor of one not begun. Tries of 1000 steps over
// a formula large enough that init() looks up as it goes keep every seed in
// init() for most of the run. Under the sanitizers reading takes about a
// second of the three.
TEST(Threads, ProgressLinesSpeakOfSearchingTries) {
    const std::string path = test_support::temp_file("");
    ASSERT_EQ(std::system((std::string(BRENNIK_GEN) + " uniform 3 70000 294000 1 > '" + path + "'").c_str()), 0);
    const run_result r = run_brennik({"-v", "-t", "3", "--steps=1000", "--threads=2", path, "1"});
    std::remove(path.c_str());
    EXPECT_EQ(r.status, 0);
    int lines = 0;
    for (const std::string& line : r.lines) {
        long seed = 0, unsat = 0, fewest = 0;
        if (std::sscanf(line.c_str(), "c progress: seed %ld: try %*d, %*[^,], %*[^,], %ld unsatisfied, fewest %ld",
                        &seed, &unsat, &fewest) != 3)
            continue;
        ++lines;
        EXPECT_GT(fewest, 0) << line;
        EXPECT_LE(fewest, unsat) << line;
    }
    EXPECT_GT(lines, 0) << r.out;
}

// Seeds whose states would exceed the machine's memory are refused before
// any is written: two million variables make some 150 MB a seed, and 4,095
// of them more than any machine has.
TEST(Threads, SeedsBeyondMemoryAreTheOneErrorLine) {
    const test_support::scratch_file wide("p cnf 2000000 1\n1 2 0\n");
    const run_result r = run_brennik({"--threads=4096", wide.path, "1"});
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.out, "c this is Brennik\nerror: " + wide.path + ": out of memory\n");
    EXPECT_EQ(run_brennik({"--threads=2", wide.path, "1"}).status, 0);
}

// The threads of a process, from its task folder (0 once it is gone).
int thread_count(const std::string& tasks) {
    std::error_code error;
    int count = 0;
    for (auto it = std::filesystem::directory_iterator(tasks, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

// SIGTERM stops every thread: one report, and the process ends by the signal.
TEST(Threads, SignalStopsTheRace) {
    const test_support::scratch_file unsolvable(all_of_three);
    const std::string& f = unsolvable.path;
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        test_support::exec_brennik({"--threads=4", f, "1"});
    }
    close(out[1]);
    // Once its four threads run, the race has begun.
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (int waited = 0; waited < 10000 && thread_count(tasks) < 5; waited += 10) usleep(10000);
    usleep(50000);
    kill(pid, SIGTERM);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(text, "c this is Brennik\nc caught signal 15 (SIGTERM) while 4 threads searched\ns UNKNOWN\n");
}

} // namespace
