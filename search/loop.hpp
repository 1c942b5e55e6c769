// The strategy slots, their binding from the instance class, and the
// search loop of one try.
#pragma once

#include <cstdint>

extern void (*flip)(int32_t v);         // flip_3SAT or flip_large
extern int32_t (*pick_var)();           // pick_var_3SAT or pick_var_large
extern void (*update_clause_weights)(); // bound by set_clause_weighting
extern int32_t delta_age;               // age window of pick_var_large; 0 for classes 0 and 3
extern int32_t step;                    // step of the current try; after it, the flips it made

// Binds the weighting scheme, then flip, pick_var and delta_age. Once per run.
void set_functions();

// One try from the state init() built: pick, flip, stamp, count, until no
// clause is unsatisfied or max_steps steps are made.
void local_search(int32_t max_steps);
