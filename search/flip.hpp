// The two flip routines. Both flip one variable and bring every count,
// score, set and flag of the search state up to date incrementally; the
// score identity holds before and after (and, for flip_large, the
// secondary identity and the satisfier pair of every clause with two true
// literals). Neither draws a random number.
#pragma once

#include <cstdint>

#include "search/state.hpp"

void flip_3SAT(int32_t v);
void flip_large(int32_t v);

// The last two phases of both flips.
//
// Clean-up: walks the whole candidate set from the top down and drops every
// member whose score is not positive, moving the top member into its slot.
// The moved member came from above, was examined already and is not looked
// at again. Afterwards every member has a positive score.
inline void clean_goodvar_stack() {
    for (int32_t i = goodvar_stack_fill_pointer - 1; i >= 0; --i) {
        int32_t x = goodvar_stack[i];
        if (score[x] <= 0) {
            goodvar_stack[i] = goodvar_stack[--goodvar_stack_fill_pointer];
            already_in_goodvar_stack[x] = 0;
        }
    }
}

// Neighbour pass: every neighbour of v (ascending) has its configuration
// changed; those with positive score join the candidate set in that order.
inline void update_neighbors(int32_t v) {
    for (const int32_t* n = var_neighbor[v]; *n != 0; ++n) {
        int32_t x = *n;
        conf_change[x] = 1;
        if (score[x] > 0 && already_in_goodvar_stack[x] == 0) push_goodvar(x);
    }
}
