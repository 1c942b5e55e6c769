#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "search/flip_parts.hpp"
#include "search/long_clause/candidate_blocks.hpp"
#include "search/long_clause/clause_fields.hpp"
#include "search/long_clause/satisfier_pair.hpp"
#include "search/long_clause/strategy.hpp"
#include "search/neighbor_rows.hpp"

namespace {

// Bit i set when score[base + i] > 0, for i in 0 .. 3.
inline unsigned positive_scores(const int32_t* score, size_t base) {
#if defined(__SSE2__)
    const __m128i scores = _mm_loadu_si128(reinterpret_cast<const __m128i*>(score + base));
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(scores, _mm_setzero_si128()))));
#else
    return unsigned{score[base] > 0} | unsigned{score[base + 1] > 0} << 1 | unsigned{score[base + 2] > 0} << 2 |
           unsigned{score[base + 3] > 0} << 3;
#endif
}

// Neighbour pass: every neighbour of v (ascending) has its configuration
// changed; those with positive score join the candidate set in that order.
// With neighbour rows the arrays take the flags a row at a time, and the
// scores are tested sixteen at a time: few variables have a positive score
// after a flip.
inline void update_neighbors(solver& s, int32_t v) {
    long_clause_state& l = s.long_clause;
    if (!s.accelerators_on.neighbor_rows) {
        for (const int32_t* n = s.f->var_neighbor[v]; *n != 0; ++n) {
            const int32_t x = *n;
            l.conf_change[x] = true;
            if (l.score[x] > 0 && l.already_in_goodvar_stack[x] == 0) push_goodvar(s, l, x);
        }
        return;
    }
    const bool* __restrict row = neighbor_row(s, v);
    const size_t stride = s.neighbor_row_stride;
    bool* __restrict conf = l.conf_change;
    for (size_t x = 0; x < stride; ++x) conf[x] |= row[x];
    for (size_t base = 0; base < stride; base += 16) { // the stride is a multiple of 16
        unsigned positive = positive_scores(l.score, base) | positive_scores(l.score, base + 4) << 4 |
                            positive_scores(l.score, base + 8) << 8 | positive_scores(l.score, base + 12) << 12;
        while (positive != 0) {
            const int32_t x = static_cast<int32_t>(base) + __builtin_ctz(positive);
            positive &= positive - 1;
            if (row[x] && l.already_in_goodvar_stack[x] == 0) push_goodvar(s, l, x);
        }
    }
}

// The doomed (positions) leave from the highest down, as the clean-up's
// walk from the top removes them, and then the joiners join in their order.
inline void leave_and_join(solver& s, size_t d, size_t j) {
    long_clause_state& l = s.long_clause;
    int32_t* const doomed = l.doomed;
    int32_t* const joining = l.joining;
    std::sort(doomed, doomed + d, std::greater<>());
    for (size_t i = 0; i < d; ++i) {
        const int32_t p = doomed[i];
        const int32_t top = --s.goodvar_stack_fill_pointer;
        l.already_in_goodvar_stack[s.goodvar_stack[p]] = 0;
        if (p != top) {
            const int32_t moved = s.goodvar_stack[top];
            s.goodvar_stack[p] = moved;
            l.candidate_position[moved] = p;
            l.key_score[p] = l.key_score[top];
            l.key_pscore[p] = l.key_pscore[top];
            l.key_stamp[p] = l.key_stamp[top];
        }
        candidate_block_stale(l, candidate_block_of(p));
        candidate_block_stale(l, candidate_block_of(top));
    }
    for (size_t i = 0; i < j; ++i) {
        const int32_t x = joining[i];
        candidate_block_took(l, s.time_stamp, x, s.goodvar_stack_fill_pointer);
        push_goodvar(s, l, x);
    }
}

// The clean-up and the neighbour pass while the candidate blocks are on
// (candidate_blocks.hpp), in one walk over v's neighbours: the members whose
// score fell to 0 or below are doomed, the others' blocks go stale, and the
// variables that join wait in their ascending order.
inline void clean_and_update_neighbors(solver& s, int32_t v) {
    long_clause_state& l = s.long_clause;
    int32_t* const doomed = l.doomed;
    int32_t* const joining = l.joining;
    size_t d = 0, j = 0;
    if (l.already_in_goodvar_stack[v] && l.score[v] <= 0) doomed[d++] = l.candidate_position[v];
    for (const int32_t* n = s.f->var_neighbor[v]; *n != 0; ++n) {
        const int32_t x = *n;
        l.conf_change[x] = true;
        const int32_t score = l.score[x];
        if (l.already_in_goodvar_stack[x]) {
            const int32_t p = l.candidate_position[x];
            if (score <= 0) {
                doomed[d++] = p;
            } else {
                l.key_score[p] = score;
                l.key_pscore[p] = l.pscore[x];
                candidate_block_stale(l, candidate_block_of(p));
            }
        } else if (score > 0) {
            joining[j++] = x;
        }
    }
    leave_and_join(s, d, j);
}

