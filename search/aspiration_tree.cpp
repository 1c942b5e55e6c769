#include "search/aspiration_tree.hpp"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "instance/occurrences.hpp"
#include "instance/store.hpp"
#include "search/accelerators.hpp"
#include "search/position_tree.hpp"
#include "search/state.hpp"

int32_t aspiration_tree_enter_size = 2048;
int32_t aspiration_tree_leave_size = 512;

aspiration_notes aspiration_noted;

namespace {

position_tree tree(&unsatvar_stack_fill_pointer);
std::vector<int32_t> pending;
std::vector<uint8_t> is_pending;

// The set's fill pointer before the flip of a repeating variable, and how
// far the flip can move it either way.
int32_t fill_before = 0;
int64_t most_moved = 0;

// The flag beside the score: a neighbour that is no member costs no other line.
inline bool member(int32_t x) { return var_records[x].in_unsatvar; }

} // namespace

bool aspiration_tree_pays_off() { return num_vars >= aspiration_tree_enter_size; }

bool prepare_aspiration_tree() {
    aspiration_noted = aspiration_notes{};
    try {
        const size_t capacity = static_cast<size_t>(num_vars);
        tree.reserve(capacity, unsatvar_stack);
        // Past this many noted positions, a rebuild costs less than the refreshes.
        pending.assign(capacity / 8 + 64, 0);
        is_pending.assign(capacity, 0);
    } catch (const std::bad_alloc&) {
        tree.reserve(0, nullptr);
        pending.clear();
        is_pending.clear();
        return false;
    }
    aspiration_noted.pending = pending.data();
    aspiration_noted.is_pending = is_pending.data();
    aspiration_noted.limit = pending.size();
    return true;
}

void aspiration_tree_invalidate() { aspiration_noted.stale = true; }

bool aspiration_tree_pick(int32_t& best) {
    const int32_t fill = unsatvar_stack_fill_pointer;
    if (accelerators_on.aspiration_tree && fill < aspiration_tree_leave_size) accelerators_on.aspiration_tree = false;
    if (!accelerators_on.aspiration_tree) {
        if (fill < aspiration_tree_enter_size) return false;
        accelerators_on.aspiration_tree = true;
        aspiration_noted.stale = true;
    }
    aspiration_notes& n = aspiration_noted;
    if (n.stale) {
        tree.rebuild();
        n.stale = false;
        for (size_t i = 0; i < n.count; ++i) n.is_pending[n.pending[i]] = 0;
    } else {
        for (size_t i = 0; i < n.count; ++i) {
            tree.refresh(static_cast<size_t>(n.pending[i]));
            n.is_pending[n.pending[i]] = 0;
        }
    }
    n.count = 0;
    const int32_t x = tree.best();
    best = var_records[x].score > ave_weight ? x : 0;
    return true;
}

namespace {

// How far the flip of a variable with repeated entries can move the fill
// pointer: it can take a clause out and back within one flip, so all its
// clauses' entries are the bound.
int64_t entries_that_can_move(int32_t v) {
    int64_t entries = 0;
    for (const uint32_t* o = occ_begin[v]; o != occ_end[v]; ++o) entries += clause_lit_count[*o >> occ_clause_shift];
    return entries;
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
void aspiration_tree_note_before_flip(int32_t v) {
    if ((flip_records[v].entries & repeat_bit) == 0) return;
    fill_before = unsatvar_stack_fill_pointer;
    most_moved = entries_that_can_move(v);
    if (member(v)) aspiration_tree_note(unsat_var_records[v].unsat_pos);
    for (const int32_t* n = flip_records[v].neighbors; *n != 0; ++n)
        if (member(*n)) aspiration_tree_note(unsat_var_records[*n].unsat_pos);
}

// After the flip and before the stamp of v changes: v's position is noted
// here and refreshed only when the stage next asks, after the stamp.
void aspiration_tree_note_after_flip(int32_t v) {
    if (member(v)) aspiration_tree_note(unsat_var_records[v].unsat_pos);
    for (const int32_t* n = flip_records[v].neighbors; *n != 0; ++n)
        if (member(*n)) aspiration_tree_note(unsat_var_records[*n].unsat_pos);
    if ((flip_records[v].entries & repeat_bit) == 0) return;
    const int64_t lo = std::max<int64_t>(0, fill_before - most_moved);
    const int64_t hi = fill_before + most_moved;
    for (int64_t p = lo; p < hi; ++p) aspiration_tree_note(static_cast<int32_t>(p));
}
