// A CPU-time ticker for the limits and the progress lines: while it runs,
// every tick of process CPU time lowers the search's step budget, so that
// the search loop polls at its next step. The loop pays no system call.
#pragma once

#include "search/solver.hpp"

// Starts ticking every interval seconds of process CPU time (user and
// system, the clock of the time line), for the count solvers at solvers,
// which stay until stop_ticker().
void start_ticker(double interval, solver* const* solvers, int count);
void stop_ticker();
