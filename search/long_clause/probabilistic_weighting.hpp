// Probabilistically smoothed clause weighting, used with the long-clause
// strategy: each call either raises every unsatisfied clause by 1 or, with
// probability smooth_probability and only while enough clauses are heavy,
// lowers every satisfied heavy clause by 1. Keeps no average weight.
#pragma once

#include <cstdint>

#include "search/solver.hpp"

// Its parameters are the bookkeeping's smooth_probability and
// large_clause_count_threshold.

// Bound to update_clause_weights under the long-clause strategy. Draws exactly one
// value, before anything else, whichever way it decides.
void update_clause_weights_large_sat(solver& s);
void inc_clause_weights_large_sat(solver& s);
void smooth_clause_weights_large_sat(solver& s);

// The decision on a residue x of the draw (0 to 9999999).
bool smoothing_wins(solver& s, int32_t x);
