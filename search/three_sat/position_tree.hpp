// A tournament tree over the positions of one of the search's dense sets:
// each node holds the position of the best member below it, by the 3-SAT
// rule's order (greater score, then smaller stamp), and on a full tie the
// smaller position, which is the member a walk from position 0 keeps. The
// root thus names what such a walk over the whole set would choose.
//
// The tree does not watch the set: whoever changes a member, its score or
// its stamp refreshes that position (or rebuilds the tree).
//
// A node keeps its winner's score and stamp beside its position, so that a
// refresh compares with the node next to it in the same line instead of
// looking up the sibling's member, record and stamp, three lines at random
// per level. The leaves are not stored: a leaf is its position, below the
// fill pointer, and its key is read from the member itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct var_record;

class position_tree {
public:
    // fill is the set's fill pointer; its array comes with reserve(). The
    // order reads the scores and stamps where the solver keeps them.
    position_tree(const int32_t* fill, var_record* const* records, int32_t* const* stamps)
        : fill_(fill), records_(records), stamps_(stamps) {}

    // Room for a set of up to capacity members, held in members; 0 releases
    // it. Allocates, so it belongs outside the search.
    void reserve(size_t capacity, const int32_t* members);
    size_t capacity() const { return leaves_; }

    // From the set as it is: the leaves up to the larger of the fill pointer
    // and the highest position used before, and the nodes above them.
    void rebuild();

    // Position p took a new member, lost its member, or its member's score
    // or stamp changed.
    void refresh(size_t p);

    // The best member; the set must not be empty.
    int32_t best() const { return members_[node_[1].position]; }

    static constexpr int32_t none = -1; // a leaf past the fill pointer, or a node over only such leaves

    // A node's winner: its key (order_key, position_tree.cpp) and position.
    // Sixteen bytes, so that a node and its sibling share a line.
    struct node {
        int64_t key;
        int32_t position;
        int32_t unused;
    };

private:
    const int32_t* members_ = nullptr;
    const int32_t* fill_;
    var_record* const* records_;
    int32_t* const* stamps_;
    std::vector<node> node_; // node_[1] is the root; node i's children are 2i and 2i + 1, leaves from leaves_ on
    size_t leaves_ = 0;      // at least 2 once reserved, so the root is a node
    size_t used_ = 0;        // leaves from here on hold none
};
