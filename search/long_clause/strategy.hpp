// The long-clause strategy's entry points, which the binding
// (search/binding.hpp) and the state as a whole (search/state.hpp) call: the
// flip, the variable choice, and the strategy's part of the allocation and
// of a try's start. Its weighting scheme is probabilistic_weighting.hpp.
#pragma once

#include <cstdint>

#include "search/solver.hpp"

// As the 3-SAT flip, and pscore and the satisfier pair of every clause with
// two true literals follow too; the secondary identity holds afterwards.
void flip_large(solver& s, int32_t v);

// The variable choice by score, then pscore within the age window
// (delta_age) and age outside it; the same three stages as the 3-SAT rule.
// Precondition: at least one clause is unsatisfied.
int32_t pick_var_large(solver& s);

// The state's arrays for vars and clauses slots (zeroed), and their release.
void allocate_long_clause_state(solver& s, int64_t vars, int64_t clauses);
void release_long_clause_state(solver& s);
int64_t long_clause_bytes_per_var();
int64_t long_clause_bytes_per_clause(const formula& f);

// A try's start, after the shared part drew the assignment: every variable's
// fields, the clause pass (which may stop at init_should_stop()), then,
// once the scores are summed, the secondary scores and satisfier pairs.
void start_long_clause_variables(solver& s);
void start_long_clause_clauses(solver& s);
void start_secondary_scores(solver& s);
