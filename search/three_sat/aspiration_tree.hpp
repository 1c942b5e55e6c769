// The aspiration stage of the 3-SAT rule on a large formula. Its walk over
// every variable of the unsatisfied clauses keeps the first one scoring
// above ave_weight and then any better one; that is the best variable of the
// whole set by the candidate order, if its score is above ave_weight, and
// none otherwise. With some 100,000 such variables the walk took a third of
// the time of a run on a formula of a million variables, though it runs at
// about one step in a hundred. While the set is large, a tree over its
// positions answers instead.
//
// The tree is brought up to date only when the stage asks: while it is on,
// the 3-SAT flip notes the positions it may change, and a weighting step,
// which changes every member's score, has it rebuilt.
#pragma once

#include <cstddef>
#include <cstdint>

#include "search/solver.hpp"

// The solver's aspiration_tree_enter_size and leave_size are the sizes at
// which the tree takes over and gives back (leave_size at least 1).

// Whether the loaded formula is large enough for the tree to pay off.
bool aspiration_tree_pays_off(solver& s);

// Reserves the tree for the loaded formula, so that the search itself never
// allocates. Once per run; false when out of memory.
bool prepare_aspiration_tree(solver& s);

// The aspiration stage while the set is large: true when the tree answered,
// with best the chosen variable or 0 when none scores above ave_weight;
// false when the caller walks. Switches accelerators_on.aspiration_tree by
// the set's size.
bool aspiration_tree_pick(solver& s, int32_t& best);

// A weighting step changed the score of every member.
void aspiration_tree_invalidate(solver& s);

// While the tree is on, the 3-SAT flip of v calls these before it changes
// anything and after it is done (before v's new stamp). A flip that sweeps
// v's occurrences notes every position of the set it writes as it writes
// it; the flip of a variable that repeats in a clause does not, and these
// note the range of positions it can reach instead.
void aspiration_tree_note_before_flip(solver& s, int32_t v);
void aspiration_tree_note_after_flip(solver& s, int32_t v);

// Position p of the set took a new member, lost its member, or its member's
// score or stamp changed.
inline void aspiration_tree_note(solver& s, int32_t p) { s.three_sat.note_unsatvar_position(p); }
