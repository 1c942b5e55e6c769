// Termination signals and a closed standard output, on the real binary: the
// report a harness gets when it stops a run, and that the process ends by
// the signal it was sent.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <regex>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "driver/signals.hpp"
#include "tests/support.hpp"

namespace {

using namespace std::chrono_literals;

// All eight clauses over three variables: no try ever ends.
const char* const unsatisfiable = "p cnf 3 8\n"
                                  "1 2 3 0\n1 2 -3 0\n1 -2 3 0\n1 -2 -3 0\n"
                                  "-1 2 3 0\n-1 2 -3 0\n-1 -2 3 0\n-1 -2 -3 0\n";

struct child_options {
    bool ignore_pipe = false;  // SIGPIPE left ignored by the parent
    bool pipe_closed = false;  // standard output is a pipe whose reading end is closed
    bool pipe_stalled = false; // standard output is a pipe that is open but not read
    rlim_t cpu_seconds = 0;    // RLIMIT_CPU soft limit, 0 for none
};

struct child {
    pid_t pid = -1;
    std::string out_path;
    int stalled_pipe = -1; // the reading end, with pipe_stalled
};

child start(const std::string& formula, const child_options& opt = {}) {
    child c;
    c.out_path = test_support::temp_file("", ".out");
    int pipe_fds[2] = {-1, -1};
    if (opt.pipe_closed || opt.pipe_stalled) {
        if (pipe(pipe_fds) != 0) return c;
        if (opt.pipe_closed) close(pipe_fds[0]); // closed before the child can write
    }
    c.pid = fork();
    if (c.pid == 0) {
        // The suite may itself run with these ignored (a background job).
        for (int sig : {SIGINT, SIGTERM, SIGXCPU, SIGPIPE}) signal(sig, SIG_DFL);
        if (opt.ignore_pipe) signal(SIGPIPE, SIG_IGN);
        rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        if (opt.cpu_seconds > 0) {
            rlimit cpu{};
            getrlimit(RLIMIT_CPU, &cpu); // the hard limit may not be raised
            cpu.rlim_cur = opt.cpu_seconds;
            setrlimit(RLIMIT_CPU, &cpu);
        }
        if (opt.pipe_stalled) close(pipe_fds[0]);
        int out = opt.pipe_closed || opt.pipe_stalled ? pipe_fds[1] : open(c.out_path.c_str(), O_WRONLY | O_TRUNC);
        dup2(out, 1);
        int in = open("/dev/null", O_RDONLY);
        dup2(in, 0);
        execl(BRENNIK_BIN, BRENNIK_BIN, formula.c_str(), "1", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (opt.pipe_closed || opt.pipe_stalled) close(pipe_fds[1]);
    if (opt.pipe_stalled) c.stalled_pipe = pipe_fds[0];
    return c;
}

std::string slurp(const std::string& path) {
    std::string data;
    int fd = open(path.c_str(), O_RDONLY);
    char buf[4096];
    for (ssize_t n; fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0;) data.append(buf, static_cast<size_t>(n));
    if (fd >= 0) close(fd);
    return data;
}

bool wait_for_output(const child& c, const std::string& text) {
    for (int i = 0; i < 1000; ++i) {
        if (slurp(c.out_path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Waits up to ten seconds, then kills; returns the raw wait status, or -1
// when the child had to be killed.
int finish(const child& c) {
    int status = 0;
    for (int i = 0; i < 1000; ++i) {
        if (waitpid(c.pid, &status, WNOHANG) == c.pid) return status;
        std::this_thread::sleep_for(10ms);
    }
    kill(c.pid, SIGKILL);
    waitpid(c.pid, &status, 0);
    return -1;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

} // namespace

TEST(SignalReport, ExactText) {
    struct row {
        int sig, phase, tries, steps;
        const char* text;
    } rows[] = {
        {SIGTERM, phase_searching, 3, 123456, "c caught signal 15 (SIGTERM) after 3 tries + 123456 steps\ns UNKNOWN\n"},
        {SIGINT, phase_searching, 0, 0, "c caught signal 2 (SIGINT) after 0 tries + 0 steps\ns UNKNOWN\n"},
        {SIGXCPU, phase_searching, 10000000, 2000000000,
         "c caught signal 24 (SIGXCPU) after 10000000 tries + 2000000000 steps\ns UNKNOWN\n"},
        // While a try is being set up, step still holds the last try's count.
        {SIGTERM, phase_init, 7, 2000000000, "c caught signal 15 (SIGTERM) after 7 tries + 0 steps\ns UNKNOWN\n"},
        {SIGINT, phase_reading, 0, 99,
         "c caught signal 2 (SIGINT) while reading the formula, nothing searched yet\ns UNKNOWN\n"},
        {SIGTERM, phase_reporting, 1, 5, ""},
    };
    for (const row& r : rows) {
        char buf[160];
        size_t n = format_signal_report(buf, sizeof buf, r.sig, r.phase, r.tries, r.steps);
        EXPECT_EQ(std::string(buf, n), r.text);
    }
}

TEST(SignalRun, StoppedSearchReportsAndEndsBySignal) {
    std::string formula = test_support::temp_file(unsatisfiable);
    struct row {
        int sig;
        const char* name;
    } rows[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGXCPU, "SIGXCPU"}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        child c = start(formula);
        ASSERT_TRUE(wait_for_output(c, "c this is Brennik\n"));
        std::this_thread::sleep_for(300ms); // well into the search
        kill(c.pid, r.sig);
        int status = finish(c);
        ASSERT_NE(status, -1) << "did not end";
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), r.sig);
        auto lines = lines_of(slurp(c.out_path));
        ASSERT_EQ(lines.size(), 3u) << slurp(c.out_path);
        EXPECT_EQ(lines[0], "c this is Brennik");
        EXPECT_TRUE(std::regex_match(lines[1], std::regex("c caught signal " + std::to_string(r.sig) + " \\(" + r.name +
                                                          "\\) after [0-9]+ tries \\+ [1-9][0-9]* steps")))
            << lines[1];
        EXPECT_EQ(lines[2], "s UNKNOWN");
        unlink(c.out_path.c_str());
    }
    unlink(formula.c_str());
}

// The harness's CPU limit: the kernel sends SIGXCPU at the soft limit.
TEST(SignalRun, CpuLimitEndsBySigxcpu) {
    std::string formula = test_support::temp_file(unsatisfiable);
    child_options opt;
    opt.cpu_seconds = 1;
    child c = start(formula, opt);
    int status = finish(c);
    ASSERT_NE(status, -1) << "did not end";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXCPU);
    auto lines = lines_of(slurp(c.out_path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(
        std::regex_match(lines[1], std::regex("c caught signal 24 \\(SIGXCPU\\) after [0-9]+ tries \\+ [0-9]+ steps")))
        << lines[1];
    EXPECT_EQ(lines[2], "s UNKNOWN");
    unlink(c.out_path.c_str());
    unlink(formula.c_str());
}

// A formula from a pipe that stalls keeps the reader waiting for data.
TEST(SignalRun, SignalWhileReading) {
    std::string fifo = test_support::temp_file("", ".fifo");
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    child c = start(fifo);
    int w = open(fifo.c_str(), O_WRONLY); // returns once the reader has opened it
    ASSERT_GE(w, 0);
    const char head[] = "p cnf 3 2\n1 -2 ";
    ASSERT_EQ(write(w, head, sizeof head - 1), static_cast<ssize_t>(sizeof head - 1));
    ASSERT_TRUE(wait_for_output(c, "c this is Brennik\n"));
    std::this_thread::sleep_for(50ms);
    kill(c.pid, SIGTERM);
    int status = finish(c);
    close(w);
    ASSERT_NE(status, -1) << "did not end";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(slurp(c.out_path), "c this is Brennik\n"
                                 "c caught signal 15 (SIGTERM) while reading the formula, nothing searched yet\n"
                                 "s UNKNOWN\n");
    unlink(c.out_path.c_str());
    unlink(fifo.c_str());
}

// Nobody reads standard output: the first write ends the process by
// SIGPIPE, also when the parent left SIGPIPE ignored.
TEST(SignalRun, ClosedOutputEndsBySigpipe) {
    std::string formula = test_support::temp_file("p cnf 3 2\n1 -2 0\n2 3 0\n");
    for (bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored by the parent" : "default SIGPIPE");
        child_options opt;
        opt.pipe_closed = true;
        opt.ignore_pipe = ignored;
        child c = start(formula, opt);
        int status = finish(c);
        ASSERT_NE(status, -1) << "did not end";
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGPIPE);
        unlink(c.out_path.c_str());
    }
    unlink(formula.c_str());
}

// A reader that stops reading while the model is written (the pipe full)
// must not keep a stopping signal from ending the process, and what got
// out must not look like a whole model.
TEST(SignalRun, StalledReaderDoesNotHoldOffTheSignal) {
    const std::string formula = test_support::temp_file("p cnf 300000 0\n"); // some 2 MB of value lines
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        child_options opt;
        opt.pipe_stalled = true;
        child c = start(formula, opt);
        ASSERT_GE(c.stalled_pipe, 0);
        // Until the pipe is full, but for less than a line, and the solver
        // waits on it: a line that does not fit is written whole or not yet.
        const int full = fcntl(c.stalled_pipe, F_GETPIPE_SZ) - 4096;
        ASSERT_GT(full, 0);
        int queued = 0;
        for (int i = 0; i < 2000 && queued < full; ++i) {
            std::this_thread::sleep_for(10ms);
            ioctl(c.stalled_pipe, FIONREAD, &queued);
        }
        ASSERT_GE(queued, full);
        kill(c.pid, sig);
        const int status = finish(c);
        ASSERT_NE(status, -1) << "the signal did not end the process";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
        std::string out;
        char buf[65536];
        for (ssize_t n; (n = read(c.stalled_pipe, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
        close(c.stalled_pipe);
        const std::vector<std::string> lines = lines_of(out);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[1], "s SATISFIABLE");
        EXPECT_FALSE(lines.back().ends_with(" 0")) << "a cut model ends with its closing line";
    }
    std::remove(formula.c_str());
}
