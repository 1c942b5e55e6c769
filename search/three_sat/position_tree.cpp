#include "search/three_sat/position_tree.hpp"

#include <algorithm>
#include <limits>

#include "search/three_sat/records.hpp"

namespace {

using tree_node = position_tree::node;

// The order of candidate_better (order.hpp) as one integer: greater
// score, then smaller stamp, is a greater key. The stamp's bits are mapped
// so that unsigned order follows signed order, then reversed.
inline int64_t order_key(int32_t score, int32_t stamp) {
    const uint32_t later = static_cast<uint32_t>(stamp) ^ 0x80000000u;
    return static_cast<int64_t>(static_cast<uint64_t>(static_cast<int64_t>(score)) << 32 | ~later);
}

// Below every member's key: a member ties with it only at the least score
// and the greatest stamp together, which no search reaches.
constexpr tree_node empty{std::numeric_limits<int64_t>::min(), position_tree::none, 0};

// The arrays a leaf's key is read from, loaded once per refresh or rebuild:
// the node stores in between could, for all the compiler knows, move them.
struct order_view {
    const int32_t* members;
    const var_record* records;
    const int32_t* stamps;
    int32_t fill;
    tree_node leaf(size_t p) const {
        if (static_cast<int64_t>(p) >= fill) return empty;
        const int32_t x = members[p];
        return {order_key(records[x].score, stamps[x]), static_cast<int32_t>(p), 0};
    }
};

// a holds the lower positions and keeps a full tie.
inline tree_node winner(const tree_node& a, const tree_node& b) { return b.key > a.key ? b : a; }

} // namespace

void position_tree::reserve(size_t capacity, const int32_t* members) {
    members_ = members;
    size_t want = capacity > 0 ? 2 : 0;
    while (want < capacity) want *= 2;
    leaves_ = want;
    node_.assign(leaves_, empty);
    used_ = 0;
}

// A node that keeps its winner, and whose winner is not p, changes nothing
// above it: the nodes there compare only winners of whole subtrees, and no
// key but p's changed (any other changed position gets a refresh of its own,
// which climbs for as long as that position wins). Its key then is the one
// it holds already.
void position_tree::refresh(size_t p) {
    const order_view order{members_, *records_, *stamps_, *fill_};
    node* const nodes = node_.data();
    const int32_t self = static_cast<int32_t>(p);
    if (p >= used_) used_ = p + 1;
    const size_t first = p & ~size_t{1};
    const tree_node start = winner(order.leaf(first), order.leaf(first + 1));
    // The winner climbs in two registers, not as a node in memory.
    int64_t key = start.key;
    int32_t position = start.position;
    for (size_t i = (leaves_ + p) >> 1;; i >>= 1) {
        node& n = nodes[i];
        if (n.position == position && position != self) return;
        n.key = key;
        n.position = position;
        if (i == 1) return;
        const node& sibling = nodes[i ^ 1];
        // A sibling on the left holds the lower positions and keeps a tie.
        const bool taken = sibling.key > key || ((i & 1) != 0 && sibling.key == key);
        key = taken ? sibling.key : key;
        position = taken ? sibling.position : position;
    }
}

void position_tree::rebuild() {
    const order_view order{members_, *records_, *stamps_, *fill_};
    const size_t span = std::max(used_, static_cast<size_t>(order.fill));
    size_t lo = leaves_ / 2, hi = (leaves_ + span + 1) / 2; // the nodes over the leaves [0, span)
    for (size_t i = lo; i < hi; ++i) {
        const size_t first = 2 * i - leaves_;
        node_[i] = winner(order.leaf(first), order.leaf(first + 1));
    }
    while (lo > 1) {
        lo /= 2;
        hi = (hi + 1) / 2; // the parents of [lo, hi) one level down
        for (size_t i = lo; i < hi; ++i) node_[i] = winner(node_[2 * i], node_[2 * i + 1]);
    }
    used_ = static_cast<size_t>(order.fill);
}
