#include "search/flip.hpp"

#include "search/flip_parts.hpp"

namespace {

// One occurrence's literal became true (false): its clause's truth bit and
// count follow. Returns the clause; old gets the count before.
inline uint32_t count_made_true(solver& s, uint32_t code, int32_t& old) {
    const size_t c = code >> occ_clause_shift;
    s.true_mask[c] ^= uint64_t{1} << (code & occ_position_mask);
    old = s.large_sat_count[separate_index(c)];
    s.large_sat_count[separate_index(c)] = old + 1;
    return c;
}
inline uint32_t count_made_false(solver& s, uint32_t code, int32_t& old) {
    const size_t c = code >> occ_clause_shift;
    s.true_mask[c] ^= uint64_t{1} << (code & occ_position_mask);
    old = s.large_sat_count[separate_index(c)];
    s.large_sat_count[separate_index(c)] = old - 1;
    return c;
}

// A variable that stands twice in a clause: its entries are handled in list
// order, each with the count the previous one left.
void flip_large_ordered(solver& s, int32_t v) {
    const int32_t value = s.cur_soln[v];
    for (const occ_entry* e = s.f->var_lit[v]; e->clause_index >= 0; ++e) {
        const int32_t c = e->clause_index;
        const int32_t w = s.large_clause_weight[c];
        const lit_entry* lits = s.f->clause_lit[c];
        if (e->polarity == value) {
            const int32_t k = s.large_sat_count[c]++;
            if (k == 0) {
                s.large_sat_var[c] = v;
                for (const lit_entry* l = lits; l->var_index != 0; ++l) {
                    s.large_score[l->var_index] -= w;
                    ++s.pscore[l->var_index];
                }
                --s.pscore[v];
                leave_unsat_sets<false>(s, c);
            } else if (k == 1) {
                --s.pscore[v];
                s.sat_var2[c] = v;
                s.large_score[s.large_sat_var[c]] += w;
                for (const lit_entry* l = lits; l->var_index != 0; ++l) --s.pscore[l->var_index];
            } else if (k == 2) {
                ++s.pscore[s.large_sat_var[c]];
                ++s.pscore[s.sat_var2[c]];
            }
        } else {
            const int32_t k = s.large_sat_count[c]--;
            if (k == 1) {
                for (const lit_entry* l = lits; l->var_index != 0; ++l) {
                    s.large_score[l->var_index] += w;
                    --s.pscore[l->var_index];
                }
                ++s.pscore[v];
                join_unsat_sets<false>(s, c);
            } else if (k == 2) {
                ++s.pscore[v];
                for (const lit_entry* l = lits; l->var_index != 0; ++l) ++s.pscore[l->var_index];
                if (s.large_sat_var[c] == v) s.large_sat_var[c] = s.sat_var2[c];
                s.large_score[s.large_sat_var[c]] -= w;
            } else if (k == 3) {
                take_true_pair(s, c);
            }
        }
    }
    toggle_true_masks(s, v);
}

// A clause that falls from three true literals to two: its first and second
// true literals in clause order become the pair, and each loses one.
template <int K>
inline void take_pair(solver& s, int32_t c) {
    if (K == 0 && s.f->clause_lit_count[c] > max_masked_clause_len) return take_true_pair(s, c);
    uint64_t mask = s.true_mask[c];
    const int32_t* vars = vars_of<K>(s, c);
    const int32_t x = vars[__builtin_ctzll(mask)];
    mask &= mask - 1;
    const int32_t y = vars[__builtin_ctzll(mask)];
    --s.pscore[x];
    --s.pscore[y];
    s.large_sat_var[c] = x;
    s.sat_var2[c] = y;
}

// Sweeps of a variable without repeated entries: each old count's row runs
// in a loop of its own over the clauses that had it.
template <int K>
void flip_large_sweep(solver& s, int32_t v, int32_t value) {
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
        const uint32_t c = count_made_true(s, *o, k);
        row_left_p[left] = static_cast<int32_t>(c);
        left += k == 0;
        row_a_p[ones] = static_cast<int32_t>(c);
        ones += k == 1;
        row_b_p[twos] = static_cast<int32_t>(c);
        twos += k == 2;
    }
    for (size_t i = 0; i < twos; ++i) { // both former satisfiers lose their -1
        const int32_t c = row_b_p[i];
        ++s.pscore[s.large_sat_var[c]];
        ++s.pscore[s.sat_var2[c]];
    }
    for (size_t i = 0; i < ones; ++i) {
        const int32_t c = row_a_p[i];
        const int32_t* vars = vars_of<K>(s, c);
        s.sat_var2[c] = v;
        s.large_score[s.large_sat_var[c]] += s.large_clause_weight[c];
        for (int32_t j = 0, n = clause_len<K>(s, c); j < n; ++j) --s.pscore[vars[j]];
    }
    for (size_t i = 0; i < left; ++i) {
        const int32_t c = row_left_p[i];
        const int32_t w = s.large_clause_weight[c];
        const int32_t* vars = vars_of<K>(s, c);
        s.large_sat_var[c] = v;
        for (int32_t j = 0, n = clause_len<K>(s, c); j < n; ++j) {
            s.large_score[vars[j]] -= w;
            ++s.pscore[vars[j]];
        }
    }
    s.pscore[v] -= static_cast<int32_t>(ones + left);

