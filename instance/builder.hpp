// Builds a formula clause by clause: what the reader does with each clause
// it has read, for the reader and for callers that hold their clauses as
// numbers, so that both build exactly the same formula.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "instance/formula.hpp"

struct formula_builder {
    formula* target = nullptr;        // the formula being built
    int32_t next_clause = 0;          // the number of the clause stored next
    std::vector<int32_t> sorted_vars; // scratch for the repeats of long clauses
};

// What the capacities accept: at most MAX_VARS - 1 variables and
// MAX_CLAUSES - 1 clauses.
inline bool within_capacity(int64_t vars, int64_t clauses) {
    return vars <= MAX_VARS - 1 && clauses <= MAX_CLAUSES - 1;
}

// For the counts of a problem line within the capacities, neither
// negative: replaces f's lists by empty, zeroed arrays laid out for them,
// sets num_vars and num_clauses and starts the length bounds and the
// first empty clause; b then builds f. Throws std::bad_alloc.
void begin_formula(formula_builder& b, formula& f, int32_t vars, int32_t clauses);

// Stores the next clause: count literals, each nonzero with its variable in
// 1 to num_vars, ended on line (for the first empty clause's report).
// Throws std::bad_alloc.
void store_clause(formula_builder& b, const int32_t* lits, int32_t count, int64_t line);

// After the last clause: the variable lists, the neighbour relation and
// the instance class. Throws std::bad_alloc; polls the reading.
void finish_formula(formula_builder& b);
