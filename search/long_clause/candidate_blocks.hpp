// A large candidate set under the long-clause rule. After a random start on
// a formula of 100,000 variables the set holds thousands of members, and
// both the choice of the best member and the flip's clean-up walked all of
// them at every step. While the set is large:
//   - the clean-up looks only at the flipped variable and its neighbours:
//     a flip changes no other score, and a weighting step only raises
//     scores, so no other member can have dropped to 0 or below;
//   - the choice reads the highest score of each block of positions and
//     walks only the blocks that hold the highest score overall. The rule
//     compares scores first, so the walk over the whole set ends with the
//     walk over just its members of the highest score, in position order
//     (the rest of the rule is not transitive; that order is kept). It
//     passes over a block none of whose members can beat the best so far,
//     and within a block goes from one member that beats it to the next:
//     those between would leave it as it is.
// The set itself, its order and every choice stay what the walks give.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

#include "search/solver.hpp"

inline constexpr int32_t candidate_block_size = 16;

inline size_t candidate_block_of(int32_t position) { return static_cast<size_t>(position) / candidate_block_size; }

// Block b's highest score may have fallen: it is computed again before the
// next choice.
inline void candidate_block_stale(long_clause_state& l, size_t b) {
    if (l.block_stale[b]) return;
    l.block_stale[b] = 1;
    l.stale_blocks[l.stale_block_count++] = static_cast<int32_t>(b);
}

// Position p's keys: what the choice compares of its member x (a member's
// stamp stays while it is one: a flip takes its variable out of the set).
inline void candidate_block_key(long_clause_state& l, const int32_t* stamps, int32_t x, int32_t p) {
    l.key_score[p] = l.score[x];
    l.key_pscore[p] = l.pscore[x];
    l.key_stamp[p] = stamps[x];
}

// Position p of block b into the block's highest score and, among its
// members of that score, the smallest stamp and the highest pscore; first:
// the block's first position.
inline void candidate_block_merge(long_clause_state& l, size_t b, int32_t p, bool first) {
    const int32_t score = l.key_score[p];
    if (first || score > l.block_max[b]) {
        l.block_max[b] = score;
        l.block_oldest[b] = l.key_stamp[p];
        l.block_pscore[b] = l.key_pscore[p];
    } else if (score == l.block_max[b]) {
        l.block_oldest[b] = l.key_stamp[p] < l.block_oldest[b] ? l.key_stamp[p] : l.block_oldest[b];
        l.block_pscore[b] = l.key_pscore[p] > l.block_pscore[b] ? l.key_pscore[p] : l.block_pscore[b];
    }
}

// Member x just took position p, at the top of the set.
inline void candidate_block_took(long_clause_state& l, const int32_t* stamps, int32_t x, int32_t p) {
    candidate_block_key(l, stamps, x, p);
    candidate_block_merge(l, candidate_block_of(p), p, p % candidate_block_size == 0);
}

// Whether the blocks are kept (the set is large), switched by its size; a
// switch on lays the blocks out from the set as it is. Part of the choice.
bool switch_candidate_blocks(solver& s);
inline bool candidate_blocks_on(solver& s) {
    const long_clause_state& l = s.long_clause;
    const bool stays = l.blocks_on ? s.goodvar_stack_fill_pointer >= l.blocks_leave_size
                                   : s.goodvar_stack_fill_pointer < l.blocks_enter_size;
    return stays ? l.blocks_on : switch_candidate_blocks(s);
}
// Off, and the set left as it is: at a try's start.
void candidate_blocks_off(solver& s);
// The keys and blocks afresh: a weighting step raised many scores and let
// members in.
void candidate_blocks_relay(solver& s);
// The best candidate of a non-empty set while the blocks are on.
int32_t candidate_blocks_pick(solver& s);
