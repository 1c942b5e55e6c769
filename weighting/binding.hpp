// The binding of a run: set_functions() chooses the clause-weighting scheme
// and its parameters from the instance class, then the search's strategies
// and accelerators. The weighting schemes plug into the search's slot, so
// their choice sits above it.
#pragma once

#include <cstdint>

#include "search/solver.hpp"
#include "weighting/parameters.hpp"

// Binds the weighting scheme (set_clause_weighting), then the search's
// strategies and accelerators (bind_search_strategy). Once per run, after
// the formula is read and before the first try.
void set_functions(solver& s);

// update_clause_weights and the scheme's parameters.
void set_clause_weighting(solver& s);

// floor((threshold + 1) * q_scale), formed exactly.
inline int32_t scale_ave_for(int32_t threshold_value) {
    return static_cast<int32_t>(floor_times(int64_t{threshold_value} + 1, q_fraction));
}
