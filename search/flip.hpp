// The two flip routines. Both flip one variable and bring every count,
// score, set and flag of the search state up to date incrementally; the
// score identity holds before and after (and, for flip_large, the
// secondary identity and the satisfier pair of every clause with two true
// literals). Every candidate has a positive score afterwards. Neither draws
// a random number.
#pragma once

#include <cstdint>

#include "search/solver.hpp"

void flip_3SAT(solver& s, int32_t v);
void flip_large(solver& s, int32_t v);
