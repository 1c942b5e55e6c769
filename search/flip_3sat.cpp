#include "search/flip.hpp"

#include "search/accelerators.hpp"
#include "search/aspiration_tree.hpp"
#include "search/candidate_tree.hpp"
#include "search/flip_parts.hpp"

namespace {

// A variable that stands twice in a clause: its entries are handled in list
// order, each with the count the previous one left.
void flip_3SAT_ordered(int32_t v) {
    const int32_t value = cur_soln[v];
    for (const occ_entry* e = var_lit[v]; e->clause_index >= 0; ++e) {
        const int32_t c = e->clause_index;
        const int32_t w = clause_weight[c];
        const lit_entry* lits = clause_lit[c];
        true_var_xor[c] ^= v;
        if (e->polarity == value) {
            const int32_t k = sat_count[c]++;
            if (k == 0) {
                sat_var[c] = v;
                for (const lit_entry* l = lits; l->var_index != 0; ++l) score[l->var_index] -= w;
                leave_unsat_sets(c);
            } else if (k == 1) {
                score[sat_var[c]] += w;
            }
        } else {
            const int32_t k = sat_count[c]--;
            if (k == 1) {
                for (const lit_entry* l = lits; l->var_index != 0; ++l) score[l->var_index] += w;
                join_unsat_sets(c);
            } else if (k == 2) {
                for (const lit_entry* l = lits; l->var_index != 0; ++l) {
                    if (cur_soln[l->var_index] == l->polarity) {
                        sat_var[c] = l->var_index;
                        score[l->var_index] -= w;
                        break;
                    }
                }
            }
        }
    }
}

// One occurrence's literal became true (false): the clause's count and the
// XOR of its true variables follow. Returns the clause; old gets the count
// before.
inline uint32_t count_made_true(uint32_t code, int32_t v, int32_t& old) {
    const size_t c = code >> occ_clause_shift;
    true_var_xor[c] ^= v;
    old = sat_count[separate_index(c)];
    sat_count[separate_index(c)] = old + 1;
    return c;
}
inline uint32_t count_made_false(uint32_t code, int32_t v, int32_t& old) {
    const size_t c = code >> occ_clause_shift;
    true_var_xor[c] ^= v;
    old = sat_count[separate_index(c)];
    sat_count[separate_index(c)] = old - 1;
    return c;
}

// Sweeps of a variable without repeated entries. Of the rows, only 0 <-> 1
// walk the clause; 1 -> 2 touches the former satisfier, and 2 -> 1 reads the
// new one off the XOR of the true variables, which is the survivor alone.
// Note: with the aspiration tree on.
template <int K, bool Note>
void flip_3SAT_sweep(int32_t v, int32_t value) {
    const flip_sweeps sweeps = sweeps_of(v, value);
    // Once: the counts' and masks' stores could, for all the compiler knows,
    // change the rows' stride.
    int32_t* const row_a_p = flip_row(row_a);
    int32_t* const row_joined_p = flip_row(row_joined);
    int32_t* const row_left_p = flip_row(row_left);

    size_t left = 0, ones = 0;
    for (const uint32_t* o = sweeps.made_true_begin; o != sweeps.made_true_end; ++o) {
        int32_t k;
        const uint32_t c = count_made_true(*o, v, k);
        row_left_p[left] = static_cast<int32_t>(c);
        left += k == 0;
        row_a_p[ones] = static_cast<int32_t>(c);
        ones += k == 1;
    }
    for (size_t i = 0; i < ones; ++i) {
        const int32_t c = row_a_p[i];
        score[sat_var[c]] += clause_weight[c]; // the former only true variable no longer breaks c
    }
    for (size_t i = 0; i < left; ++i) {
        const int32_t c = row_left_p[i];
        const int32_t w = clause_weight[c];
        const int32_t* vars = vars_of<K>(c);
        sat_var[c] = v;
        for (int32_t j = 0, n = clause_len<K>(c); j < n; ++j) score[vars[j]] -= w;
    }

    size_t joined = 0, twos = 0;
    for (const uint32_t* o = sweeps.made_false_begin; o != sweeps.made_false_end; ++o) {
        int32_t k;
        const uint32_t c = count_made_false(*o, v, k);
        row_joined_p[joined] = static_cast<int32_t>(c);
        joined += k == 1;
        row_a_p[twos] = static_cast<int32_t>(c);
        twos += k == 2;
    }
    for (size_t i = 0; i < twos; ++i) {
        const int32_t c = row_a_p[i];
        const int32_t x = true_var_xor[c]; // it now breaks c alone
        sat_var[c] = x;
        score[x] -= clause_weight[c];
    }
    for (size_t i = 0; i < joined; ++i) {
        const int32_t c = row_joined_p[i];
        const int32_t w = clause_weight[c];
        const int32_t* vars = vars_of<K>(c);
        for (int32_t j = 0, n = clause_len<K>(c); j < n; ++j) score[vars[j]] += w;
    }
    replay_unsat_moves<K, Note>(left, joined);
}

} // namespace

// The score of v itself is overridden by -old: for a clause holding v once,
// v's share of make minus break only changes sign.
namespace {

template <bool Note>
void flip_3SAT_plain(int32_t v) {
    const int32_t old = score[v];
    const int32_t value = cur_soln[v] = 1 - cur_soln[v];

    if (var_has_repeat[v])
        flip_3SAT_ordered(v);
    else if (uniform_clause_len == 3)
        flip_3SAT_sweep<3, Note>(v, value);
    else
        flip_3SAT_sweep<0, Note>(v, value);

    score[v] = -old;
    conf_change[v] = false;
    if (accelerators_on.candidate_tree) {
        candidate_tree_clean(v);
        candidate_tree_update_neighbors(v);
        return;
    }
    clean_goodvar_stack();
    update_neighbors(v);
}

} // namespace

void flip_3SAT(int32_t v) {
    if (!accelerators_on.aspiration_tree) {
        flip_3SAT_plain<false>(v);
        return;
    }
    aspiration_tree_note_before_flip(v);
    flip_3SAT_plain<true>(v);
    aspiration_tree_note_after_flip(v);
}
