// The strategy slots and the step counter. Bound once per run by
// set_functions(); the search loop calls through them at every step.
#pragma once

#include <cstdint>

extern void (*flip)(int32_t v);         // flip_3SAT or flip_large
extern int32_t (*pick_var)();           // pick_var_3SAT or pick_var_large
extern void (*update_clause_weights)(); // bound by set_clause_weighting
extern int32_t delta_age;               // age window of pick_var_large; 0 for the 3-SAT strategy
extern int32_t step;                    // step of the current try; after it, the flips it made