    size_t joined = 0, threes = 0;
    twos = 0;
    for (const uint32_t* o = sweeps.made_false_begin; o != sweeps.made_false_end; ++o) {
        int32_t k;
        const uint32_t c = count_made_false(s, *o, k);
        row_joined_p[joined] = static_cast<int32_t>(c);
        joined += k == 1;
        row_a_p[twos] = static_cast<int32_t>(c);
        twos += k == 2;
        row_b_p[threes] = static_cast<int32_t>(c);
        threes += k == 3;
    }
    for (size_t i = 0; i < threes; ++i) take_pair<K>(s, row_b_p[i]);
    for (size_t i = 0; i < twos; ++i) {
        // The survivor comes from the pair; no walk for a true literal.
        const int32_t c = row_a_p[i];
        const int32_t* vars = vars_of<K>(s, c);
        for (int32_t j = 0, n = clause_len<K>(s, c); j < n; ++j) ++s.pscore[vars[j]];
        if (s.large_sat_var[c] == v) s.large_sat_var[c] = s.sat_var2[c];
        s.large_score[s.large_sat_var[c]] -= s.large_clause_weight[c];
    }
    for (size_t i = 0; i < joined; ++i) {
        const int32_t c = row_joined_p[i];
        const int32_t w = s.large_clause_weight[c];
        const int32_t* vars = vars_of<K>(s, c);
        for (int32_t j = 0, n = clause_len<K>(s, c); j < n; ++j) {
            s.large_score[vars[j]] += w;
            --s.pscore[vars[j]];
        }
    }
    s.pscore[v] += static_cast<int32_t>(twos + joined);
    replay_unsat_moves<false, K>(s, left, joined);
}

} // namespace

// As flip_3SAT, and in the same pass pscore and sat_var2 follow every change
// of a clause's count: a clause with one true literal gives +1 to each of its
// false variables, one with two gives -1 to both true ones. The rows bring
// pscore[v] to its new value themselves; only large_score[v] is overridden.
void flip_large(solver& s, int32_t v) {
    const int32_t old = s.large_score[v];
    const int32_t value = s.cur_soln[v] = 1 - s.cur_soln[v];

    if (s.f->var_has_repeat[v]) {
        flip_large_ordered(s, v);
    } else {
        switch (s.f->uniform_clause_len) {
        case 4: flip_large_sweep<4>(s, v, value); break;
        case 5: flip_large_sweep<5>(s, v, value); break;
        case 6: flip_large_sweep<6>(s, v, value); break;
        case 7: flip_large_sweep<7>(s, v, value); break;
        default: flip_large_sweep<0>(s, v, value); break;
        }
    }

    s.large_score[v] = -old;
    s.large_conf_change[v] = false;
    clean_goodvar_stack<false>(s);
    update_neighbors<false>(s, v);
}
