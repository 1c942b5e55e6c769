// Generated formulas for the benchmarks: written by the project's generator
// into a temporary directory and read into a formula.
#pragma once

#include <cstdint>
#include <string>

#include "instance/formula.hpp"

// Path of a file holding `brennik-gen uniform K N M SEED`, made on first use and
// removed at exit.
std::string generated_formula(int k, int n, int m, uint64_t seed);

// Replaces whatever f holds with the formula at path; false (with a line
// on stderr) when it cannot be read.
bool load_formula(formula& f, const std::string& path);

// Wall-clock seconds from a steady clock.
double seconds_now();
