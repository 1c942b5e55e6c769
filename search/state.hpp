// A solver's search state as a whole (search/solver.hpp): its allocation
// for the formula's counts and the running strategy, and the start of a try.
#pragma once

#include <cstddef>
#include <cstdint>

#include "search/solver.hpp"

// The solver's arrays for its formula's counts; kept while the counts stay.
// Throws std::bad_alloc. The binding (search/binding.hpp) and init() call it.
void allocate_search_state(solver& s);

// About the bytes of a solver's state over f that a run writes whole (its
// arrays, the trees at their largest): what one more seed of a race costs.
int64_t search_state_bytes(const formula& f);

// Frees those arrays, so that the next allocation starts from zeros as a
// process does. Entries that init() leaves alone (sat_var2 of a clause
// whose pair it does not set, score[0]) carry from try to try, as they do
// from one try of a run to the next; a run in a process that ran another
// before starts like the first only after this.
void release_search_state(solver& s);

// Starts a try: weights back to 1 with their bookkeeping, a fresh assignment
// from exactly num_vars draws (one per variable, ascending), and every
// count, score, set and flag derived from it; no tree is on. The candidate
// set then holds exactly the variables with positive score, ascending.
void init(solver& s);

// init_poll is asked every 65,536 variables and clauses while init() runs,
// so that a limit holds on a large formula there too; after a true answer
// init() returns at once with init_stopped set, and the try's state is
// unfinished (only the end of the run may follow).
//
// initial_phases are phases for the next try only (a caller's starting
// assignment): num_vars + 1 entries, 0 or 1 taken as the value, any other
// value drawn as usual. init() takes them and sets them back to nullptr; the
// draws left keep their order.
