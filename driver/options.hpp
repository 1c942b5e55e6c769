// The command line: options for experiments before FILE SEED. Exactly two
// arguments are always FILE SEED, as the algorithm's own run takes them, so
// that run stays what it is whatever the file is called.
#pragma once

#include <cstdint>
#include <string>

#include "search/limits.hpp"

struct run_options {
    const char* file = nullptr;
    const char* seed = nullptr;
    double time_limit = 0;         // seconds of process CPU time; 0 for none
    int64_t tries = default_tries; // tries at most
    int64_t steps = default_steps; // steps per try at most
    bool steps_given = false;      // --steps was set: the step line names it
    bool tries_given = false;      // --tries was set
    bool witness = true;           // value lines
    bool quiet = false;            // no c lines
    bool verbose = false;          // progress lines and the statistics block
    bool exit_codes = false;       // 10, 20, 0 after SAT, UNSAT, UNKNOWN
    bool strict = false;           // the reader refuses what it would let pass
    int32_t threads = 0;           // seeds raced in threads; 0: the plain run
};

// The most threads one run takes.
inline constexpr int32_t max_threads = max_race_threads;

enum class command_line {
    run,     // options holds the run
    help,    // print the help, status 0
    version, // print the version, status 0
    usage,   // wrong number of arguments: the banner and the usage line, status 255
    error,   // a bad option: error holds the one line for standard error, status 255
};

command_line parse_command_line(int argc, char** argv, run_options& options, std::string& error);
