/*
 * Reports a caught SIGINT, SIGTERM or SIGXCPU on standard output, then lets the same signal end
 * the process. The running program keeps the volatile globals current; the handler reads them, has
 * format_signal_report build the text in a stack buffer, and writes it only if standard output can
 * take it. Setting run_phase to phase_reporting silences that report, while
 * hold_termination_signals keeps the signals from arriving at all.
 */
#include "driver/signals.hpp"

#include <cerrno>
#include <initializer_list>
#include <poll.h>
#include <unistd.h>

#include "search/solver.hpp"

volatile std::sig_atomic_t run_phase = phase_reading;
volatile std::sig_atomic_t signal_try = 0;
volatile std::sig_atomic_t signal_comments = 1;
const solver* volatile signal_solver = nullptr;
volatile std::sig_atomic_t signal_threads = 0;

namespace {

// Everything here runs inside a signal handler: no stdio, no allocation.
struct fixed_text {
    char* buf;
    size_t capacity;
    size_t size = 0;

    // Both forms of add stop at capacity - 1 and drop the rest, so buf[size] stays free for the
    // closing '\0'. The capacity must be at least 1.
    void add(const char* s) {
        while (*s != '\0' && size + 1 < capacity) buf[size++] = *s++;
    }
    void add(int64_t value) {
        char digits[24];
        int n = 0;
        bool negative = value < 0;
        // Negating in unsigned arithmetic is defined even for INT64_MIN, where -value would
        // overflow. Digits come out lowest first, 130 as 0, 3, 1, and are copied back in reverse.
        uint64_t u = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (negative) add("-");
        while (n > 0 && size + 1 < capacity) buf[size++] = digits[--n];
    }
};

const char* signal_name(int sig) {
    switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGXCPU: return "SIGXCPU";
    default: return "?";
    }
}

// Only what can be written at once: with standard output a pipe that nobody
// reads, a blocking write would keep the process from ending by the signal.
// The report is far below a pipe's atomic size, so a pipe with room takes
// it whole.
void write_if_ready(const char* data, size_t size) {
    pollfd out{STDOUT_FILENO, POLLOUT, 0};
    // The timeout of 0 makes poll return at once; when it fails or finds no room, the report is
    // dropped and the signal still ends the process.
    if (::poll(&out, 1, 0) != 1 || (out.revents & POLLOUT) == 0) return;
    while (size > 0) {
        ssize_t n = ::write(STDOUT_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void on_termination_signal(int sig) {
    int saved_errno = errno;
    char buf[160];
    const bool racing = signal_threads > 0;
    size_t size = format_signal_report(buf, sizeof buf, sig, run_phase, signal_try,
                                       !racing && signal_solver != nullptr ? signal_solver->step : 0,
                                       signal_comments != 0, signal_threads);
    write_if_ready(buf, size);

    // The signal is blocked while its own handler runs, so raise alone would only leave it
    // pending. The default action has to be in place before the unblocking, or this handler would
    // be entered again.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    errno = saved_errno; // not reached for these signals' default action
}

} // namespace

size_t format_signal_report(char* buf, size_t capacity, int sig, int phase, int32_t tries, int32_t steps, bool comment,
                            int32_t threads) {
    if (phase == phase_reporting || capacity == 0) return 0;
    fixed_text t{buf, capacity};
    if (!comment) {
        t.add("s UNKNOWN\n");
        buf[t.size] = '\0';
        return t.size;
    }
    t.add("c caught signal ");
    t.add(int64_t{sig});
    t.add(" (");
    t.add(signal_name(sig));
    t.add(") ");
    if (phase == phase_reading) {
        t.add("while reading the formula, nothing searched yet");
    } else if (threads > 0) {
        t.add("while ");
        t.add(int64_t{threads});
        t.add(threads == 1 ? " thread searched" : " threads searched");
    } else {
        t.add("after ");
        t.add(int64_t{tries});
        t.add(" tries + ");
        // Tries are numbered from 0, so the number of the current try is also the count of
        // finished ones: 500 steps into try 2 reads "after 2 tries + 500 steps". During phase_init
        // the new try has made no step, whatever the caller passes.
        t.add(int64_t{phase == phase_init ? 0 : steps});
        t.add(" steps");
    }
    t.add("\ns UNKNOWN\n");
    buf[t.size] = '\0';
    return t.size;
}

namespace {
sigset_t termination_set() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGXCPU);
    return set;
}
} // namespace

void hold_termination_signals() {
    sigset_t set = termination_set();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void install_termination_handlers() {
    struct sigaction act {};
    act.sa_handler = on_termination_signal;
    sigemptyset(&act.sa_mask);
    // One report only, and a write into a closed pipe must not replace the
    // caught signal by SIGPIPE.
    sigaddset(&act.sa_mask, SIGINT);
    sigaddset(&act.sa_mask, SIGTERM);
    sigaddset(&act.sa_mask, SIGXCPU);
    sigaddset(&act.sa_mask, SIGPIPE);
    act.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGXCPU}) {
        struct sigaction old {};
        // A null new action only queries the present one.
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &act, nullptr);
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGPIPE, &dfl, nullptr);
}
