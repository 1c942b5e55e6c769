#include "search/flip.hpp"

// Occurrence pass: each of v's entries, in list order, with the count the
// previous entries left (a clause holding v twice is handled twice). The
// score of v itself is then overridden by -old: for a clause holding v once,
// v's share of make minus break only changes sign.
void flip_3SAT(int32_t v) {
    const int32_t old = score[v];
    const int32_t value = cur_soln[v] = 1 - cur_soln[v];

    for (const lit_entry* e = var_lit[v]; e->clause_index >= 0; ++e) {
        const int32_t c = e->clause_index;
        const int32_t w = clause_weight[c];
        const lit_entry* lits = clause_lit[c];
        if (e->polarity == value) {
            const int32_t k = sat_count[c]++;
            if (k == 0) {
                sat_var[c] = v;
                for (const lit_entry* l = lits; l->var_index != 0; ++l) score[l->var_index] -= w;
                pop_unsat_clause(c);
                for (const lit_entry* l = lits; l->var_index != 0; ++l)
                    if (--unsat_app_count[l->var_index] == 0) pop_unsat_var(l->var_index);
            } else if (k == 1) {
                score[sat_var[c]] += w; // the former only true variable no longer breaks c
            }
        } else {
            const int32_t k = sat_count[c]--;
            if (k == 1) {
                for (const lit_entry* l = lits; l->var_index != 0; ++l) score[l->var_index] += w;
                push_unsat_clause(c);
                for (const lit_entry* l = lits; l->var_index != 0; ++l)
                    if (++unsat_app_count[l->var_index] == 1) push_unsat_var(l->var_index);
            } else if (k == 2) {
                // The first true literal in clause order now breaks c alone.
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

    score[v] = -old;
    conf_change[v] = 0;
    clean_goodvar_stack();
    update_neighbors(v);
}
