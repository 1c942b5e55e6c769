// The 3-SAT strategy's entry points, which the binding (search/binding.hpp)
// and the state as a whole (search/state.hpp) call: the flip's variants, the
// variable choice, and the strategy's part of the allocation and of a try's
// start. Its weighting scheme is threshold_weighting.hpp.
#pragma once

#include <cstdint>

#include "search/solver.hpp"

// The flip of v, in the variant the binding chose for the run. Each brings
// every count, score, set and flag of the search state up to date
// incrementally; the score identity holds before and after, and every
// candidate has a positive score afterwards. None draws a random number.
// The trees (candidate_tree.hpp, aspiration_tree.hpp) go on and off within
// every variant.
//   lists      neighbours from the formula's lists; any clause lengths
//   lists_3    the same for uniform 3-SAT
//   clauses    uniform 3-SAT without lists: neighbours from the clause
//              records (accelerators clause_neighbors)
//   clauses_short  the same for clauses of other lengths, at most three
//   ..._ahead  and the records of the flip requested first (accelerators
//              prefetch)
using flip_routine = void (*)(solver& s, int32_t v);
// The variant for a formula's shape and the run's accelerators, which the
// binding takes once per run; flip_3SAT() takes it at every call, for the
// tests and tools that flip without a binding.
flip_routine three_sat_flip_variant(bool uniform_3, bool clause_neighbors, bool ahead);
void flip_3SAT(solver& s, int32_t v);
void flip_3SAT_lists(solver& s, int32_t v);
void flip_3SAT_lists_3(solver& s, int32_t v);
void flip_3SAT_lists_ahead(solver& s, int32_t v);
void flip_3SAT_lists_3_ahead(solver& s, int32_t v);
void flip_3SAT_clauses(solver& s, int32_t v);
void flip_3SAT_clauses_ahead(solver& s, int32_t v);
void flip_3SAT_clauses_short(solver& s, int32_t v);
void flip_3SAT_clauses_short_ahead(solver& s, int32_t v);

// The variable choice: up to three stages, returning from the first that
// yields a variable: the best candidate, the best variable of an
// unsatisfied clause scoring above ave_weight, or (after one weighting
// step) the oldest variable of one randomly drawn unsatisfied clause.
// Precondition: at least one clause is unsatisfied.
int32_t pick_var_3SAT(solver& s);

// The state's arrays for vars and clauses slots (zeroed), their release,
// and what a try start brings back: refresh_three_sat_state() fills the
// flip records from the formula as it stands, unless they are borrowed.
void allocate_three_sat_state(solver& s, int64_t vars, int64_t clauses);
void refresh_three_sat_state(solver& s);
void release_three_sat_state(solver& s);
// Records lent or borrowed in a race go back to being the solver's own.
void return_borrowed_records(solver& s);
int64_t three_sat_bytes_per_var();
int64_t three_sat_bytes_per_clause();

// A try's start, after the shared part drew the assignment: every variable's
// fields, then the clause pass (which may stop at init_should_stop()).
void start_three_sat_variables(solver& s);
void start_three_sat_clauses(solver& s);
