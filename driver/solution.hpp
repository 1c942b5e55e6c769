// The report's side of the final check of the assignment (the check itself
// is first_unsatisfied_clause, search/check.hpp), and the value lines.
#pragma once

#include <cstdint>
#include <string>

#include "search/solver.hpp"

// 1 when cur_soln satisfies every clause; otherwise appends the diagnostic
// of the first clause that fails (its number, its literals, their values;
// lines ended by line breaks) to diagnostic and returns 0.
int32_t check_solution(solver& s, std::string& diagnostic);

// "v " lines of ten literals each, then the remaining literals and "0",
// appended to text, each line ended by a line break.
void append_solution(solver& s, std::string& text);
