// The binding of a run: from the instance class, once per run after the
// formula is read and before the first try, the strategy's flip (for the
// 3-SAT strategy the variant its accelerators call for), its variable
// choice, its weighting scheme and their parameters, and the accelerators.
#pragma once

#include <cstdint>

#include "search/solver.hpp"
#include "search/tuning.hpp"

// Binds the weighting scheme (set_clause_weighting), sizes the search state
// to the formula (throws std::bad_alloc when it cannot be had), chooses the
// accelerators, then binds flip and pick_var, all from the table in
// binding.cpp.
void set_functions(solver& s);

// update_clause_weights and the parameters of the scheme and the rule.
void set_clause_weighting(solver& s);

// Which accelerators the loaded formula and its strategy may use, and their
// storage; sets accelerators_chosen. Part of set_functions().
void choose_accelerators(solver& s);

// floor((threshold + 1) * q_scale), formed exactly.
inline int32_t scale_ave_for(int32_t threshold_value) {
    return static_cast<int32_t>(floor_times(int64_t{threshold_value} + 1, q_fraction));
}
