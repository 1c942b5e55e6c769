// Termination signals. A harness or a user stops a long search with SIGINT,
// SIGTERM or SIGXCPU; the handler then reports how far the search got, says
// "s UNKNOWN" and ends the process by the same signal, so the caller sees
// why it ended.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

#include "search/solver.hpp"

// Where the run stands, as the handler sees it.
enum run_phase_value : int {
    phase_reading = 0,   // start-up and reading the formula
    phase_init = 1,      // building the state of try signal_try
    phase_searching = 2, // steps of try signal_try (the count is in step)
    phase_reporting = 3, // the outcome is known and being written
};
extern volatile std::sig_atomic_t run_phase;
extern volatile std::sig_atomic_t signal_try;      // number of the current try
extern volatile std::sig_atomic_t signal_comments; // 0 under -q: the handler's report has no c line
// The solver whose steps the handler reports; null before the search.
extern const solver* volatile signal_solver;
// Above 0 while that many threads race (the report then names them instead).
extern volatile std::sig_atomic_t signal_threads;

// Installs the handler for SIGINT, SIGTERM and SIGXCPU (a signal that the
// parent left ignored stays ignored) and gives SIGPIPE its default action,
// so a closed standard output ends the process instead of leaving it
// writing into nothing.
void install_termination_handlers();

// Once an error line is out, the run is decided: the driver holds the
// signals before it prints one and exits 255 with them held. The answer
// itself is not held: a signal while it is written ends the process at
// once (a reader that stalls must not keep it alive), and since every line
// goes out whole, a cut model never ends with its closing "v ... 0" line.
void hold_termination_signals();

// The handler's report: the c line and "s UNKNOWN", each ended by a line
// break, in buf (no allocation). Returns the length; 0 in phase_reporting,
// where the report is already being written and nothing is added.
size_t format_signal_report(char* buf, size_t capacity, int sig, int phase, int32_t tries, int32_t steps,
                            bool comment = true, int32_t threads = 0);
