#include "search/three_sat/threshold_weighting.hpp"

#include "search/dense_sets.hpp"

void update_clause_weights_3sat(solver& s) {
    const int32_t u = s.unsat_stack_fill_pointer;
    for (int32_t i = 0; i < u; ++i) ++s.three_sat.clause_records[s.unsat_stack[i]].weight;

    raise_unsat_var_scores(s, s.three_sat);

    s.three_sat.weights.delta_total_weight += u;
    if (s.three_sat.weights.delta_total_weight >= s.f->num_clauses) {
        s.three_sat.weights.delta_total_weight -= s.f->num_clauses;
        ++s.ave_weight;
        if (s.ave_weight > s.three_sat.weights.threshold) smooth_clause_weights_3sat(s);
    }
}

// Leaves the candidate set untouched: a member whose rebuilt score is not
// positive stays until the next flip's clean-up, and a variable whose score
// became positive is not added.
void smooth_clause_weights_3sat(solver& s) {
    for (int32_t v = 1; v <= s.f->num_vars; ++v) s.three_sat.var_records[v].score = 0;

    // About num_clauses * (threshold + 1): beyond 32 bits on large formulas.
    int64_t sum = 0;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) {
        clause_record& r = s.three_sat.clause_records[c];
        int32_t w = s.three_sat.weights.scale_ave + scaled_by_p(r.weight);
        r.weight = w;
        sum += w;
        if (r.sat_count == 0) {
            const lit_entry* lits = s.f->clause_lit[c];
            for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k)
                s.three_sat.var_records[lits[k].var_index].score += w;
        } else if (r.sat_count == 1) {
            s.three_sat.var_records[r.sat_var].score -= w;
        }
    }
    s.ave_weight = static_cast<int32_t>(sum / s.f->num_clauses);
}
