// The pieces both flips are built from, inlined into them: the candidate
// clean-up, the neighbour pass, the sweeps over a variable's occurrences and
// the moves in and out of the unsatisfied sets. Only the flips include this.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "instance/occurrences.hpp"
#include "search/accelerators.hpp"
#include "search/aspiration_tree.hpp"
#include "search/clause_neighbors.hpp"
#include "search/neighbor_rows.hpp"
#include "search/state.hpp"

// Bit i set when large_score[base + i] > 0, for i in 0 .. 3.
inline unsigned positive_scores(solver& s, size_t base) {
#if defined(__SSE2__)
    const __m128i scores = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.large_score + base));
    return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(scores, _mm_setzero_si128()))));
#else
    return unsigned{s.large_score[base] > 0} | unsigned{s.large_score[base + 1] > 0} << 1 |
           unsigned{s.large_score[base + 2] > 0} << 2 | unsigned{s.large_score[base + 3] > 0} << 3;
#endif
}

// The last two phases of both flips. Records: the 3-SAT strategy's variable
// records (state.hpp).
//
// Clean-up: walks the whole candidate set from the top down and drops every
// member whose score is not positive, moving the top member into its slot.
// The moved member came from above, was examined already and is not looked
// at again. Afterwards every member has a positive score. Written as selects:
// a member that stays is written back in place.
template <bool Records>
inline void clean_goodvar_stack(solver& s) {
    using a = var_access<Records>;
    int32_t fill = s.goodvar_stack_fill_pointer;
    for (int32_t i = fill - 1; i >= 0; --i) {
        const int32_t x = s.goodvar_stack[i];
        const int32_t drop = a::score(s, x) <= 0;
        const int32_t top = s.goodvar_stack[fill - 1];
        s.goodvar_stack[i] = x ^ ((x ^ top) & -drop);
        a::in_goodvar(s, x) = static_cast<bool>(1 - drop);
        fill -= drop;
    }
    s.goodvar_stack_fill_pointer = fill;
}

// Neighbour pass: every neighbour of v (ascending) has its configuration
// changed; those with positive score join the candidate set in that order.
// With neighbour rows the long-clause arrays take the flags a row at a time,
// and their scores are tested sixteen at a time: few variables have a
// positive score after a flip. The records take a row's flags one by one.
template <bool Records>
inline void update_neighbors(solver& s, int32_t v) {
    using a = var_access<Records>;
    if (!s.accelerators_on.neighbor_rows) {
        const int32_t* n = Records ? s.flip_records[v].neighbors : s.f->var_neighbor[v];
        for (; *n != 0; ++n) {
            int32_t x = *n;
            if constexpr (Records) {
                // The score's load and the flag's store each in the
                // addressing mode, rather than a shared address computed.
                size_t i = static_cast<size_t>(x);
                const int32_t x_score = s.var_records[i].score;
                i = separate_index(i);
                s.var_records[i].conf_change = true;
                if (x_score > 0) {
                    i = separate_index(i);
                    if (s.var_records[i].in_goodvar == 0) push_goodvar<true>(s, static_cast<int32_t>(i));
                }
            } else {
                a::conf_change(s, x) = true;
                if (a::score(s, x) > 0 && a::in_goodvar(s, x) == 0) push_goodvar<false>(s, x);
            }
        }
        return;
    }
    const bool* __restrict row = neighbor_row(s, v);
    const size_t stride = s.neighbor_row_stride;
    if constexpr (Records) {
        for (size_t x = 0; x < stride; ++x) {
            if (!row[x]) continue;
            var_record& r = s.var_records[x];
            r.conf_change = true;
            if (r.score > 0 && r.in_goodvar == 0) push_goodvar<true>(s, static_cast<int32_t>(x));
        }
        return;
    }
    bool* __restrict conf = s.large_conf_change;
    for (size_t x = 0; x < stride; ++x) conf[x] |= row[x];
    for (size_t base = 0; base < stride; base += 16) { // the stride is a multiple of 16
        unsigned positive = positive_scores(s, base) | positive_scores(s, base + 4) << 4 |
                            positive_scores(s, base + 8) << 8 | positive_scores(s, base + 12) << 12;
        while (positive != 0) {
            const int32_t x = static_cast<int32_t>(base) + __builtin_ctz(positive);
            positive &= positive - 1;
            if (row[x] && s.large_in_goodvar[x] == 0) push_goodvar<false>(s, x);
        }
    }
}

