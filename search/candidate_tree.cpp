#include "search/candidate_tree.hpp"

#include <algorithm>
#include <cassert>
#include <functional>
#include <new>
#include <vector>

#include "instance/store.hpp"
#include "search/accelerators.hpp"
#include "search/position_tree.hpp"
#include "search/state.hpp"

// A walk over the set costs about as much as the tree's upkeep at some 128
// members: on a 100,000-variable 3-SAT formula, entering at 2,048 left
// walks of a thousand members at every step for most of the first million.
int32_t candidate_tree_enter_size = 256;
int32_t candidate_tree_leave_size = 64;
int32_t candidate_tree_min_vars = 2048;

namespace {

position_tree tree(&goodvar_stack_fill_pointer);
std::vector<int32_t> position; // a member's position in goodvar_stack, while the tree is on
std::vector<int32_t> doomed;   // the clean-up's positions to empty

void push_member(int32_t x) {
    position[x] = goodvar_stack_fill_pointer;
    push_goodvar<true>(x);
    tree.refresh(static_cast<size_t>(position[x]));
}

void enter() {
    for (int32_t p = 0; p < goodvar_stack_fill_pointer; ++p) {
        const int32_t x = goodvar_stack[p];
        position[x] = p;
        assert(var_records[x].score > 0 && "a flip's full clean-up ran since the last weighting step");
    }
    tree.rebuild();
    accelerators_on.candidate_tree = true;
}

} // namespace

bool candidate_tree_pays_off() { return num_vars >= std::max(candidate_tree_min_vars, candidate_tree_enter_size); }

bool prepare_candidate_tree() {
    try {
        const size_t capacity = static_cast<size_t>(num_vars);
        tree.reserve(capacity, goodvar_stack);
        position.assign(capacity + 1, 0);
        doomed.reserve(position.size());
    } catch (const std::bad_alloc&) {
        tree.reserve(0, nullptr);
        return false;
    }
    return true;
}

int32_t candidate_tree_pick() {
    const int32_t fill = goodvar_stack_fill_pointer;
    if (accelerators_on.candidate_tree && fill < candidate_tree_leave_size) accelerators_on.candidate_tree = false;
    if (!accelerators_on.candidate_tree) {
        if (fill < candidate_tree_enter_size) return 0;
        enter();
    }
    return tree.best();
}

// The walk from the top drops every member without a positive score and
// moves the top member into its slot. A member that is examined is always
// the one first there, and the top member moved down always one that stays,
// so it is enough to visit the members that can have lost their score by
// descending position. While the tree is on, no weighting step runs (they
// run only when the set is empty), so those are v and its neighbours.
void candidate_tree_clean(int32_t v) {
    doomed.clear();
    auto consider = [](int32_t x) {
        if (var_records[x].in_goodvar && var_records[x].score <= 0) doomed.push_back(position[x]);
    };
    consider(v);
    for (const int32_t* n = flip_records[v].neighbors; *n != 0; ++n) consider(*n);
    std::sort(doomed.begin(), doomed.end(), std::greater<>());

    for (int32_t p : doomed) {
        const int32_t x = goodvar_stack[p];
        const int32_t top = --goodvar_stack_fill_pointer;
        var_records[x].in_goodvar = 0;
        if (p != top) {
            const int32_t moved = goodvar_stack[top];
            goodvar_stack[p] = moved;
            position[moved] = p;
        }
        tree.refresh(static_cast<size_t>(top));
        if (p != top) tree.refresh(static_cast<size_t>(p));
    }
}

// As the list pass, and every neighbour that stays a member is refreshed:
// its score may have changed. v itself is no member now: it had a positive
// score if it was one, and the flip turned its sign.
void candidate_tree_update_neighbors(int32_t v) {
    for (const int32_t* n = flip_records[v].neighbors; *n != 0; ++n) {
        const int32_t x = *n;
        var_records[x].conf_change = true;
        if (var_records[x].in_goodvar)
            tree.refresh(static_cast<size_t>(position[x]));
        else if (var_records[x].score > 0)
            push_member(x);
    }
    assert(!var_records[v].in_goodvar);
}
