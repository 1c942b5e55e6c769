// A large candidate set under the 3-SAT rule. After a random start on a
// formula of a million variables the set holds hundreds of thousands of
// members, and both the choice of the best one and the clean-up would walk
// all of them at every step. While the set is large, a tournament tree over
// its positions keeps the best member at its root, and the clean-up and the
// neighbour pass visit only the flipped variable and its neighbours: a flip
// changes no other score. The set itself, its order and every choice stay
// exactly what the walks give.
#pragma once

#include <cstdint>

#include "search/solver.hpp"

// The solver's candidate_tree_enter_size and leave_size are the sizes at
// which the tree takes over and gives back (leave_size at least 1, so the
// tree is off whenever the set is empty). Formulas of fewer than
// candidate_tree_min_vars variables never use it: their sets stay small,
// and their steps are the program's most frequent ones.

// Whether the loaded formula's candidate set can grow large enough.
bool candidate_tree_pays_off(solver& s);

// Reserves the tree for the loaded formula, so that the search itself never
// allocates. Once per run; false when out of memory.
bool prepare_candidate_tree(solver& s);

// Stage 1 of the 3-SAT rule for a non-empty set: switches
// accelerators_on.candidate_tree by the set's size and returns the tree's
// best member, or 0 when the caller walks.
int32_t candidate_tree_pick(solver& s);

// The flip's clean-up and neighbour pass while the tree is on.
void candidate_tree_clean(solver& s, int32_t v);
void candidate_tree_update_neighbors(solver& s, int32_t v);
// Both, and with note the aspiration tree's notes of v's neighbours, where
// the neighbours come from the clause records (accelerators clause_neighbors).
void candidate_tree_clause_pass(solver& s, int32_t v, bool note);
