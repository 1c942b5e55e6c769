// The neighbour relation: for every variable, the other variables that share
// a clause with it.
#pragma once

// Builds var_neighbor and var_neighbor_count from the literal lists (through
// their compact copies, so build_variable_lists() must have run). Returns false
// when the lists would not fit in memory.
#include <cstdint>

struct formula;
bool build_neighbor_relation(formula& f);

// The entries of all neighbour lists; 0 when the formula has none.
int64_t neighbor_list_entries(const formula& f);
