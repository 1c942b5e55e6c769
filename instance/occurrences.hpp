// The variable lists of the formula, and copies of the literal lists laid out
// for the flip's sweeps. The copies hold nothing the clause lists do not;
// they exist so that a flip reads four bytes per occurrence, in order, and
// knows the sign without a test. Both come from one scattered pass over the
// clause lists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "instance/formula.hpp"

// Every occurrence of v as clause << 6 | position of the literal in its
// clause (the position is exact for clauses of at most 64 literals, which
// are the ones with a truth mask). The positive occurrences come first, then
// the negative ones, each part in ascending clause order.
// (formula::occ_begin, occ_split: the first negative one, occ_end)
inline constexpr int occ_clause_shift = 6;
inline constexpr uint32_t occ_position_mask = 63;

// 1 when v stands twice in some clause. Such a variable's entries in one
// clause interact within one flip, so its flips take the ordered path.
// (formula::var_has_repeat)

// The variables of each clause, four bytes a literal, in clause order, all
// clauses one after another in clause_var_pool: clause c's start at c *
// uniform_clause_len, or where the lengths differ, where its list starts
// in the clause pool less one closing entry per clause before it.
// clause_vars_of finds them. Held only beside the neighbour lists
// (neighbor_lists_wanted), and released for uniform 3-SAT once they are
// built.
// (formula::clause_var_pool)

inline constexpr int32_t max_masked_clause_len = 64;

// The length of every clause when all have the same one, else 0: lets the
// flips walk clauses with a length known at compile time.
// (formula::uniform_clause_len)

inline const int32_t* clause_vars_of(const formula& f, int32_t c) {
    return f.uniform_clause_len > 0 ? f.clause_var_pool + static_cast<size_t>(c) * f.uniform_clause_len
                                    : f.clause_var_pool + (f.clause_lit.offset(static_cast<size_t>(c)) - c);
}

// Builds the variable lists of the formula (from the clause lists and the
// reader's occurrence counts, which it releases) together with these
// copies; false when out of memory. Released by free_memory().
bool build_variable_lists(formula& f);
void free_occurrences(formula& f);
