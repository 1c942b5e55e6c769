// The final check of the assignment against every clause, independent of
// the search's bookkeeping, and the value lines.
#pragma once

#include <cstdint>

// 1 when cur_soln satisfies every clause; otherwise prints the diagnostic of
// the first clause that fails (its number, its literals, their values) and
// returns 0.
int32_t verify_sol();

// "v " lines of ten literals each, then the remaining literals and "0".
void print_solution();
