// Threshold-smoothed clause weighting, used with the 3-SAT and mixed
// strategy: unsatisfied clauses gain weight, ave_weight tracks the average
// in whole clauses, and once it passes threshold every weight is smoothed
// and every score rebuilt.
#pragma once

#include <cstdint>

#include "search/solver.hpp"
#include "search/tuning.hpp"

// Its parameters are the bookkeeping's threshold and scale_ave.

// Bound to update_clause_weights under the 3-SAT strategy. Precondition: at
// least one clause is unsatisfied. Draws nothing.
void update_clause_weights_3sat(solver& s);
// weight = scale_ave + floor(weight * p_scale), then every score from
// scratch and ave_weight = the integer average of the new weights.
void smooth_clause_weights_3sat(solver& s);

// floor(w * p_scale), formed exactly.
inline int32_t scaled_by_p(int32_t w) { return static_cast<int32_t>(floor_times(w, p_fraction)); }