// A clause's variables: from the formula's pool of them where it has
// neighbour lists (Lists), or else from the clause's list, whose entries
// carry the sign beside.
struct listed_vars {
    const lit_entry* lits;
    int32_t operator[](size_t k) const { return lits[k].var_index; }
};
template <int K, bool Lists>
inline auto clause_vars(solver& s, int32_t c) {
    if constexpr (Lists)
        return vars_of<K>(s, c);
    else if constexpr (K > 0)
        return listed_vars{s.f->clause_lit.pool + static_cast<size_t>(c) * (K + 1)};
    else
        return listed_vars{s.f->clause_lit[c]};
}

// Without neighbour lists (large formulas, where they would be most of the
// memory) v's neighbours are the other variables of its clauses, met in the
// order of its occurrences and some of them more than once. Every meeting
// sets the flag; a variable that joins is marked at its first meeting (its
// membership flag, and for the blocks a position of -1) and the joiners go
// in ascending order, as the lists would have them. v is marked for the
// walk so that it is passed over. The clause lists of the occurrences
// ahead are requested as the walk goes.
inline constexpr int clause_walk_ahead = 8;
template <int K, class Visit>
[[gnu::always_inline]] inline void for_each_clause_neighbor(solver& s, int32_t v, Visit visit) {
    int32_t previous = -1;
    const uint32_t* const end = s.f->occ_end[v];
    for (const uint32_t* o = s.f->occ_begin[v]; o != end; ++o) {
        if (o + clause_walk_ahead < end)
            __builtin_prefetch(
                clause_vars<K, false>(s, static_cast<int32_t>(o[clause_walk_ahead] >> occ_clause_shift)).lits);
        const int32_t c = static_cast<int32_t>(*o >> occ_clause_shift);
        if (c == previous) continue; // v twice in c
        previous = c;
        const auto vars = clause_vars<K, false>(s, c);
        for (int32_t k = 0, n = clause_len<K>(s, c); k < n; ++k) visit(vars[k]);
    }
}

template <int K>
inline void update_clause_neighbors(solver& s, int32_t v) {
    long_clause_state& l = s.long_clause;
    int32_t* __restrict const joining = l.joining;
    bool* __restrict const conf = l.conf_change;
    bool* __restrict const in = l.already_in_goodvar_stack;
    const int32_t* __restrict const score = l.score;
    size_t j = 0;
    const bool member = in[v];
    in[v] = true;
    for_each_clause_neighbor<K>(s, v, [&](int32_t x) {
        conf[x] = true;
        if (score[x] > 0 && !in[x]) {
            in[x] = true;
            joining[j++] = x;
        }
    });
    in[v] = member;
    conf[v] = false;
    std::sort(joining, joining + j);
    for (size_t i = 0; i < j; ++i) push_goodvar(s, l, joining[i]);
}

// As clean_and_update_neighbors, walking the clauses. A doomed member is
// noted once: its key's score, which no member of the set has, says so.
inline constexpr int32_t doomed_key = INT32_MIN;
template <int K>
inline void clean_and_update_clause_neighbors(solver& s, int32_t v) {
    long_clause_state& l = s.long_clause;
    int32_t* __restrict const doomed = l.doomed;
    int32_t* __restrict const joining = l.joining;
    bool* __restrict const conf = l.conf_change;
    bool* __restrict const in = l.already_in_goodvar_stack;
    int32_t* __restrict const position_of = l.candidate_position;
    const int32_t* __restrict const score = l.score;
    const int32_t* __restrict const pscore = l.pscore;
    int32_t* __restrict const key_score = l.key_score;
    int32_t* __restrict const key_pscore = l.key_pscore;
    uint8_t* __restrict const stale = l.block_stale;
    int32_t* __restrict const stale_blocks = l.stale_blocks;
    size_t d = 0, j = 0, stale_count = static_cast<size_t>(l.stale_block_count);
    const bool member = in[v];
    const int32_t position = position_of[v];
    if (member && score[v] <= 0) {
        doomed[d++] = position;
        key_score[position] = doomed_key;
    }
    in[v] = true;
    position_of[v] = -1;
    for_each_clause_neighbor<K>(s, v, [&](int32_t x) {
        conf[x] = true;
        const int32_t x_score = score[x];
        if (in[x]) {
            const int32_t p = position_of[x];
            if (p < 0) return; // joining, or v
            if (x_score <= 0) {
                if (key_score[p] != doomed_key) {
                    key_score[p] = doomed_key;
                    doomed[d++] = p;
                }
            } else {
                key_score[p] = x_score;
                key_pscore[p] = pscore[x];
                const size_t b = candidate_block_of(p);
                if (!stale[b]) {
                    stale[b] = 1;
                    stale_blocks[stale_count++] = static_cast<int32_t>(b);
                }
            }
        } else if (x_score > 0) {
            in[x] = true;
            position_of[x] = -1;
            joining[j++] = x;
        }
    });
    l.stale_block_count = static_cast<int32_t>(stale_count);
    in[v] = member;
    position_of[v] = position;
    conf[v] = false;
    for (size_t i = 0; i < j; ++i) in[joining[i]] = false;
    std::sort(joining, joining + j);
    leave_and_join(s, d, j);
}

