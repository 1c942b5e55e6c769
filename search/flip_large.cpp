#include "search/flip.hpp"

// As flip_3SAT, and in the same pass pscore and sat_var2 follow every change
// of a clause's count: a clause with one true literal gives +1 to each of its
// false variables, one with two gives -1 to both true ones. The rows bring
// pscore[v] to its new value themselves; only score[v] is overridden.
void flip_large(int32_t v) {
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
                for (const lit_entry* l = lits; l->var_index != 0; ++l) {
                    score[l->var_index] -= w;
                    ++pscore[l->var_index];
                }
                --pscore[v];
                pop_unsat_clause(c);
                for (const lit_entry* l = lits; l->var_index != 0; ++l)
                    if (--unsat_app_count[l->var_index] == 0) pop_unsat_var(l->var_index);
            } else if (k == 1) {
                --pscore[v];
                sat_var2[c] = v;
                score[sat_var[c]] += w;
                for (const lit_entry* l = lits; l->var_index != 0; ++l) --pscore[l->var_index];
            } else if (k == 2) {
                ++pscore[sat_var[c]];
                ++pscore[sat_var2[c]];
            }
        } else {
            const int32_t k = sat_count[c]--;
            if (k == 1) {
                for (const lit_entry* l = lits; l->var_index != 0; ++l) {
                    score[l->var_index] += w;
                    --pscore[l->var_index];
                }
                ++pscore[v];
                push_unsat_clause(c);
                for (const lit_entry* l = lits; l->var_index != 0; ++l)
                    if (++unsat_app_count[l->var_index] == 1) push_unsat_var(l->var_index);
            } else if (k == 2) {
                // The survivor comes from the pair; no walk for a true literal.
                ++pscore[v];
                for (const lit_entry* l = lits; l->var_index != 0; ++l) ++pscore[l->var_index];
                if (sat_var[c] == v) sat_var[c] = sat_var2[c];
                score[sat_var[c]] -= w;
            } else if (k == 3) {
                bool first = true;
                for (const lit_entry* l = lits; l->var_index != 0; ++l) {
                    int32_t x = l->var_index;
                    if (cur_soln[x] != l->polarity) continue;
                    --pscore[x];
                    if (first) {
                        sat_var[c] = x;
                        first = false;
                    } else {
                        sat_var2[c] = x;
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
