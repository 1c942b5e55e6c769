// Threshold-smoothed clause weighting, used with the 3-SAT and mixed
// strategy: unsatisfied clauses gain weight, ave_weight tracks the average
// in whole clauses, and once it passes threshold every weight is smoothed
// and every score rebuilt.
#pragma once

#include <cstdint>

extern int32_t delta_total_weight; // weight added since ave_weight last rose; below num_clauses between calls
extern int32_t threshold;          // smoothing starts when ave_weight exceeds it
extern int32_t scale_ave;          // term added to every smoothed weight
extern float p_scale;              // 0.3f: factor on the old weight when smoothing

// Bound to update_clause_weights for probtype 0 and 3. Precondition: at
// least one clause is unsatisfied. Draws nothing.
void update_clause_weights_3sat();
// weight = scale_ave + floor(weight * p_scale), then every score from
// scratch and ave_weight = the integer average of the new weights.
void smooth_clause_weights_3sat();

// floor(w * 0.3f) formed exactly: 0.3f is 10066330 / 2^25, and rounding the
// product to single precision would move the result for some weights.
inline int32_t scaled_by_p(int32_t w) { return static_cast<int32_t>((static_cast<int64_t>(w) * 10066330) >> 25); }
