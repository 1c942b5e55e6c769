#include "search/three_sat/aspiration_tree.hpp"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "instance/formula.hpp"
#include "instance/occurrences.hpp"
#include "search/accelerators.hpp"
#include "search/dense_sets.hpp"
#include "search/three_sat/clause_neighbors.hpp"
#include "search/three_sat/position_tree.hpp"

namespace {

// The flag beside the score: a neighbour that is no member costs no other line.
inline bool member(solver& s, int32_t x) { return s.three_sat.var_records[x].in_unsatvar; }

} // namespace

bool aspiration_tree_pays_off(solver& s) { return s.f->num_vars >= s.three_sat.aspiration_tree_enter_size; }

bool prepare_aspiration_tree(solver& s) {
    s.three_sat.aspiration_noted = aspiration_notes{};
    try {
        const size_t capacity = static_cast<size_t>(s.f->num_vars);
        s.three_sat.aspiration_tree.reserve(capacity, s.unsatvar_stack);
        // Past this many noted positions, a rebuild costs less than the refreshes.
        s.three_sat.aspiration_pending.assign(capacity / 8 + 64, 0);
        s.three_sat.aspiration_is_pending.assign(capacity, 0);
    } catch (const std::bad_alloc&) {
        s.three_sat.aspiration_tree.reserve(0, nullptr);
        s.three_sat.aspiration_pending.clear();
        s.three_sat.aspiration_is_pending.clear();
        return false;
    }
    s.three_sat.aspiration_noted.pending = s.three_sat.aspiration_pending.data();
    s.three_sat.aspiration_noted.is_pending = s.three_sat.aspiration_is_pending.data();
    s.three_sat.aspiration_noted.limit = s.three_sat.aspiration_pending.size();
    return true;
}

void aspiration_tree_invalidate(solver& s) { s.three_sat.aspiration_noted.stale = true; }

bool aspiration_tree_pick(solver& s, int32_t& best) {
    const int32_t fill = s.unsatvar_stack_fill_pointer;
    if (s.accelerators_on.aspiration_tree && fill < s.three_sat.aspiration_tree_leave_size)
        s.accelerators_on.aspiration_tree = false;
    if (!s.accelerators_on.aspiration_tree) {
        if (fill < s.three_sat.aspiration_tree_enter_size) return false;
        s.accelerators_on.aspiration_tree = true;
        s.three_sat.aspiration_noted.stale = true;
    }
    aspiration_notes& n = s.three_sat.aspiration_noted;
    if (n.stale) {
        s.three_sat.aspiration_tree.rebuild();
        n.stale = false;
        for (size_t i = 0; i < n.count; ++i) n.is_pending[n.pending[i]] = 0;
    } else {
        for (size_t i = 0; i < n.count; ++i) {
            s.three_sat.aspiration_tree.refresh(static_cast<size_t>(n.pending[i]));
            n.is_pending[n.pending[i]] = 0;
        }
    }
    n.count = 0;
    const int32_t x = s.three_sat.aspiration_tree.best();
    best = s.three_sat.var_records[x].score > s.ave_weight ? x : 0;
    return true;
}

namespace {

// How far the flip of a variable with repeated entries can move the fill
// pointer: it can take a clause out and back within one flip, so all its
// clauses' entries are the bound.
int64_t entries_that_can_move(solver& s, int32_t v) {
    int64_t entries = 0;
    for (const uint32_t* o = s.f->occ_begin[v]; o != s.f->occ_end[v]; ++o)
        entries += s.f->clause_lit_count[*o >> occ_clause_shift];
    return entries;
}

// v and, with neighbors, its neighbours, where they are members; a position
// noted twice counts once.
void note_members(solver& s, int32_t v, bool neighbors) {
    auto note = [&s](int32_t x) {
        if (member(s, x)) aspiration_tree_note(s, s.three_sat.unsat_var_records[x].unsat_pos);
    };
    note(v);
    if (!neighbors) return;
    if (s.accelerators_on.clause_neighbors)
        for_each_clause_neighbor(s, v, note);
    else
        for (const int32_t* n = s.three_sat.flip_records[v].neighbors; *n != 0; ++n) note(*n);
}

} // namespace

// A flip changes the scores of v and its neighbours only, and the set only by
// removing and adding some of them: each removal moves the top member into
// the removed one's position, each addition takes the position past the top.
// A sweeping flip notes those positions itself; for the flip of a repeating
// variable, every position it writes is one that v or a neighbour held
// before, or one between the lowest and the highest fill pointer it can
// reach. Either way the members whose score changed are v and neighbours, at
// their positions after.
void aspiration_tree_note_before_flip(solver& s, int32_t v) {
    if ((s.three_sat.flip_records[v].entries & repeat_bit) == 0) return;
    s.three_sat.aspiration_fill_before = s.unsatvar_stack_fill_pointer;
    s.three_sat.aspiration_most_moved = entries_that_can_move(s, v);
    note_members(s, v, true);
}

// After the flip and before the stamp of v changes: v's position is noted
// here and refreshed only when the stage next asks, after the stamp.
void aspiration_tree_note_after_flip(solver& s, int32_t v) {
    note_members(s, v, !s.accelerators_on.clause_neighbors); // else the flip's neighbour pass noted them
    if ((s.three_sat.flip_records[v].entries & repeat_bit) == 0) return;
    // The entries bound the move, the variables the positions: a variable in
    // many clauses could otherwise reach past the set's last position.
    const int64_t lo = std::max<int64_t>(0, s.three_sat.aspiration_fill_before - s.three_sat.aspiration_most_moved);
    const int64_t hi = std::min<int64_t>(s.f->num_vars,
                                         s.three_sat.aspiration_fill_before + s.three_sat.aspiration_most_moved);
    for (int64_t p = lo; p < hi; ++p) aspiration_tree_note(s, static_cast<int32_t>(p));
}
