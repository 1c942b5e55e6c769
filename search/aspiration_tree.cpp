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

namespace {

position_tree tree(&unsatvar_stack_fill_pointer);

// Positions to refresh before the next answer; when they would outnumber a
// fraction of the set, the tree is rebuilt instead.
std::vector<int32_t> pending;
size_t pending_limit = 0;
bool stale = false;

// The set's fill pointer before the flip, and how far the flip can move it
// down.
int32_t fill_before = 0;
int64_t most_removed = 0;

inline bool member(int32_t x) { return unsat_app_count[x] > 0; }

inline void note(int32_t p) {
    if (stale) return;
    if (pending.size() >= pending_limit) {
        stale = true;
        pending.clear();
        return;
    }
    pending.push_back(p);
}

} // namespace

bool aspiration_tree_pays_off() { return num_vars >= aspiration_tree_enter_size; }

bool prepare_aspiration_tree() {
    stale = true;
    pending.clear();
    try {
        const size_t capacity = static_cast<size_t>(num_vars);
        tree.reserve(capacity, unsatvar_stack);
        // Past this many noted positions, a rebuild costs less than the refreshes.
        pending_limit = capacity / 8 + 64;
        pending.reserve(pending_limit);
    } catch (const std::bad_alloc&) {
        tree.reserve(0, nullptr);
        return false;
    }
    return true;
}

void aspiration_tree_invalidate() { stale = true; }

bool aspiration_tree_pick(int32_t& best) {
    const int32_t fill = unsatvar_stack_fill_pointer;
    if (accelerators_on.aspiration_tree && fill < aspiration_tree_leave_size) accelerators_on.aspiration_tree = false;
    if (!accelerators_on.aspiration_tree) {
        if (fill < aspiration_tree_enter_size) return false;
        accelerators_on.aspiration_tree = true;
        stale = true;
    }
    if (stale) {
        tree.rebuild();
        stale = false;
    } else {
        for (int32_t p : pending) tree.refresh(static_cast<size_t>(p));
    }
    pending.clear();
    const int32_t x = tree.best();
    best = score[x] > ave_weight ? x : 0;
    return true;
}

namespace {

// How far a flip of v can move the fill pointer. A variable without
// repeated entries moves each of its clauses' counts by one, so only the
// clauses unsatisfied before can leave the set and only those unsatisfied
// after can have joined: their entries bound the removals, and then the
// additions. A variable with repeated entries can take a clause out and back
// within one flip, so all its clauses' entries are the bound.
int64_t entries_that_can_move(int32_t v) {
    const bool all = var_has_repeat[v] != 0;
    int64_t entries = 0;
    for (const uint32_t* o = occ_begin[v]; o != occ_end[v]; ++o) {
        const uint32_t c = *o >> occ_clause_shift;
        if (all || sat_count[c] == 0) entries += clause_lit_count[c];
    }
    return entries;
}

} // namespace

// A flip changes the scores of v and its neighbours only, and the set only by
// removing and adding some of them: each removal moves the top member into
// the removed one's position, each addition takes the position past the top.
// Every position it writes is thus one that v or a neighbour held before, or
// one between the lowest and the highest fill pointer it can reach; and the
// members whose score changed are v and neighbours, at their positions after.
void aspiration_tree_note_before_flip(int32_t v) {
    fill_before = unsatvar_stack_fill_pointer;
    // A swept flip gives the bound afterwards.
    most_removed = var_has_repeat[v] != 0 ? entries_that_can_move(v) : -1;
    if (member(v)) note(index_in_unsatvar_stack[v]);
    for (const int32_t* n = var_neighbor[v]; *n != 0; ++n)
        if (member(*n)) note(index_in_unsatvar_stack[*n]);
}

// After the flip and before the stamp of v changes: v's position is noted
// here and refreshed only when the stage next asks, after the stamp.
void aspiration_tree_note_after_flip(int32_t v, int64_t entries_unsat_before, int64_t entries_unsat_after) {
    if (member(v)) note(index_in_unsatvar_stack[v]);
    for (const int32_t* n = var_neighbor[v]; *n != 0; ++n)
        if (member(*n)) note(index_in_unsatvar_stack[*n]);
    if (most_removed < 0) most_removed = entries_unsat_before;
    const int64_t added = entries_unsat_after >= 0 ? entries_unsat_after : entries_that_can_move(v);
    const int64_t lo = std::max<int64_t>(0, fill_before - most_removed);
    const int64_t hi = fill_before + added;
    for (int64_t p = lo; p < hi; ++p) note(static_cast<int32_t>(p));
}
