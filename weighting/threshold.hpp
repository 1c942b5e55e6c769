// Threshold-smoothed clause weighting, used with the 3-SAT and mixed
// strategy: unsatisfied clauses gain weight, ave_weight tracks the average
// in whole clauses, and once it passes threshold every weight is smoothed
// and every score rebuilt.
#pragma once

#include <cstdint>

#include "weighting/parameters.hpp"

extern int32_t threshold; // smoothing starts when ave_weight exceeds it
extern int32_t scale_ave; // term added to every smoothed weight

// Bound to update_clause_weights under the 3-SAT strategy. Precondition: at
// least one clause is unsatisfied. Draws nothing.
void update_clause_weights_3sat();
// weight = scale_ave + floor(weight * p_scale), then every score from
// scratch and ave_weight = the integer average of the new weights.
void smooth_clause_weights_3sat();

// floor(w * p_scale), formed exactly.
inline int32_t scaled_by_p(int32_t w) { return static_cast<int32_t>(floor_times(w, p_fraction)); }
