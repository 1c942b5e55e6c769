/*
 * Defines the global strategy slots, null until bound, and zeroed counters.
 */
#include "search/slots.hpp"

void (*flip)(int32_t v) = nullptr;
int32_t (*pick_var)() = nullptr;
void (*update_clause_weights)() = nullptr;
int32_t delta_age = 0;
int32_t step = 0;
