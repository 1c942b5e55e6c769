// The operations on a solver's search state (search/solver.hpp): its
// allocation, the start of a try, and the dense-set moves of the flips and
// the weighting steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "search/solver.hpp"

// The solver's arrays for its formula's counts; kept while the counts stay.
// Throws std::bad_alloc. bind_search_strategy() and init() call it.
void allocate_search_state(solver& s);

// About the bytes of a solver's state over f that a run writes whole (its
// arrays, the trees at their largest): what one more seed of a race costs.
int64_t search_state_bytes(const formula& f);

// Frees those arrays, so that the next allocation starts from zeros as a
// process does. Entries that init() leaves alone (sat_var2 of a clause
// whose pair it does not set, score[0]) carry from try to try, as they do
// from one try of a run to the next; a run in a process that ran another
// before starts like the first only after this.
void release_search_state(solver& s);

// Starts a try: weights back to 1 with their bookkeeping, a fresh assignment
// from exactly num_vars draws (one per variable, ascending), and every
// count, score, set and flag derived from it; no tree is on. The candidate
// set then holds exactly the variables with positive score, ascending.
void init(solver& s);

// init_poll is asked every 65,536 variables and clauses while init() runs,
// so that a limit holds on a large formula there too; after a true answer
// init() returns at once with init_stopped set, and the try's state is
// unfinished (only the end of the run may follow).
//
// initial_phases are phases for the next try only (a caller's starting
// assignment): num_vars + 1 entries, 0 or 1 taken as the value, any other
// value drawn as usual. init() takes them and sets them back to nullptr; the
// draws left keep their order.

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

// The fields by strategy, for the code both share: Records is the 3-SAT
// strategy's records.
template <bool Records>
struct var_access {
    static int32_t& score(solver& s, size_t x) { return Records ? s.var_records[x].score : s.large_score[x]; }
    static int32_t& unsat_app_count(solver& s, size_t x) {
        return Records ? s.unsat_var_records[x].unsat_app_count : s.large_unsat_app_count[x];
    }
    static int32_t& unsat_pos(solver& s, size_t x) {
        return Records ? s.unsat_var_records[x].unsat_pos : s.large_index_in_unsatvar_stack[x];
    }
    static bool& conf_change(solver& s, size_t x) {
        return Records ? s.var_records[x].conf_change : s.large_conf_change[x];
    }
    static bool& in_goodvar(solver& s, size_t x) {
        return Records ? s.var_records[x].in_goodvar : s.large_in_goodvar[x];
    }
};

// The record of the clause whose first word is word, four bytes a unit.
inline clause_record& record_at(solver& s, size_t word) {
    return *reinterpret_cast<clause_record*>(reinterpret_cast<char*>(s.clause_records) + word * sizeof(int32_t));
}

// Dense-set operations. Inline: they sit on the flip's hot path.
// Records: the 3-SAT strategy's clause records, else the long-clause arrays.
template <bool Records>
inline int32_t& unsat_position(solver& s, int32_t c) {
    if constexpr (Records)
        return s.clause_records[c].unsat_pos;
    else
        return s.large_index_in_unsat_stack[c];
}
template <bool Records>
inline void push_unsat_clause(solver& s, int32_t c) {
    unsat_position<Records>(s, c) = s.unsat_stack_fill_pointer;
    s.unsat_stack[s.unsat_stack_fill_pointer++] = c;
}
template <bool Records>
inline void pop_unsat_clause(solver& s, int32_t c) {
    int32_t last = s.unsat_stack[--s.unsat_stack_fill_pointer];
    int32_t pos = unsat_position<Records>(s, c);
    s.unsat_stack[pos] = last;
    unsat_position<Records>(s, last) = pos;
}
template <bool Records>
inline void push_unsat_var(solver& s, int32_t v) {
    var_access<Records>::unsat_pos(s, v) = s.unsatvar_stack_fill_pointer;
    s.unsatvar_stack[s.unsatvar_stack_fill_pointer++] = v;
}
// Callers push only variables whose flag is 0.
template <bool Records>
inline void push_goodvar(solver& s, int32_t v) {
    s.goodvar_stack[s.goodvar_stack_fill_pointer++] = v;
    var_access<Records>::in_goodvar(s, separate_index(v)) = 1;
}
// Either strategy's, for the code off the step's path.
inline void push_goodvar(solver& s, int32_t v) {
    if (s.var_records != nullptr)
        push_goodvar<true>(s, v);
    else
        push_goodvar<false>(s, v);
}
// The weighting steps' rule for letting a variable into the candidate set.
// Without a jump on the rule: the slot past the top takes v either way.
// Takes v's score and the fill pointer, returns the fill pointer. Every
// load comes before the stores, which the compiler must otherwise assume
// could change what is loaded.
template <bool Records>
inline int32_t push_goodvar_if_eligible(solver& s, int32_t v, int32_t v_score, int32_t fill) {
    using a = var_access<Records>;
    const int32_t in = a::in_goodvar(s, v);
    const int32_t join = (v_score > 0) & a::conf_change(s, v) & (in == 0);
    s.goodvar_stack[fill] = v;
    a::in_goodvar(s, v) = static_cast<bool>(in | join);
    return fill + join;
}
template <bool Records>
inline void push_goodvar_if_eligible(solver& s, int32_t v) {
    s.goodvar_stack_fill_pointer = push_goodvar_if_eligible<Records>(s, v, var_access<Records>::score(s, v),
                                                                     s.goodvar_stack_fill_pointer);
}

// The long-clause strategy's satisfier pair of clause c, which holds two
// true entries: its first two in clause order, each losing one unit of
// pscore (a variable true twice is both).
inline void take_true_pair(solver& s, int32_t c) {
    bool first = true;
    for (const lit_entry* l = s.f->clause_lit[c]; l->var_index != 0; ++l) {
        const int32_t x = l->var_index;
        if (s.cur_soln[x] != l->polarity) continue;
        --s.pscore[x];
        if (!first) {
            s.sat_var2[c] = x;
            return;
        }
        s.large_sat_var[c] = x;
        first = false;
    }
}

// After every unsatisfied clause gained one unit of weight: each score grows
// by the variable's entries in them (no break changes), and the variable may
// join the candidates by the rule above, written out so that all four loads
// come before the three stores.
template <bool Records>
inline void raise_unsat_var_scores(solver& s) {
    using a = var_access<Records>;
    const int32_t n = s.unsatvar_stack_fill_pointer;
    int32_t fill = s.goodvar_stack_fill_pointer;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = s.unsatvar_stack[i];
        const size_t x = static_cast<size_t>(v);
        const int32_t raised = a::score(s, x) + a::unsat_app_count(s, x);
        const int32_t in = a::in_goodvar(s, x);
        const int32_t join = (raised > 0) & a::conf_change(s, x) & (in == 0);
        a::score(s, separate_index(x)) = raised;
        s.goodvar_stack[fill] = v;
        a::in_goodvar(s, separate_index(x)) = static_cast<bool>(in | join);
        fill += join;
    }
    s.goodvar_stack_fill_pointer = fill;
}
