// The 3-SAT strategy's own pieces of its flip, beside the shared ones
// (search/flip_parts.hpp): the clause records named by their first word,
// the moves of a record in and out of the unsatisfied sets, and the
// neighbour passes over its variable records. Only the flip and the
// candidate tree include this.
#pragma once

#include <cstddef>
#include <cstdint>

#include "search/flip_parts.hpp"
#include "search/neighbor_rows.hpp"
#include "search/three_sat/aspiration_tree.hpp"
#include "search/three_sat/clause_neighbors.hpp"

// The record of the clause whose first word is word, four bytes a unit: the
// flip names a record so, so that it is reached in the addressing mode.
inline clause_record& record_at(solver& s, size_t word) {
    return *reinterpret_cast<clause_record*>(reinterpret_cast<char*>(s.three_sat.clause_records) +
                                             word * sizeof(int32_t));
}

// Uniform 3-SAT reads a clause's variables from its record, the rest from
// the formula, unless it keeps no pool of them: then the clauses have at
// most three literals, whose records hold them too.
template <int K>
inline const int32_t* record_vars(solver& s, size_t word) {
    if constexpr (K == 3)
        return record_at(s, word).vars;
    else if (s.f->clause_var_pool == nullptr)
        return record_at(s, word).vars;
    else
        return vars_of<K>(s, static_cast<int32_t>(word / record_words));
}

inline flip_sweeps sweeps_of(const flip_record& f, int32_t value) {
    const uint32_t* const split = f.occurrences + f.positives;
    const uint32_t* const end = f.occurrences + (f.entries & ~repeat_bit);
    if (value) return {f.occurrences, split, split, end};
    return {split, end, f.occurrences, split};
}

// A record, named by its first word, leaves or joins the unsatisfied sets
// with its variables. Note: with the aspiration tree's notes.
template <int K, bool Note = false>
inline void leave_unsat_sets(solver& s, uint32_t word) {
    three_sat_state& t = s.three_sat;
    clause_record& r = record_at(s, word);
    const int32_t last = s.unsat_stack[--s.unsat_stack_fill_pointer];
    const int32_t pos = r.unsat_pos;
    s.unsat_stack[pos] = last;
    t.clause_records[last].unsat_pos = pos;
    const int32_t c = static_cast<int32_t>(word / record_words);
    leave_unsat_vars<Note>(s, t, record_vars<K>(s, word), clause_len<K>(s, c));
}
template <int K, bool Note = false>
inline void join_unsat_sets(solver& s, uint32_t word) {
    three_sat_state& t = s.three_sat;
    clause_record& r = record_at(s, word);
    const int32_t c = static_cast<int32_t>(word / record_words);
    r.unsat_pos = s.unsat_stack_fill_pointer;
    s.unsat_stack[s.unsat_stack_fill_pointer++] = c;
    join_unsat_vars<Note>(s, t, record_vars<K>(s, word), clause_len<K>(s, c));
}
template <int K, bool Note>
struct record_moves {
    solver& s;
    [[gnu::always_inline]] void leave(int32_t word) { leave_unsat_sets<K, Note>(s, static_cast<uint32_t>(word)); }
    [[gnu::always_inline]] void join(int32_t word) { join_unsat_sets<K, Note>(s, static_cast<uint32_t>(word)); }
};

// Neighbour pass: every neighbour of v (ascending) has its configuration
// changed; those with positive score join the candidate set in that order.
// With neighbour rows, the records take a row's flags one by one.
inline void update_neighbors(solver& s, int32_t v) {
    three_sat_state& t = s.three_sat;
    if (!s.accelerators_on.neighbor_rows) {
        for (const int32_t* n = t.flip_records[v].neighbors; *n != 0; ++n) {
            // The score's load and the flag's store each in the addressing
            // mode, rather than a shared address computed.
            size_t i = static_cast<size_t>(*n);
            const int32_t x_score = t.var_records[i].score;
            i = separate_index(i);
            t.var_records[i].conf_change = true;
            if (x_score > 0) {
                i = separate_index(i);
                if (t.var_records[i].in_goodvar == 0) push_goodvar(s, t, static_cast<int32_t>(i));
            }
        }
        return;
    }
    const bool* __restrict row = neighbor_row(s, v);
    const size_t stride = s.neighbor_row_stride;
    for (size_t x = 0; x < stride; ++x) {
        if (!row[x]) continue;
        var_record& r = t.var_records[x];
        r.conf_change = true;
        if (r.score > 0 && r.in_goodvar == 0) push_goodvar(s, t, static_cast<int32_t>(x));
    }
}

// The same from the clause records (clause_neighbors.hpp). The new
// candidates wait in the flip's rows, free by now, which hold four entries
// per occurrence. Note: the aspiration tree's notes of the neighbours in
// the same walk.
inline void update_clause_neighbors(solver& s, int32_t v, bool note) {
    three_sat_state& t = s.three_sat;
    int32_t* const pending = s.flip_rows;
    size_t n = 0;
    walk_neighbor_pass(s, v, [&](int32_t x) {
        var_record& r = t.var_records[x];
        r.conf_change = true;
        if (note && r.in_unsatvar) aspiration_tree_note(s, t.unsat_var_records[x].unsat_pos);
        pending[n] = x;
        n += r.score > 0 && r.in_goodvar == 0;
    });
    push_ascending(pending, n, [&s, &t](int32_t x) { push_goodvar(s, t, x); });
}
