// The driver's run: command line, start-up, reading, binding, the tries
// with their limits and progress lines, then the report (driver/report.hpp)
// and the exit status.
#pragma once

#include <cstdint>

// The whole program; returns the exit status.
int run_solver(int argc, char** argv);

// The seed as "%d" takes it: leading blanks, an optional sign, digits, the
// rest ignored. False when no integer begins the text or it leaves 32 bits.
bool parse_seed(const char* text, int32_t& seed);