// The same from the clause records (search/clause_neighbors.hpp). The new
// candidates wait in the flip's rows, free by now, which hold four entries
// per occurrence. Note: the aspiration tree's notes of the neighbours in
// the same walk.
inline void update_clause_neighbors(solver& s, int32_t v, bool note) {
    int32_t* const pending = s.flip_rows;
    size_t n = 0;
    walk_neighbor_pass(s, v, [&](int32_t x) {
        var_record& r = s.var_records[x];
        r.conf_change = true;
        if (note && r.in_unsatvar) aspiration_tree_note(s, s.unsat_var_records[x].unsat_pos);
        pending[n] = x;
        n += r.score > 0 && r.in_goodvar == 0;
    });
    push_ascending(pending, n, [&s](int32_t x) { push_goodvar<true>(s, x); });
}

// The order in which a flip moves clauses into and out of the unsatisfied
// sets decides their positions. A variable without repeated entries sweeps
// its made-true and made-false occurrences separately, so these moves are
// collected, each kind in ascending clause order, and replayed merged: the
// order of the variable's own list.
//
// Within a sweep the clauses are sorted by their old count into rows. The
// rows are filled without branches (every occurrence is stored, only the
// matching row's length grows), so the unpredictable count costs no
// mispredicted jump per occurrence; each row is then handled in a loop of
// its own. One array for all rows keeps a single base address in a register.
enum flip_row { row_left, row_joined, row_a, row_b, row_count };
static_assert(row_count == flip_row_count);
inline int32_t* flip_row(solver& s, flip_row r) { return s.flip_rows + static_cast<size_t>(r) * s.flip_row_stride; }

// v's occurrences whose literal the flip to value made true, and those it
// made false: the two parts of its occurrence list.
struct flip_sweeps {
    const uint32_t* made_true_begin;
    const uint32_t* made_true_end;
    const uint32_t* made_false_begin;
    const uint32_t* made_false_end;
};
inline flip_sweeps sweeps_of(solver& s, int32_t v, int32_t value) {
    if (value) return {s.f->occ_begin[v], s.f->occ_split[v], s.f->occ_split[v], s.f->occ_end[v]};
    return {s.f->occ_split[v], s.f->occ_end[v], s.f->occ_begin[v], s.f->occ_split[v]};
}
inline flip_sweeps sweeps_of(const flip_record& f, int32_t value) {
    const uint32_t* const split = f.occurrences + f.positives;
    const uint32_t* const end = f.occurrences + (f.entries & ~repeat_bit);
    if (value) return {f.occurrences, split, split, end};
    return {split, end, f.occurrences, split};
}

// Clause length and variables, known at compile time for uniform formulas
// (K > 0), where clause c's variables start at c * K in the pool.
template <int K>
inline int32_t clause_len(solver& s, int32_t c) {
    if constexpr (K > 0)
        return K;
    else
        return s.f->clause_lit_count[c];
}
// Uniform 3-SAT reads them from the clause's record.
template <int K>
inline const int32_t* vars_of(solver& s, int32_t c) {
    if constexpr (K == 3)
        return s.clause_records[c].vars;
    else if constexpr (K > 0)
        return s.f->clause_var_pool + static_cast<size_t>(c) * K;
    else
        return clause_vars_of(*s.f, c);
}

// A variable's count of unsatisfied entries as a clause leaves or joins the
// unsatisfied set, and its membership with it. Whether the count reaches 0
// (or leaves it) cannot be predicted, so there is no jump on it: when the
// variable stays, every store writes back what is there, or into the slot
// past the top, which nothing reads. Both take and return the fill pointer.
// Loads come before stores, and stores take a separate index (state.hpp).
// Note: tell the aspiration tree which positions changed (a variant of its
// own, so that the flip without the tree pays nothing for it).
template <bool Records, bool Note = false>
inline int32_t drop_unsat_app(solver& s, int32_t x, int32_t fill) {
    using a = var_access<Records>;
    const size_t i = static_cast<size_t>(x);
    const int32_t count = a::unsat_app_count(s, i) - 1;
    const int32_t top = s.unsatvar_stack[fill - 1];
    const int32_t pos = a::unsat_pos(s, i);
    const int32_t gone = count == 0;
    const int32_t last = x ^ ((x ^ top) & -gone);
    a::unsat_app_count(s, separate_index(i)) = count;
    if constexpr (Records) s.var_records[separate_index(i)].in_unsatvar = !gone;
    s.unsatvar_stack[pos] = last;
    a::unsat_pos(s, last) = pos;
    if constexpr (Note) {
        if (gone) {
            aspiration_tree_note(s, pos);
            aspiration_tree_note(s, fill - 1);
        }
    }
    return fill - gone;
}
template <bool Records, bool Note = false>
inline int32_t add_unsat_app(solver& s, int32_t x, int32_t fill) {
    using a = var_access<Records>;
    const size_t i = static_cast<size_t>(x);
    const int32_t count = a::unsat_app_count(s, i) + 1;
    const int32_t pos = a::unsat_pos(s, i);
    const int32_t fresh = count == 1;
    a::unsat_app_count(s, separate_index(i)) = count;
    if constexpr (Records) s.var_records[separate_index(i)].in_unsatvar = true;
    a::unsat_pos(s, separate_index(i)) = pos ^ ((pos ^ fill) & -fresh);
    s.unsatvar_stack[fill] = x;
    if constexpr (Note) {
        if (fresh) aspiration_tree_note(s, fill);
    }
    return fill + fresh;
}

