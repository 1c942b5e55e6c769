// Probabilistically smoothed clause weighting, used with the long-clause
// strategy: each call either raises every unsatisfied clause by 1 or, with
// probability smooth_probability and only while enough clauses are heavy,
// lowers every satisfied heavy clause by 1. Keeps no average weight.
#pragma once

#include <cstdint>

#include "instance/store.hpp"

extern float smooth_probability;             // 0.75f, 0.725f or 0.92f, set once per run
extern int32_t large_clause_count_threshold; // smoothing needs strictly more listed clauses

// Bound to update_clause_weights under the long-clause strategy. Draws exactly one
// value, before anything else, whichever way it decides.
void update_clause_weights_large_sat();
void inc_clause_weights_large_sat();
void smooth_clause_weights_large_sat();

// The decision on a residue x of the draw (0 to 9999999).
bool smoothing_wins(int32_t x);
