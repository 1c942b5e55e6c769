// The run of --threads=N: the seeds SEED .. SEED + N - 1 raced in N threads
// over one formula in memory, and the report of the winning seed as its own
// run would print it, behind one line that names the seed and the threads.
// Its time limit and time lines are wall-clock seconds.
#pragma once

#include <chrono>
#include <cstdint>

#include "driver/options.hpp"
#include "instance/formula.hpp"

// After the formula is read (and has no empty clause): the race and its
// report; returns the exit status. Throws std::bad_alloc when memory runs
// out for any seed. started is when the program began.
int run_threads(formula& f, const run_options& options, int32_t seed, std::chrono::steady_clock::time_point started);
