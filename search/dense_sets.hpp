// The dense-set moves that both strategies' flips and weighting schemes make,
// on the solver's shared sets and the running strategy's fields. St is the
// strategy's state (three_sat_state or long_clause_state), which names its
// fields for these parts (var_score, clause_unsat_pos, ...). Inline: they
// sit on the flip's hot path.
#pragma once

#include <cstddef>
#include <cstdint>

#include "search/solver.hpp"

// An index into two arrays, or into one for a load and a later store: GCC
// scales it once and adds each array's base in a register of its own, up
// to three instructions where the addressing mode needs none. A copy the
// compiler cannot see through keeps each access in the addressing mode.
template <class T>
inline T separate_index(T i) {
#if defined(__GNUC__)
    asm("" : "+r"(i));
#endif
    return i;
}

template <class St>
inline void push_unsat_clause(solver& s, St& st, int32_t c) {
    st.clause_unsat_pos(c) = s.unsat_stack_fill_pointer;
    s.unsat_stack[s.unsat_stack_fill_pointer++] = c;
}
template <class St>
inline void pop_unsat_clause(solver& s, St& st, int32_t c) {
    int32_t last = s.unsat_stack[--s.unsat_stack_fill_pointer];
    int32_t pos = st.clause_unsat_pos(c);
    s.unsat_stack[pos] = last;
    st.clause_unsat_pos(last) = pos;
}
template <class St>
inline void push_unsat_var(solver& s, St& st, int32_t v) {
    st.var_unsat_pos(v) = s.unsatvar_stack_fill_pointer;
    s.unsatvar_stack[s.unsatvar_stack_fill_pointer++] = v;
}
// Callers push only variables whose flag is 0.
template <class St>
inline void push_goodvar(solver& s, St& st, int32_t v) {
    st.took_position(v, s.goodvar_stack_fill_pointer);
    s.goodvar_stack[s.goodvar_stack_fill_pointer++] = v;
    st.var_in_goodvar(separate_index(v)) = 1;
}
// The weighting steps' rule for letting a variable into the candidate set.
// Without a jump on the rule: the slot past the top takes v either way.
// Takes v's score and the fill pointer, returns the fill pointer. Every
// load comes before the stores, which the compiler must otherwise assume
// could change what is loaded.
template <class St>
inline int32_t push_goodvar_if_eligible(solver& s, St& st, int32_t v, int32_t v_score, int32_t fill) {
    const int32_t in = st.var_in_goodvar(v);
    const int32_t join = (v_score > 0) & st.var_conf_change(v) & (in == 0);
    s.goodvar_stack[fill] = v;
    st.var_in_goodvar(v) = static_cast<bool>(in | join);
    if (join) st.took_position(v, fill);
    return fill + join;
}
template <class St>
inline void push_goodvar_if_eligible(solver& s, St& st, int32_t v) {
    s.goodvar_stack_fill_pointer = push_goodvar_if_eligible(s, st, v, st.var_score(v), s.goodvar_stack_fill_pointer);
}

// After every unsatisfied clause gained one unit of weight: each score grows
// by the variable's entries in them (no break changes), and the variable may
// join the candidates by the rule above, written out so that all four loads
// come before the three stores.
template <class St>
inline void raise_unsat_var_scores(solver& s, St& st) {
    const int32_t n = s.unsatvar_stack_fill_pointer;
    int32_t fill = s.goodvar_stack_fill_pointer;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = s.unsatvar_stack[i];
        const size_t x = static_cast<size_t>(v);
        const int32_t raised = st.var_score(x) + st.var_unsat_app_count(x);
        const int32_t in = st.var_in_goodvar(x);
        const int32_t join = (raised > 0) & st.var_conf_change(x) & (in == 0);
        st.var_score(separate_index(x)) = raised;
        s.goodvar_stack[fill] = v;
        st.var_in_goodvar(separate_index(x)) = static_cast<bool>(in | join);
        if (join) st.took_position(v, fill);
        fill += join;
    }
    s.goodvar_stack_fill_pointer = fill;
}
