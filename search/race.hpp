// A race of searches over one formula: each lane a solver of its own (its
// own seed and state, the formula shared), each in a thread of its own. The
// first lane to satisfy the formula stops the others; of the lanes that
// did before they stopped, the lowest wins, so that which lane wins
// depends on the race itself and not on how the threads were scheduled
// after it.
#pragma once

#include <atomic>
#include <cstdint>

#include "instance/formula.hpp"
#include "search/solver.hpp"
#include "search/tries.hpp"

struct race_lane {
    solver* s = nullptr; // bound (set_functions) and seeded by the caller
    // Results: the tries' number as run_tries returns it, whether the lane
    // satisfied the formula, and whether it ran out of memory.
    int32_t tries = 0;
    bool solved = false;
    bool out_of_memory = false;
    double cpu_seconds = 0; // the lane's thread's
};

struct race_track {
    race_lane* lanes = nullptr;
    int32_t count = 0;
    std::atomic<bool> stop{false};   // set: every lane ends at its next poll
    std::atomic<int32_t> running{0}; // lanes not finished
};

// Has every lane after the first use the first one's read-only records
// (bind the first, then call this before binding the others).
void share_records(solver& first, solver& other);

// Whether the states of seeds solvers over f, beyond the first, fit in the
// memory left. Each is written whole when its first try starts: refused
// here, a race ends as out of memory instead of having the kernel kill the
// process halfway through.
bool seeds_fit_in_memory(const formula& f, int32_t seeds);

// Has every lane call its search_poll at its next step.
void poll_race_now(race_track& race);

// Asks every lane to stop now (at its next step), from any thread or a
// signal handler.
void stop_race(race_track& race);

// Runs run_tries(lane, tries_limit, flips_limit, hooks) for every lane at
// once, each in a thread of its own, and returns the winner's index, or -1
// when no lane satisfied the formula. While they run, the calling thread
// calls watch(race, context) about every watch_seconds (when given), which
// may stop the race; it returns once every lane has ended. False from the
// start when the threads cannot be had (then no lane ran).
bool run_race(race_track& race, int32_t tries_limit, int32_t flips_limit, const try_hooks& hooks,
              void (*watch)(race_track& race, void* context), void* context, double watch_seconds, int32_t& winner);
