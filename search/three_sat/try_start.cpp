// The start of a 3-SAT try: every variable's fields, then the clause pass
// (strategy.hpp).
#include "instance/occurrences.hpp"
#include "search/dense_sets.hpp"
#include "search/three_sat/strategy.hpp"

void start_three_sat_variables(solver& s) {
    three_sat_state& t = s.three_sat;
    t.weights.delta_total_weight = 0;
    for (int32_t v = 1; v <= s.f->num_vars; ++v) {
        t.var_records[v].score = 0;
        t.var_records[v].conf_change = true;
        t.var_records[v].in_unsatvar = false;
        t.unsat_var_records[v].unsat_app_count = 0;
    }
}

// Counts, satisfier and XOR of the true variables in each record, and
// where no clause has more than three literals the variables, since the
// formula may have changed since the last try.
void start_three_sat_clauses(solver& s) {
    three_sat_state& t = s.three_sat;
    const bool three = s.f->max_clause_len <= 3;
    // The values and records of the variables of the clauses ahead are
    // requested first, so that their misses overlap.
    constexpr int32_t ahead = 16;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) {
        if (init_should_stop(s, c)) return;
        if (c + ahead < s.f->num_clauses)
            for (const lit_entry* l = s.f->clause_lit[c + ahead]; l->var_index != 0; ++l) {
                __builtin_prefetch(s.cur_soln + l->var_index);
                __builtin_prefetch(t.var_records + l->var_index, 1);
            }
        clause_record& r = t.clause_records[c];
        const lit_entry* lits = s.f->clause_lit[c];
        int32_t count = 0, xor_of_true = 0;
        r.weight = 1;
        for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
            const int32_t x = lits[k].var_index;
            if (three) r.vars[k] = x;
            if (s.cur_soln[x] == lits[k].polarity) {
                ++count;
                r.sat_var = x;
                xor_of_true ^= x;
            }
        }
        if (three)
            for (int32_t k = s.f->clause_lit_count[c]; k < 3; ++k) r.vars[k] = 0;
        r.sat_count = count;
        r.true_var_xor = xor_of_true;
        if (count == 0) {
            push_unsat_clause(s, t, c);
            for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
                int32_t x = lits[k].var_index;
                if (++t.unsat_var_records[x].unsat_app_count == 1) {
                    push_unsat_var(s, t, x);
                    t.var_records[x].in_unsatvar = true;
                }
            }
        } else if (count == 1) {
            --t.var_records[r.sat_var].score; // its only true literal breaks c
        }
    }
}
