// The neighbour relation: for every variable, the other variables that share
// a clause with it.
#pragma once

#include <cstdint>

// Builds var_neighbor and var_neighbor_count from the literal lists (through
// their compact copies, so build_variable_lists() must have run). Returns false
// when the lists would not fit in memory.
struct formula;
bool build_neighbor_relation(formula& f);

// Large uniform 3-SAT formulas get no lists (var_neighbor stays null): the
// search reads a variable's neighbours off the records of its clauses,
// which its flip has just read, and the lists would be the largest part of
// the formula and of its reading time. Smaller ones keep them, since there
// a list costs fewer instructions than the clauses.
inline constexpr int32_t clause_neighbors_min_clauses = 1 << 18;
bool neighbor_lists_wanted(const formula& f);