// Clause c leaves or joins the unsatisfied sets with its variables.
template <int K, bool Lists>
inline void leave_unsat_sets(solver& s, int32_t c) {
    clause_fields<!Lists> cf{s.long_clause};
    pop_unsat_clause(s, cf, c);
    leave_unsat_vars<false>(s, cf, clause_vars<K, Lists>(s, c), clause_len<K>(s, c));
}
template <int K, bool Lists>
inline void join_unsat_sets(solver& s, int32_t c) {
    clause_fields<!Lists> cf{s.long_clause};
    push_unsat_clause(s, cf, c);
    join_unsat_vars<false>(s, cf, clause_vars<K, Lists>(s, c), clause_len<K>(s, c));
}
template <int K, bool Lists>
struct clause_moves {
    solver& s;
    [[gnu::always_inline]] void leave(int32_t c) { leave_unsat_sets<K, Lists>(s, c); }
    [[gnu::always_inline]] void join(int32_t c) { join_unsat_sets<K, Lists>(s, c); }
};

// Flipping v flips the truth of every one of its entries, whatever the
// order in which the ordered path handled them.
template <bool Lists>
inline void toggle_true_masks(solver& s, int32_t v) {
    const clause_fields<!Lists> cf{s.long_clause};
    for (const uint32_t* o = s.f->occ_begin[v]; o != s.f->occ_end[v]; ++o)
        cf.true_mask_of(*o >> occ_clause_shift) ^= uint64_t{1} << (*o & occ_position_mask);
}

// One occurrence's literal became true (false): its clause's truth bit and
// count follow. Returns the clause; old gets the count before.
template <bool Lists>
inline uint32_t count_made_true(solver& s, uint32_t code, int32_t& old) {
    const size_t c = code >> occ_clause_shift;
    old = clause_fields<!Lists>{s.long_clause}.count_change(c, uint64_t{1} << (code & occ_position_mask), 1);
    return c;
}
template <bool Lists>
inline uint32_t count_made_false(solver& s, uint32_t code, int32_t& old) {
    const size_t c = code >> occ_clause_shift;
    old = clause_fields<!Lists>{s.long_clause}.count_change(c, uint64_t{1} << (code & occ_position_mask), -1);
    return c;
}

// A variable that stands twice in a clause: its entries are handled in list
// order, each with the count the previous one left.
template <bool Lists>
void flip_large_ordered(solver& s, int32_t v) {
    const clause_fields<!Lists> cf{s.long_clause};
    const int32_t value = s.cur_soln[v];
    for (const occ_entry* e = s.f->var_lit[v]; e->clause_index >= 0; ++e) {
        const int32_t c = e->clause_index;
        const int32_t w = cf.clause_weight_of(c);
        const lit_entry* lits = s.f->clause_lit[c];
        if (e->polarity == value) {
            const int32_t k = cf.sat_count_of(c)++;
            if (k == 0) {
                cf.sat_var_of(c) = v;
                for (const lit_entry* l = lits; l->var_index != 0; ++l) {
                    s.long_clause.score[l->var_index] -= w;
                    ++s.long_clause.pscore[l->var_index];
                }
                --s.long_clause.pscore[v];
                leave_unsat_sets<0, Lists>(s, c);
            } else if (k == 1) {
                --s.long_clause.pscore[v];
                cf.sat_var2_of(c) = v;
                s.long_clause.score[cf.sat_var_of(c)] += w;
                for (const lit_entry* l = lits; l->var_index != 0; ++l) --s.long_clause.pscore[l->var_index];
            } else if (k == 2) {
                ++s.long_clause.pscore[cf.sat_var_of(c)];
                ++s.long_clause.pscore[cf.sat_var2_of(c)];
            }
        } else {
            const int32_t k = cf.sat_count_of(c)--;
            if (k == 1) {
                for (const lit_entry* l = lits; l->var_index != 0; ++l) {
                    s.long_clause.score[l->var_index] += w;
                    --s.long_clause.pscore[l->var_index];
                }
                ++s.long_clause.pscore[v];
                join_unsat_sets<0, Lists>(s, c);
            } else if (k == 2) {
                ++s.long_clause.pscore[v];
                for (const lit_entry* l = lits; l->var_index != 0; ++l) ++s.long_clause.pscore[l->var_index];
                if (cf.sat_var_of(c) == v) cf.sat_var_of(c) = cf.sat_var2_of(c);
                s.long_clause.score[cf.sat_var_of(c)] -= w;
            } else if (k == 3) {
                take_true_pair(s, c);
            }
        }
    }
    toggle_true_masks<Lists>(s, v);
}

