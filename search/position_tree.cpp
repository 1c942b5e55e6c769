#include "search/position_tree.hpp"

#include <algorithm>

#include "search/order.hpp"

void position_tree::reserve(size_t capacity, const int32_t* members) {
    members_ = members;
    size_t want = capacity > 0 ? 1 : 0;
    while (want < capacity) want *= 2;
    leaves_ = want;
    node_.assign(2 * leaves_, none);
    used_ = 0;
}

namespace {

// The arrays a comparison reads, loaded once per refresh or rebuild: the
// node stores in between could, for all the compiler knows, move them.
struct order_view {
    const int32_t* members;
    const var_record* records;
    const int32_t* stamps;
    int32_t winner(int32_t a, int32_t b) const {
        if (a == position_tree::none) return b;
        if (b == position_tree::none) return a;
        return candidate_better(records, stamps, members[b], members[a]) ? b : a;
    }
};

} // namespace

// A node that keeps its winner, and whose winner is not p, changes nothing
// above it: the nodes there compare only winners of whole subtrees, and no
// key but p's changed (any other changed position gets a refresh of its own,
// which climbs for as long as that position wins).
void position_tree::refresh(size_t p) {
    const order_view order{members_, *records_, *stamps_};
    int32_t* const node = node_.data();
    size_t i = leaves_ + p;
    const int32_t self = static_cast<int32_t>(p);
    node[i] = static_cast<int64_t>(p) < *fill_ ? self : none;
    if (p >= used_) used_ = p + 1;
    for (i >>= 1; i >= 1; i >>= 1) {
        const int32_t w = order.winner(node[2 * i], node[2 * i + 1]);
        if (w == node[i] && w != self) return;
        node[i] = w;
    }
}

void position_tree::rebuild() {
    const order_view order{members_, *records_, *stamps_};
    const size_t fill = static_cast<size_t>(*fill_);
    const size_t span = std::max(used_, fill);
    for (size_t p = 0; p < span; ++p) node_[leaves_ + p] = p < fill ? static_cast<int32_t>(p) : none;
    for (size_t lo = leaves_, hi = leaves_ + span; lo > 1;) {
        lo /= 2;
        hi = (hi + 1) / 2; // the parents of [lo, hi) one level down
        for (size_t i = lo; i < hi; ++i) node_[i] = order.winner(node_[2 * i], node_[2 * i + 1]);
    }
    used_ = fill;
}
