#include "weighting/threshold.hpp"

#include "search/state.hpp"

void update_clause_weights_3sat(solver& s) {
    const int32_t u = s.unsat_stack_fill_pointer;
    for (int32_t i = 0; i < u; ++i) ++s.clause_records[s.unsat_stack[i]].weight;

    raise_unsat_var_scores<true>(s);

    s.weights.delta_total_weight += u;
    if (s.weights.delta_total_weight >= s.f->num_clauses) {
        s.weights.delta_total_weight -= s.f->num_clauses;
        ++s.weights.ave_weight;
        if (s.weights.ave_weight > s.weights.threshold) smooth_clause_weights_3sat(s);
    }
}

// Leaves the candidate set untouched: a member whose rebuilt score is not
// positive stays until the next flip's clean-up, and a variable whose score
// became positive is not added.
void smooth_clause_weights_3sat(solver& s) {
    for (int32_t v = 1; v <= s.f->num_vars; ++v) s.var_records[v].score = 0;

    // About num_clauses * (threshold + 1): beyond 32 bits on large formulas.
    int64_t sum = 0;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) {
        clause_record& r = s.clause_records[c];
        int32_t w = s.weights.scale_ave + scaled_by_p(r.weight);
        r.weight = w;
        sum += w;
        if (r.sat_count == 0) {
            const lit_entry* lits = s.f->clause_lit[c];
            for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) s.var_records[lits[k].var_index].score += w;
        } else if (r.sat_count == 1) {
            s.var_records[r.sat_var].score -= w;
        }
    }
    s.weights.ave_weight = static_cast<int32_t>(sum / s.f->num_clauses);
}
