// The search loop of one try, and how a try is looked at from outside it.
#pragma once

#include <cstdint>

#include "search/solver.hpp"
#include "search/state.hpp"

// One try from the state init() built: pick, flip, stamp, count, until no
// clause is unsatisfied or max_steps steps are made.
void local_search(solver& s, int32_t max_steps);

// Looking up from a try without a look at every step. The loop compares the
// step count with step_budget, which local_search sets to its step limit;
// whoever lowers it (a timer's signal handler, say) has the loop call
// search_poll at the next step, after the budget is put back. search_poll
// returns true to end the try there (search_stopped tells); it must not
// change the search. Without a poll routine, nothing is called. In a race a
// poll also ends the try where the lane can no longer win
// (search/race_bound.hpp), and lowers the budget to the last step at which
// it still can.
//
// fewest_unsat is the fewest unsatisfied clauses seen so far in the current
// try (its start included), kept only while track_fewest is set: the loop
// that keeps it is chosen once per try, so that the plain loop pays nothing.
//
// Without a timer, a caller that wants search_poll called every so many
// steps sets poll_every (0: only when step_budget is lowered).
