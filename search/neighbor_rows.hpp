// The neighbour relation once more, as one row of flags per variable, for
// formulas in which a variable shares clauses with a good part of all the
// others (long clauses over few variables). There the flip's neighbour pass
// visits nearly every variable anyway, and running over a row in variable
// order lets it set the configuration flags many at a time and test scores
// sixteen at a time, instead of one list entry after another.
#pragma once

#include <cstddef>
#include <cstdint>

#include "search/solver.hpp"

#include "instance/formula.hpp"

// Row v holds neighbor_row_stride flags: entry x is true exactly when x is in
// var_neighbor[v]. Entries past num_vars are false. The stride is a multiple
// of 16 covering 0 .. num_vars; 0 means the formula has no rows.

inline const bool* neighbor_row(const solver& s, int32_t v) {
    return s.neighbor_rows + static_cast<size_t>(v) * s.neighbor_row_stride;
}

// Whether rows pay for themselves on the loaded formula: its neighbour lists
// hold at least a sixth of all variables on average, and the rows fit in a
// bounded amount of memory.
bool neighbor_rows_pay_off(solver& s);

// Lays out the rows; needs build_neighbor_relation(). False when out of
// memory, and then there are none.
bool build_neighbor_rows(solver& s);
void free_neighbor_rows(solver& s);
