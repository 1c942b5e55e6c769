#include "weighting/threshold.hpp"

#include "search/state.hpp"

int32_t threshold = 0;
int32_t scale_ave = 0;

void update_clause_weights_3sat() {
    const int32_t u = unsat_stack_fill_pointer;
    for (int32_t i = 0; i < u; ++i) ++clause_records[unsat_stack[i]].weight;

    raise_unsat_var_scores<true>();

    delta_total_weight += u;
    if (delta_total_weight >= num_clauses) {
        delta_total_weight -= num_clauses;
        ++ave_weight;
        if (ave_weight > threshold) smooth_clause_weights_3sat();
    }
}

// Leaves the candidate set untouched: a member whose rebuilt score is not
// positive stays until the next flip's clean-up, and a variable whose score
// became positive is not added.
void smooth_clause_weights_3sat() {
    for (int32_t v = 1; v <= num_vars; ++v) var_records[v].score = 0;

    // About num_clauses * (threshold + 1): beyond 32 bits on large formulas.
    int64_t sum = 0;
    for (int32_t c = 0; c < num_clauses; ++c) {
        clause_record& r = clause_records[c];
        int32_t w = scale_ave + scaled_by_p(r.weight);
        r.weight = w;
        sum += w;
        if (r.sat_count == 0) {
            const lit_entry* lits = clause_lit[c];
            for (int32_t k = 0; k < clause_lit_count[c]; ++k) var_records[lits[k].var_index].score += w;
        } else if (r.sat_count == 1) {
            var_records[r.sat_var].score -= w;
        }
    }
    ave_weight = static_cast<int32_t>(sum / num_clauses);
}
