// The two variable-choice rules. Each runs up to three stages and returns
// from the first that yields a variable: the best candidate, the best
// variable of an unsatisfied clause scoring above ave_weight, or (after
// one weighting step) a variable of one randomly drawn unsatisfied clause.
// Precondition: at least one clause is unsatisfied.
#pragma once

#include <cstdint>

#include "search/solver.hpp"

int32_t pick_var_3SAT(solver& s);
int32_t pick_var_large(solver& s);