// A clause that falls from three true literals to two: its first and second
// true literals in clause order become the pair, and each loses one.
template <int K, bool Lists>
inline void take_pair(solver& s, int32_t c) {
    const clause_fields<!Lists> cf{s.long_clause};
    if (K == 0 && s.f->clause_lit_count[c] > max_masked_clause_len) return take_true_pair(s, c);
    uint64_t mask = cf.true_mask_of(c);
    const auto vars = clause_vars<K, Lists>(s, c);
    const int32_t x = vars[__builtin_ctzll(mask)];
    mask &= mask - 1;
    const int32_t y = vars[__builtin_ctzll(mask)];
    --s.long_clause.pscore[x];
    --s.long_clause.pscore[y];
    cf.sat_var_of(c) = x;
    cf.sat_var2_of(c) = y;
}

// Sweeps of a variable without repeated entries: each old count's row runs
// in a loop of its own over the clauses that had it.
template <int K, bool Lists>
void flip_large_sweep(solver& s, int32_t v, int32_t value) {
    const clause_fields<!Lists> cf{s.long_clause};
    const flip_sweeps sweeps = sweeps_of(s, v, value);
    // Once: the counts' and masks' stores could, for all the compiler knows,
    // change the rows' stride.
    int32_t* const row_a_p = flip_row(s, row_a);
    int32_t* const row_b_p = flip_row(s, row_b);
    int32_t* const row_joined_p = flip_row(s, row_joined);
    int32_t* const row_left_p = flip_row(s, row_left);

    size_t left = 0, ones = 0, twos = 0;
    for (const uint32_t* o = sweeps.made_true_begin; o != sweeps.made_true_end; ++o) {
        int32_t k;
        const uint32_t c = count_made_true<Lists>(s, *o, k);
        row_left_p[left] = static_cast<int32_t>(c);
        left += k == 0;
        row_a_p[ones] = static_cast<int32_t>(c);
        ones += k == 1;
        row_b_p[twos] = static_cast<int32_t>(c);
        twos += k == 2;
    }
    for (size_t i = 0; i < twos; ++i) { // both former satisfiers lose their -1
        const int32_t c = row_b_p[i];
        ++s.long_clause.pscore[cf.sat_var_of(c)];
        ++s.long_clause.pscore[cf.sat_var2_of(c)];
    }
    for (size_t i = 0; i < ones; ++i) {
        const int32_t c = row_a_p[i];
        const auto vars = clause_vars<K, Lists>(s, c);
        cf.sat_var2_of(c) = v;
        s.long_clause.score[cf.sat_var_of(c)] += cf.clause_weight_of(c);
        for (int32_t j = 0, n = clause_len<K>(s, c); j < n; ++j) --s.long_clause.pscore[vars[j]];
    }
    for (size_t i = 0; i < left; ++i) {
        const int32_t c = row_left_p[i];
        const int32_t w = cf.clause_weight_of(c);
        const auto vars = clause_vars<K, Lists>(s, c);
        cf.sat_var_of(c) = v;
        for (int32_t j = 0, n = clause_len<K>(s, c); j < n; ++j) {
            s.long_clause.score[vars[j]] -= w;
            ++s.long_clause.pscore[vars[j]];
        }
    }
    s.long_clause.pscore[v] -= static_cast<int32_t>(ones + left);

    size_t joined = 0, threes = 0;
    twos = 0;
    for (const uint32_t* o = sweeps.made_false_begin; o != sweeps.made_false_end; ++o) {
        int32_t k;
        const uint32_t c = count_made_false<Lists>(s, *o, k);
        row_joined_p[joined] = static_cast<int32_t>(c);
        joined += k == 1;
        row_a_p[twos] = static_cast<int32_t>(c);
        twos += k == 2;
        row_b_p[threes] = static_cast<int32_t>(c);
        threes += k == 3;
    }
    for (size_t i = 0; i < threes; ++i) take_pair<K, Lists>(s, row_b_p[i]);
    for (size_t i = 0; i < twos; ++i) {
        // The survivor comes from the pair; no walk for a true literal.
        const int32_t c = row_a_p[i];
        const auto vars = clause_vars<K, Lists>(s, c);
        for (int32_t j = 0, n = clause_len<K>(s, c); j < n; ++j) ++s.long_clause.pscore[vars[j]];
        if (cf.sat_var_of(c) == v) cf.sat_var_of(c) = cf.sat_var2_of(c);
        s.long_clause.score[cf.sat_var_of(c)] -= cf.clause_weight_of(c);
    }
    for (size_t i = 0; i < joined; ++i) {
        const int32_t c = row_joined_p[i];
        const int32_t w = cf.clause_weight_of(c);
        const auto vars = clause_vars<K, Lists>(s, c);
        for (int32_t j = 0, n = clause_len<K>(s, c); j < n; ++j) {
            s.long_clause.score[vars[j]] += w;
            --s.long_clause.pscore[vars[j]];
        }
    }
    s.long_clause.pscore[v] += static_cast<int32_t>(twos + joined);
    replay_unsat_moves(s, left, joined, clause_moves<K, Lists>{s});
}

