#include "search/accelerators.hpp"
#include "search/three_sat/aspiration_tree.hpp"
#include "search/three_sat/candidate_tree.hpp"
#include "search/three_sat/flip_parts.hpp"
#include "search/three_sat/strategy.hpp"

namespace {

// A variable that stands twice in a clause: its entries are handled in list
// order, each with the count the previous one left.
template <int K>
void flip_3SAT_ordered(solver& s, int32_t v) {
    const int32_t value = s.cur_soln[v];
    for (const occ_entry* e = s.f->var_lit[v]; e->clause_index >= 0; ++e) {
        const int32_t c = e->clause_index;
        clause_record& r = s.three_sat.clause_records[c];
        const int32_t w = r.weight;
        const lit_entry* lits = s.f->clause_lit[c];
        r.true_var_xor ^= v;
        if (e->polarity == value) {
            const int32_t k = r.sat_count++;
            if (k == 0) {
                r.sat_var = v;
                for (const lit_entry* l = lits; l->var_index != 0; ++l)
                    s.three_sat.var_records[l->var_index].score -= w;
                leave_unsat_sets<K>(s, static_cast<uint32_t>(c * record_words));
            } else if (k == 1) {
                s.three_sat.var_records[r.sat_var].score += w;
            }
        } else {
            const int32_t k = r.sat_count--;
            if (k == 1) {
                for (const lit_entry* l = lits; l->var_index != 0; ++l)
                    s.three_sat.var_records[l->var_index].score += w;
                join_unsat_sets<K>(s, static_cast<uint32_t>(c * record_words));
            } else if (k == 2) {
                for (const lit_entry* l = lits; l->var_index != 0; ++l) {
                    if (s.cur_soln[l->var_index] == l->polarity) {
                        r.sat_var = l->var_index;
                        s.three_sat.var_records[l->var_index].score -= w;
                        break;
                    }
                }
            }
        }
    }
}

// A request for the line at p. GCC takes its own prefetch builtin for a
// statement without effect and drops a loop made only of them, so on x86
// the instruction is written out.
inline void request_line(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

// The records of clause r's variables, which the neighbour pass reads.
inline void request_variable_records(solver& s, const clause_record& r) {
    for (const int32_t x : r.vars) request_line(&s.three_sat.var_records[x]);
}

// For uniform 3-SAT an occurrence code (clause << 6 | position, position
// below 8) gives the clause's record word with one shift.
template <int K>
inline size_t record_word(uint32_t code) {
    if constexpr (K == 3)
        return code >> (occ_clause_shift - 3); // 3 = log2(record_words)
    else
        return static_cast<size_t>(code >> occ_clause_shift) * record_words;
}
static_assert(record_words == 8);

// Sweeps of a variable without repeated entries. Of the rows, only 0 <-> 1
// walk the clause; 1 -> 2 touches the former satisfier, and 2 -> 1 reads the
// new one off the XOR of the true variables, which is the survivor alone.
// Note: with the aspiration tree on. Ahead: request the records of each
// clause's variables as soon as the clause's record is in, for the
// neighbour pass that reads them off the records (uniform 3-SAT).
template <int K, bool Note, bool Ahead = false>
[[gnu::always_inline]] inline void flip_3SAT_sweep(solver& s, int32_t v, const flip_sweeps& sweeps) {
    // Once: the counts' and masks' stores could, for all the compiler knows,
    // change the rows' stride.
    int32_t* const row_a_p = flip_row(s, row_a);
    int32_t* const row_joined_p = flip_row(s, row_joined);
    int32_t* const row_left_p = flip_row(s, row_left);

    size_t left = 0, ones = 0;
    for (const uint32_t* o = sweeps.made_true_begin; o != sweeps.made_true_end; ++o) {
        const size_t word = record_word<K>(*o);
        clause_record& r = record_at(s, word);
        const int32_t k = r.sat_count;
        r.true_var_xor ^= v;
        r.sat_count = k + 1;
        if constexpr (Ahead) request_variable_records(s, r);
        row_left_p[left] = static_cast<int32_t>(word);
        left += k == 0;
        row_a_p[ones] = static_cast<int32_t>(word);
        ones += k == 1;
    }
    for (size_t i = 0; i < ones; ++i) {
        const clause_record& r = record_at(s, static_cast<size_t>(row_a_p[i]));
        s.three_sat.var_records[r.sat_var].score += r.weight; // the former only true variable no longer breaks c
    }
    for (size_t i = 0; i < left; ++i) {
        const size_t word = static_cast<size_t>(row_left_p[i]);
        clause_record& r = record_at(s, word);
        const int32_t w = r.weight;
        const int32_t* vars = record_vars<K>(s, word);
        r.sat_var = v;
        for (int32_t j = 0, n = clause_len<K>(s, static_cast<int32_t>(word / record_words)); j < n; ++j)
            s.three_sat.var_records[vars[j]].score -= w;
    }

    size_t joined = 0, twos = 0;
    for (const uint32_t* o = sweeps.made_false_begin; o != sweeps.made_false_end; ++o) {
        const size_t word = record_word<K>(*o);
        clause_record& r = record_at(s, word);
        const int32_t k = r.sat_count;
        r.true_var_xor ^= v;
        r.sat_count = k - 1;
        if constexpr (Ahead) request_variable_records(s, r);
        row_joined_p[joined] = static_cast<int32_t>(word);
        joined += k == 1;
        row_a_p[twos] = static_cast<int32_t>(word);
        twos += k == 2;
    }
    for (size_t i = 0; i < twos; ++i) {
        clause_record& r = record_at(s, static_cast<size_t>(row_a_p[i]));
        const int32_t x = r.true_var_xor; // it now breaks c alone
        r.sat_var = x;
        s.three_sat.var_records[x].score -= r.weight;
    }
    for (size_t i = 0; i < joined; ++i) {
        const size_t word = static_cast<size_t>(row_joined_p[i]);
        const int32_t w = record_at(s, word).weight;
        const int32_t* vars = record_vars<K>(s, word);
        for (int32_t j = 0, n = clause_len<K>(s, static_cast<int32_t>(word / record_words)); j < n; ++j)
            s.three_sat.var_records[vars[j]].score += w;
    }
    replay_unsat_moves(s, left, joined, record_moves<K, Note>{s});
}

} // namespace

// The score of v itself is overridden by -old: for a clause holding v once,
// v's share of make minus break only changes sign.
namespace {

// One flip variant's body, inlined with the sweeps: a call is a share of a
// flip on small formulas. K: 3 for uniform 3-SAT, else 0. Clauses: the
// neighbours come from the clause records. Ahead: the sweep requests the
// neighbours' records once each clause's is in.
template <int K, bool Clauses, bool Ahead, bool Note>
[[gnu::always_inline]] inline void flip_3SAT_body(solver& s, int32_t v) {
    three_sat_state& t = s.three_sat;
    const int32_t old = t.var_records[v].score;
    const int32_t value = s.cur_soln[v] = 1 - s.cur_soln[v];

    const flip_record& f = t.flip_records[v];
    if (f.entries & repeat_bit)
        flip_3SAT_ordered<K>(s, v);
    else
        flip_3SAT_sweep<K, Note, Clauses && Ahead>(s, v, sweeps_of(f, value));

    t.var_records[v].score = -old;
    t.var_records[v].conf_change = false;
    if constexpr (Clauses) {
        if (s.accelerators_on.candidate_tree) {
            candidate_tree_clause_pass(s, v, Note);
        } else {
            clean_goodvar_stack(s, t);
            update_clause_neighbors(s, v, Note);
        }
        return;
    }
    if (s.accelerators_on.candidate_tree) {
        candidate_tree_clean(s, v);
        candidate_tree_update_neighbors(s, v);
        return;
    }
    clean_goodvar_stack(s, t);
    update_neighbors(s, v);
}

// The records the flip of v reads first: its clauses' and its neighbours'.
// Their addresses are known from v's lists alone, so the misses can be in
// flight together instead of one after another. Without a neighbour list,
// the sweep requests the neighbours' records once each clause's is in.
template <int K>
void prefetch_flip(solver& s, int32_t v) {
    const flip_record& f = s.three_sat.flip_records[v];
    for (const uint32_t *o = f.occurrences, *end = o + (f.entries & ~repeat_bit); o != end; ++o)
        request_line(&record_at(s, record_word<K>(*o)));
    if (f.neighbors != nullptr)
        for (const int32_t* n = f.neighbors; *n != 0; ++n) request_line(&s.three_sat.var_records[*n]);
}

// While the aspiration tree is on, the flip notes what it changes.
template <int K, bool Clauses, bool Ahead>
[[gnu::always_inline]] inline void flip_3SAT_variant(solver& s, int32_t v) {
    if constexpr (Ahead) prefetch_flip<K>(s, v);
    if (!s.accelerators_on.aspiration_tree) {
        flip_3SAT_body<K, Clauses, Ahead, false>(s, v);
        return;
    }
    aspiration_tree_note_before_flip(s, v);
    flip_3SAT_body<K, Clauses, Ahead, true>(s, v);
    aspiration_tree_note_after_flip(s, v);
}

} // namespace

void flip_3SAT_lists(solver& s, int32_t v) { flip_3SAT_variant<0, false, false>(s, v); }
void flip_3SAT_lists_3(solver& s, int32_t v) { flip_3SAT_variant<3, false, false>(s, v); }
void flip_3SAT_lists_ahead(solver& s, int32_t v) { flip_3SAT_variant<0, false, true>(s, v); }
void flip_3SAT_lists_3_ahead(solver& s, int32_t v) { flip_3SAT_variant<3, false, true>(s, v); }
void flip_3SAT_clauses(solver& s, int32_t v) { flip_3SAT_variant<3, true, false>(s, v); }
void flip_3SAT_clauses_ahead(solver& s, int32_t v) { flip_3SAT_variant<3, true, true>(s, v); }
void flip_3SAT_clauses_short(solver& s, int32_t v) { flip_3SAT_variant<0, true, false>(s, v); }
void flip_3SAT_clauses_short_ahead(solver& s, int32_t v) { flip_3SAT_variant<0, true, true>(s, v); }

flip_routine three_sat_flip_variant(bool uniform_3, bool clause_neighbors, bool ahead) {
    static constexpr flip_routine variants[2][2][2] = {
        {{flip_3SAT_lists, flip_3SAT_lists_ahead}, {flip_3SAT_clauses_short, flip_3SAT_clauses_short_ahead}},
        {{flip_3SAT_lists_3, flip_3SAT_lists_3_ahead}, {flip_3SAT_clauses, flip_3SAT_clauses_ahead}},
    };
    return variants[uniform_3][clause_neighbors][ahead];
}

void flip_3SAT(solver& s, int32_t v) {
    three_sat_flip_variant(s.f->uniform_clause_len == 3, s.accelerators_on.clause_neighbors,
                           s.accelerators_on.prefetch)(s, v);
}
