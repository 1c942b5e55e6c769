// The pieces both strategies' flips are built from, inlined into them: the
// candidate clean-up, the scratch rows, the sweeps over a variable's
// occurrences and the moves in and out of the unsatisfied sets. St is the
// strategy's state (search/dense_sets.hpp). Only the flips include this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "instance/occurrences.hpp"
#include "search/dense_sets.hpp"

// Clean-up: walks the whole candidate set from the top down and drops every
// member whose score is not positive, moving the top member into its slot.
// The moved member came from above, was examined already and is not looked
// at again. Afterwards every member has a positive score. Written as selects:
// a member that stays is written back in place.
template <class St>
inline void clean_goodvar_stack(solver& s, St& st) {
    int32_t fill = s.goodvar_stack_fill_pointer;
    for (int32_t i = fill - 1; i >= 0; --i) {
        const int32_t x = s.goodvar_stack[i];
        const int32_t drop = st.var_score(x) <= 0;
        const int32_t top = s.goodvar_stack[fill - 1];
        s.goodvar_stack[i] = x ^ ((x ^ top) & -drop);
        st.var_in_goodvar(x) = static_cast<bool>(1 - drop);
        fill -= drop;
    }
    s.goodvar_stack_fill_pointer = fill;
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

// Clause length and variables, known at compile time for uniform formulas
// (K > 0), where clause c's variables start at c * K in the pool. Uniform
// 3-SAT keeps them in its clause records instead (search/three_sat/).
template <int K>
inline int32_t clause_len(solver& s, int32_t c) {
    if constexpr (K > 0)
        return K;
    else
        return s.f->clause_lit_count[c];
}
template <int K>
inline const int32_t* vars_of(solver& s, int32_t c) {
    static_assert(K != 3, "uniform 3-SAT clauses have no pool");
    if constexpr (K > 0)
        return s.f->clause_var_pool + static_cast<size_t>(c) * K;
    else
        return clause_vars_of(*s.f, c);
}

// A variable's count of unsatisfied entries as a clause leaves or joins the
// unsatisfied set, and its membership with it. Whether the count reaches 0
// (or leaves it) cannot be predicted, so there is no jump on it: when the
// variable stays, every store writes back what is there, or into the slot
// past the top, which nothing reads. Both take and return the fill pointer.
// Loads come before stores, and stores take a separate index. Note: tell
// the aspiration tree which positions changed (a variant of its own, so
// that the flip without the tree pays nothing for it).
template <bool Note, class St>
inline int32_t drop_unsat_app(solver& s, St& st, int32_t x, int32_t fill) {
    const size_t i = static_cast<size_t>(x);
    const int32_t count = st.var_unsat_app_count(i) - 1;
    const int32_t top = s.unsatvar_stack[fill - 1];
    const int32_t pos = st.var_unsat_pos(i);
    const int32_t gone = count == 0;
    const int32_t last = x ^ ((x ^ top) & -gone);
    st.var_unsat_app_count(separate_index(i)) = count;
    st.set_in_unsatvar(separate_index(i), !gone);
    s.unsatvar_stack[pos] = last;
    st.var_unsat_pos(last) = pos;
    if constexpr (Note) {
        if (gone) {
            st.note_unsatvar_position(pos);
            st.note_unsatvar_position(fill - 1);
        }
    }
    return fill - gone;
}
template <bool Note, class St>
inline int32_t add_unsat_app(solver& s, St& st, int32_t x, int32_t fill) {
    const size_t i = static_cast<size_t>(x);
    const int32_t count = st.var_unsat_app_count(i) + 1;
    const int32_t pos = st.var_unsat_pos(i);
    const int32_t fresh = count == 1;
    st.var_unsat_app_count(separate_index(i)) = count;
    st.set_in_unsatvar(separate_index(i), true);
    st.var_unsat_pos(separate_index(i)) = pos ^ ((pos ^ fill) & -fresh);
    s.unsatvar_stack[fill] = x;
    if constexpr (Note) {
        if (fresh) st.note_unsatvar_position(fill);
    }
    return fill + fresh;
}

// The clause's variables' counts once it has left or joined the unsatisfied
// clauses (the caller moved the clause itself). vars[k] is its k-th variable.
template <bool Note, class St, class Vars>
inline void leave_unsat_vars(solver& s, St& st, const Vars& vars, int32_t n) {
    int32_t fill = s.unsatvar_stack_fill_pointer;
    for (int32_t k = 0; k < n; ++k) fill = drop_unsat_app<Note>(s, st, vars[k], fill);
    s.unsatvar_stack_fill_pointer = fill;
}
template <bool Note, class St, class Vars>
inline void join_unsat_vars(solver& s, St& st, const Vars& vars, int32_t n) {
    int32_t fill = s.unsatvar_stack_fill_pointer;
    for (int32_t k = 0; k < n; ++k) fill = add_unsat_app<Note>(s, st, vars[k], fill);
    s.unsatvar_stack_fill_pointer = fill;
}

// The rows hold the clauses as the strategy names them (the 3-SAT records by
// their first word, which keeps the clauses' order); moves.leave(e) and
// moves.join(e) make the moves.
template <class Moves>
[[gnu::always_inline]] inline void replay_unsat_moves(solver& s, size_t left, size_t joined, Moves moves) {
    const int32_t* l = flip_row(s, row_left);
    const int32_t* j = flip_row(s, row_joined);
    size_t a = 0, b = 0;
    while (a < left && b < joined) {
        if (l[a] < j[b])
            moves.leave(l[a++]);
        else
            moves.join(j[b++]);
    }
    while (a < left) moves.leave(l[a++]);
    while (b < joined) moves.join(j[b++]);
}