// Records: the 3-SAT strategy's clause records (state.hpp), and e is then
// the clause's record word; else e is the clause.
template <bool Records, int K = 0, bool Note = false>
inline void leave_unsat_sets(solver& s, int32_t e) {
    int32_t c = e;
    const int32_t* vars;
    if constexpr (Records) {
        clause_record& r = record_at(s, static_cast<uint32_t>(e));
        const int32_t last = s.unsat_stack[--s.unsat_stack_fill_pointer];
        const int32_t pos = r.unsat_pos;
        s.unsat_stack[pos] = last;
        s.clause_records[last].unsat_pos = pos;
        c = static_cast<int32_t>(static_cast<uint32_t>(e) / record_words);
        vars = K == 3 ? r.vars : vars_of<K>(s, c);
    } else {
        pop_unsat_clause<false>(s, c);
        vars = vars_of<K>(s, c);
    }
    int32_t fill = s.unsatvar_stack_fill_pointer;
    for (int32_t k = 0, n = clause_len<K>(s, c); k < n; ++k) fill = drop_unsat_app<Records, Note>(s, vars[k], fill);
    s.unsatvar_stack_fill_pointer = fill;
}

template <bool Records, int K = 0, bool Note = false>
inline void join_unsat_sets(solver& s, int32_t e) {
    int32_t c = e;
    const int32_t* vars;
    if constexpr (Records) {
        clause_record& r = record_at(s, static_cast<uint32_t>(e));
        c = static_cast<int32_t>(static_cast<uint32_t>(e) / record_words);
        r.unsat_pos = s.unsat_stack_fill_pointer;
        s.unsat_stack[s.unsat_stack_fill_pointer++] = c;
        vars = K == 3 ? r.vars : vars_of<K>(s, c);
    } else {
        push_unsat_clause<false>(s, c);
        vars = vars_of<K>(s, c);
    }
    int32_t fill = s.unsatvar_stack_fill_pointer;
    for (int32_t k = 0, n = clause_len<K>(s, c); k < n; ++k) fill = add_unsat_app<Records, Note>(s, vars[k], fill);
    s.unsatvar_stack_fill_pointer = fill;
}

// The rows hold clauses, or with Records their records' words, which have
// the same order.
template <bool Records, int K, bool Note = false>
[[gnu::always_inline]] inline void replay_unsat_moves(solver& s, size_t left, size_t joined) {
    const int32_t* l = flip_row(s, row_left);
    const int32_t* j = flip_row(s, row_joined);
    size_t a = 0, b = 0;
    while (a < left && b < joined) {
        if (l[a] < j[b])
            leave_unsat_sets<Records, K, Note>(s, l[a++]);
        else
            join_unsat_sets<Records, K, Note>(s, j[b++]);
    }
    while (a < left) leave_unsat_sets<Records, K, Note>(s, l[a++]);
    while (b < joined) join_unsat_sets<Records, K, Note>(s, j[b++]);
}

// Flipping v flips the truth of every one of its entries, whatever the
// order in which the ordered path handled them (long-clause strategy).
inline void toggle_true_masks(solver& s, int32_t v) {
    for (const uint32_t* o = s.f->occ_begin[v]; o != s.f->occ_end[v]; ++o)
        s.true_mask[*o >> occ_clause_shift] ^= uint64_t{1} << (*o & occ_position_mask);
}
