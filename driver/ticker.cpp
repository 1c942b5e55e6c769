/*
 * Arms a repeating SIGPROF timer whose handler zeroes the step_budget of each registered solver.
 * start_ticker stores the solvers before it arms the timer; stop_ticker disarms it, ignores the
 * signal and only then forgets them.
 */
#include "driver/ticker.hpp"

#include <csignal>
#include <sys/time.h>

#include "search/loop.hpp"

namespace {

// The handler's: set before the timer starts, cleared after it stops.
solver* const* ticked = nullptr;
volatile std::sig_atomic_t ticked_count = 0;

void on_tick(int) {
    for (int i = 0; i < ticked_count; ++i) ticked[i]->step_budget.store(0, std::memory_order_relaxed);
}

itimerval every(double interval) {
    itimerval t{};
    // The cast drops the fraction, which goes into microseconds: 1.25 gives 1 and 250,000.
    t.it_interval.tv_sec = static_cast<time_t>(interval);
    t.it_interval.tv_usec = static_cast<suseconds_t>((interval - static_cast<double>(t.it_interval.tv_sec)) * 1e6);
    // With it_value left at zero the timer would never start.
    t.it_value = t.it_interval;
    return t;
}

} // namespace

void start_ticker(double interval, solver* const* solvers, int count) {
    ticked = solvers;
    ticked_count = count;
    struct sigaction act {};
    act.sa_handler = on_tick;
    sigemptyset(&act.sa_mask);
    // Reads and writes that a tick interrupts resume instead of failing with EINTR.
    act.sa_flags = SA_RESTART;
    sigaction(SIGPROF, &act, nullptr);
    const itimerval t = every(interval);
    setitimer(ITIMER_PROF, &t, nullptr);
}

void stop_ticker() {
    const itimerval off{};
    setitimer(ITIMER_PROF, &off, nullptr);
    struct sigaction act {};
    act.sa_handler = SIG_IGN;
    sigemptyset(&act.sa_mask);
    sigaction(SIGPROF, &act, nullptr); // a tick already on its way lands nowhere
    ticked_count = 0;
    ticked = nullptr;
}
