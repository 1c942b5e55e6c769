// The binding of the search's strategies and accelerators from the instance
// class, and the search loop of one try.
#pragma once

#include <cstdint>

#include "search/slots.hpp"
#include "search/state.hpp"

// Binds flip, pick_var and delta_age, then chooses the accelerators. Part
// of set_functions() (weighting/select.hpp), after the weighting scheme.
void bind_search_strategy();

// Which accelerators the loaded formula and the bound strategy may use, and
// their storage; sets accelerators_chosen. Part of set_functions().
void choose_accelerators();

// One try from the state init() built: pick, flip, stamp, count, until no
// clause is unsatisfied or max_steps steps are made.
void local_search(int32_t max_steps);
