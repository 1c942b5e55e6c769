// The neighbour relation once more, as one row of flags per variable, for
// formulas in which a variable shares clauses with a good part of all the
// others (long clauses over few variables). There the flip's neighbour pass
// visits nearly every variable anyway, and running over a row in variable
// order lets it set the configuration flags many at a time and test scores
// sixteen at a time, instead of one list entry after another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "instance/store.hpp"

// Row v holds neighbor_row_stride flags: entry x is true exactly when x is in
// var_neighbor[v]. Entries past num_vars are false. The stride is a multiple
// of 16 covering 0 .. num_vars; 0 means the formula has no rows.
extern size_t neighbor_row_stride;
extern bool* neighbor_rows;

inline const bool* neighbor_row(int32_t v) { return neighbor_rows + static_cast<size_t>(v) * neighbor_row_stride; }

// Whether rows pay for themselves on the loaded formula: its neighbour lists
// hold at least a sixth of all variables on average, and the rows fit in a
// bounded amount of memory.
bool neighbor_rows_pay_off();

// Lays out the rows; needs build_neighbor_relation(). False when out of
// memory, and then there are none.
bool build_neighbor_rows();
void free_neighbor_rows();