// Lists: the formula has neighbour lists and its pool of clause variables,
// and the clauses' fields are arrays; without them the neighbours and the
// variables are read off the clause lists, whose lines the sweep and the
// neighbour walk then share, and the fields are records (state.hpp).
template <int K, bool Lists>
void flip_large_of(solver& s, int32_t v) {
    // What the sweep reads of each of v's clauses one after another at
    // random, requested together (accelerators prefetch): the counts and
    // masks (the other fields of a clause are read only where its count
    // crosses 0 to 3, and requests for them cost more than they save), or
    // the records, and then their clause lists, which the neighbour walk
    // reads in full.
    if (s.accelerators_on.prefetch) {
        for (const uint32_t* o = s.f->occ_begin[v]; o != s.f->occ_end[v]; ++o) {
            const int32_t c = static_cast<int32_t>(*o >> occ_clause_shift);
            if constexpr (Lists) {
                __builtin_prefetch(s.long_clause.sat_count + c, 1);
                __builtin_prefetch(s.long_clause.true_mask + c, 1);
            } else {
                __builtin_prefetch(s.long_clause.clauses + c, 1);
                __builtin_prefetch(clause_vars<K, false>(s, c).lits);
            }
        }
    }
    const int32_t old = s.long_clause.score[v];
    const int32_t value = s.cur_soln[v] = 1 - s.cur_soln[v];

    if (s.f->var_has_repeat[v])
        flip_large_ordered<Lists>(s, v);
    else
        flip_large_sweep<K, Lists>(s, v, value);

    s.long_clause.score[v] = -old;
    s.long_clause.conf_change[v] = false;
    if constexpr (Lists) {
        if (s.long_clause.blocks_on) return clean_and_update_neighbors(s, v);
        clean_goodvar_stack(s, s.long_clause);
        update_neighbors(s, v);
    } else {
        if (s.long_clause.blocks_on) return clean_and_update_clause_neighbors<K>(s, v);
        clean_goodvar_stack(s, s.long_clause);
        update_clause_neighbors<K>(s, v);
    }
}

template <bool Lists>
void flip_large_with(solver& s, int32_t v) {
    switch (s.f->uniform_clause_len) {
    case 4: return flip_large_of<4, Lists>(s, v);
    case 5: return flip_large_of<5, Lists>(s, v);
    case 6: return flip_large_of<6, Lists>(s, v);
    case 7: return flip_large_of<7, Lists>(s, v);
    default: return flip_large_of<0, Lists>(s, v);
    }
}

} // namespace

// As flip_3SAT, and in the same pass pscore and sat_var2 follow every change
// of a clause's count: a clause with one true literal gives +1 to each of its
// false variables, one with two gives -1 to both true ones. The rows bring
// pscore[v] to its new value themselves; only score[v] is overridden.
void flip_large(solver& s, int32_t v) {
    if (s.long_clause.clauses == nullptr)
        flip_large_with<true>(s, v);
    else
        flip_large_with<false>(s, v);
}
