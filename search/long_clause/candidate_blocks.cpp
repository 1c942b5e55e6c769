#include "search/long_clause/candidate_blocks.hpp"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

size_t blocks_of(const solver& s) {
    return (static_cast<size_t>(s.goodvar_stack_fill_pointer) + candidate_block_size - 1) / candidate_block_size;
}

void compute_block(solver& s, size_t b) {
    long_clause_state& l = s.long_clause;
    const int32_t begin = static_cast<int32_t>(b) * candidate_block_size;
    const int32_t end = std::min(begin + candidate_block_size, s.goodvar_stack_fill_pointer);
    l.block_max[b] = INT32_MIN;
    for (int32_t p = begin; p < end; ++p) candidate_block_merge(l, b, p, p == begin);
    l.block_stale[b] = 0;
}

// The keys of every position from the members, and every block afresh.
void lay_out(solver& s) {
    long_clause_state& l = s.long_clause;
    for (int32_t p = 0; p < s.goodvar_stack_fill_pointer; ++p)
        candidate_block_key(l, s.time_stamp, s.goodvar_stack[p], p);
    for (int32_t i = 0; i < l.stale_block_count; ++i) l.block_stale[l.stale_blocks[i]] = 0;
    l.stale_block_count = 0;
    for (size_t b = 0, n = blocks_of(s); b < n; ++b) compute_block(s, b);
}

// Bit i set when key[i] equals top, for i in 0 .. 15.
inline unsigned equal_keys(const int32_t* key, int32_t top) {
#if defined(__SSE2__)
    const __m128i t = _mm_set1_epi32(top);
    unsigned bits = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(key + 4 * i));
        bits |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(k, t)))) << (4 * i);
    }
    return bits;
#else
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i) bits |= unsigned{key[i] == top} << i;
    return bits;
#endif
}

// Bit i set when the member at i, of the same score, beats one with
// best_stamp and best_pscore by stages 1 and 2 of the rule: older by the
// window or more, or within it with a higher pscore.
inline unsigned beating_keys(const int32_t* stamps, const int32_t* pscores, int32_t best_stamp, int32_t best_pscore,
                             int32_t window) {
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi32(best_stamp - window), high = _mm_set1_epi32(best_stamp + window);
    const __m128i bar = _mm_set1_epi32(best_pscore);
    unsigned bits = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stamps + 4 * i));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pscores + 4 * i));
        const __m128i newer_than_low = _mm_cmpgt_epi32(t, low);
        const __m128i within = _mm_and_si128(newer_than_low, _mm_cmplt_epi32(t, high));
        const __m128i wins = _mm_or_si128(_mm_and_si128(within, _mm_cmpgt_epi32(q, bar)),
                                          _mm_andnot_si128(newer_than_low, _mm_set1_epi32(-1)));
        bits |= static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(wins))) << (4 * i);
    }
    return bits;
#else
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i) {
        const int32_t d = stamps[i] - best_stamp;
        const bool wins = (d < 0 ? -d : d) < window ? pscores[i] > best_pscore : stamps[i] < best_stamp;
        bits |= unsigned{wins} << i;
    }
    return bits;
#endif
}

} // namespace

bool switch_candidate_blocks(solver& s) {
    long_clause_state& l = s.long_clause;
    // Neighbour rows come with few variables, and their pass sets the flags
    // a row at a time.
    if (!l.blocks_on && s.goodvar_stack_fill_pointer >= l.blocks_enter_size && !s.accelerators_on.neighbor_rows) {
        for (int32_t p = 0; p < s.goodvar_stack_fill_pointer; ++p) l.candidate_position[s.goodvar_stack[p]] = p;
        lay_out(s);
        l.blocks_on = true;
    } else if (l.blocks_on && s.goodvar_stack_fill_pointer < l.blocks_leave_size) {
        candidate_blocks_off(s);
    }
    return l.blocks_on;
}

void candidate_blocks_off(solver& s) {
    long_clause_state& l = s.long_clause;
    for (int32_t i = 0; i < l.stale_block_count; ++i) l.block_stale[l.stale_blocks[i]] = 0;
    l.stale_block_count = 0;
    l.blocks_on = false;
}

void candidate_blocks_relay(solver& s) { lay_out(s); }

int32_t candidate_blocks_pick(solver& s) {
    long_clause_state& l = s.long_clause;
    for (int32_t i = 0; i < l.stale_block_count; ++i) compute_block(s, static_cast<size_t>(l.stale_blocks[i]));
    l.stale_block_count = 0;
    const size_t n = blocks_of(s);
    const int32_t top = *std::max_element(l.block_max, l.block_max + n);
    // The keys past the fill pointer are left from earlier members; a
    // block's bits stop there.
    const int32_t fill = s.goodvar_stack_fill_pointer, window = l.delta_age;
    int32_t best = -1, best_stamp = 0, best_pscore = 0;
    for (size_t b = 0; b < n; ++b) {
        if (l.block_max[b] != top) continue;
        // No member of the block can win against best: all are newer by the
        // window or more, or none is older by it and none has a higher pscore.
        if (best >= 0 && (l.block_oldest[b] >= best_stamp + window ||
                          (l.block_oldest[b] > best_stamp - window && l.block_pscore[b] <= best_pscore)))
            continue;
        const int32_t begin = static_cast<int32_t>(b) * candidate_block_size;
        unsigned tied = equal_keys(l.key_score + begin, top);
        if (fill - begin < candidate_block_size) tied &= (1u << (fill - begin)) - 1;
        if (best < 0) {
            const int32_t p = begin + __builtin_ctz(tied);
            best = p, best_stamp = l.key_stamp[p], best_pscore = l.key_pscore[p];
            tied &= tied - 1;
        }
        // The members that would beat best, in order: those between them
        // would leave it as it is.
        while (tied != 0) {
            const unsigned beating = tied & beating_keys(l.key_stamp + begin, l.key_pscore + begin, best_stamp,
                                                         best_pscore, window);
            if (beating == 0) break;
            const int first = __builtin_ctz(beating);
            const int32_t p = begin + first;
            best = p, best_stamp = l.key_stamp[p], best_pscore = l.key_pscore[p];
            tied &= ~((2u << first) - 1);
        }
    }
    return s.goodvar_stack[best];
}
