#include "search/candidate_tree.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <functional>
#include <vector>

#include "instance/store.hpp"
#include "search/pick.hpp"
#include "search/state.hpp"

int32_t candidate_tree_enter_size = 2048;
int32_t candidate_tree_leave_size = 512;
bool candidate_tree_active = false;

namespace {

constexpr int32_t none = -1;

// node[1] is the root, node[leaves + p] the leaf of position p; a leaf past
// the fill pointer, and a node over only such leaves, holds none.
std::vector<int32_t> node;
size_t leaves = 0;
size_t used = 0; // leaves below this may hold a position; all above hold none

std::vector<int32_t> position; // a member's position in goodvar_stack, while the tree is on
std::vector<int32_t> doomed;   // the clean-up's positions to empty

inline int32_t winner(int32_t a, int32_t b) {
    if (a == none) return b;
    if (b == none) return a;
    return candidate_better(goodvar_stack[b], goodvar_stack[a]) ? b : a;
}

// Position p took a new member, lost its member, or its member's score or
// stamp changed.
void refresh(size_t p) {
    size_t i = leaves + p;
    node[i] = static_cast<int64_t>(p) < goodvar_stack_fill_pointer ? static_cast<int32_t>(p) : none;
    if (p >= used) used = p + 1;
    for (i >>= 1; i >= 1; i >>= 1) node[i] = winner(node[2 * i], node[2 * i + 1]);
}

void push_member(int32_t x) {
    position[x] = goodvar_stack_fill_pointer;
    push_goodvar(x);
    refresh(static_cast<size_t>(position[x]));
}

void enter() {
    const size_t fill = static_cast<size_t>(goodvar_stack_fill_pointer);
    for (size_t p = 0; p < fill; ++p) {
        const int32_t x = goodvar_stack[p];
        position[x] = static_cast<int32_t>(p);
        assert(score[x] > 0 && "a flip's full clean-up ran since the last weighting step");
    }
    // Only the leaves below the high-water mark of earlier use can hold
    // anything, so the rebuild covers those levels' prefixes alone.
    const size_t span = std::max(used, fill);
    for (size_t p = 0; p < span; ++p) node[leaves + p] = p < fill ? static_cast<int32_t>(p) : none;
    for (size_t lo = leaves, hi = leaves + span; lo > 1;) {
        lo /= 2;
        hi = (hi + 1) / 2; // the parents of [lo, hi) one level down
        for (size_t i = lo; i < hi; ++i) node[i] = winner(node[2 * i], node[2 * i + 1]);
    }
    used = fill;
    candidate_tree_active = true;
}

} // namespace

void prepare_candidate_tree() {
    candidate_tree_active = false;
    size_t want = 1;
    while (want < static_cast<size_t>(num_vars)) want *= 2;
    if (num_vars < candidate_tree_enter_size) want = 0;
    leaves = want;
    node.assign(2 * leaves, none);
    used = 0;
    position.assign(leaves > 0 ? static_cast<size_t>(num_vars) + 1 : 0, 0);
    doomed.reserve(position.size());
}

void candidate_tree_leave() { candidate_tree_active = false; }

int32_t candidate_tree_pick() {
    const int32_t fill = goodvar_stack_fill_pointer;
    if (candidate_tree_active && fill < candidate_tree_leave_size) candidate_tree_leave();
    if (!candidate_tree_active) {
        if (fill < candidate_tree_enter_size || leaves < static_cast<size_t>(fill)) return 0;
        enter();
    }
    return goodvar_stack[node[1]];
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
        if (already_in_goodvar_stack[x] && score[x] <= 0) doomed.push_back(position[x]);
    };
    consider(v);
    for (const int32_t* n = var_neighbor[v]; *n != 0; ++n) consider(*n);
    std::sort(doomed.begin(), doomed.end(), std::greater<>());

    for (int32_t p : doomed) {
        const int32_t x = goodvar_stack[p];
        const int32_t top = --goodvar_stack_fill_pointer;
        already_in_goodvar_stack[x] = 0;
        if (p != top) {
            const int32_t moved = goodvar_stack[top];
            goodvar_stack[p] = moved;
            position[moved] = p;
        }
        refresh(static_cast<size_t>(top));
        if (p != top) refresh(static_cast<size_t>(p));
    }
}

// As the list pass, and every neighbour that stays a member is refreshed:
// its score may have changed. v itself is no member now: it had a positive
// score if it was one, and the flip turned its sign.
void candidate_tree_update_neighbors(int32_t v) {
    for (const int32_t* n = var_neighbor[v]; *n != 0; ++n) {
        const int32_t x = *n;
        conf_change[x] = true;
        if (already_in_goodvar_stack[x])
            refresh(static_cast<size_t>(position[x]));
        else if (score[x] > 0)
            push_member(x);
    }
    assert(!already_in_goodvar_stack[v]);
}
