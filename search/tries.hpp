// The try loop that the program and the library share: fresh tries one
// after another until one satisfies every clause, the limits are used up or
// search_poll says stop. What only one of them needs (the signal handler's
// view of the run, the best assignment, a first try's phases) comes in
// through the hooks.
#pragma once

#include <cstdint>

#include "search/solver.hpp"

// Called around init() of each try, with its number (from 0); either may
// be left null.
struct try_hooks {
    void (*before_init)(solver& s, int32_t try_number) = nullptr;
    void (*after_init)(solver& s, int32_t try_number) = nullptr; // before the try's first step
};

// Tries 0 .. tries_limit, each init() then local_search(flips_limit); stops
// at the first try that satisfies every clause, or when search_poll says so
// (before a try, or within one: search_stopped is then set; before a try,
// step is 0). Returns that try's number (tries_limit + 1 when none did).
int32_t run_tries(solver& s, int32_t tries_limit, int32_t flips_limit, const try_hooks& hooks = {});

// The solver's total_flips and tries_made are those of the last run_tries,
// kept up to date while it runs: the steps of its finished tries, and the
// tries begun (their init() done).
