// A CPU-time ticker for the limits and the progress lines: while it runs,
// every tick of process CPU time lowers the search's step budget, so that
// the search loop polls at its next step. The loop pays no system call.
#pragma once

// Starts ticking every interval seconds of process CPU time (user and
// system, the clock of the time line).
void start_ticker(double interval);
void stop_ticker();
