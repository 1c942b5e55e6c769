// The driver: command line, start-up, try loop and report.
#pragma once

#include <cstdint>
#include <string>
#include <sys/times.h>

#include "driver/options.hpp"

extern int32_t max_tries; // tries are numbered 0 to max_tries
extern int32_t max_flips; // step limit of one try

// The whole program; returns the exit status.
int run_solver(int argc, char** argv);

// The seed as "%d" takes it: leading blanks, an optional sign, digits, the
// rest ignored. False when no integer begins the text or it leaves 32 bits.
bool parse_seed(const char* text, int32_t& seed);

// Tries 0 .. tries_limit, each init() then local_search(flips_limit); stops
// at the first try that satisfies every clause, or when search_poll says so
// (before a try, or within one: search_stopped is then set). Returns that
// try's number (tries_limit + 1 when none did); total_flips gets the steps
// of all of them.
int32_t run_tries(int32_t tries_limit, int32_t flips_limit);
extern int64_t total_flips;
extern int64_t tries_made; // tries begun

// Solving time in seconds from two samples of the process's CPU time.
double solve_seconds(const tms& start, const tms& end);

// Status line and, for a checked solution, value, step and time lines; the
// diagnostic and "Sorry, something is wrong." when the check fails. The
// second form follows the options (witness, comments, step limit, a time
// limit that stopped the search) and returns the exit status.
void report(int32_t tries, double seconds);
int report(int32_t tries, double seconds, const run_options& options);
// The same report appended to text, lines ended by line breaks.
int compose_report(int32_t tries, double seconds, const run_options& options, std::string& text);
