// The run's report: the status line and, for a checked solution, the value,
// step and time lines; the statistics of -v.
#pragma once

#include <cstdint>
#include <string>
#include <sys/times.h>

#include "search/solver.hpp"

#include "driver/options.hpp"

// Solving time in seconds from two samples of the process's CPU time.
double solve_seconds(const tms& start, const tms& end);

// Status line and, for a checked solution, value, step and time lines; the
// diagnostic and "Sorry, something is wrong." when the check fails. The
// report follows the options (witness, comments, step limit) and is
// appended to text, lines ended by line breaks, so that nothing goes out
// before all of it is composed; returns the exit status.
// time_limit_reached: the time limit stopped the search, which the report
// says instead.
int compose_report(solver& s, int32_t tries, double seconds, const run_options& options, bool time_limit_reached,
                   std::string& text);

// -v: what the run took (reading, searching, tries, flips, peak memory),
// appended after the report; nothing under -q.
void append_statistics(solver& s, std::string& text, double read_seconds, double total_seconds, int64_t tries);
// The same for a race: tries and flips of all its seeds.
void append_statistics(std::string& text, double read_seconds, double total_seconds, int64_t tries, int64_t flips);
