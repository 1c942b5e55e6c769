// The start of a long-clause try: every variable's fields, the clause pass,
// then the secondary scores (strategy.hpp).
#include "search/dense_sets.hpp"
#include "search/long_clause/candidate_blocks.hpp"
#include "search/long_clause/satisfier_pair.hpp"
#include "search/long_clause/strategy.hpp"

void start_long_clause_variables(solver& s) {
    long_clause_state& l = s.long_clause;
    l.weights.large_weight_clauses_count = 0;
    candidate_blocks_off(s); // they go on again when the set is large
    for (int32_t v = 1; v <= s.f->num_vars; ++v) {
        l.conf_change[v] = true;
        l.unsat_app_count[v] = 0;
        l.score[v] = 0;
        l.pscore[v] = 0;
    }
    l.pscore[0] = 0;
}

// Counts and truth masks, then (start_secondary_scores) the secondary
// scores and the satisfier pairs.
void start_long_clause_clauses(solver& s) {
    long_clause_state& l = s.long_clause;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) l.clause_weight_of(c) = 1;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) {
        if (init_should_stop(s, c)) return;
        const lit_entry* lits = s.f->clause_lit[c];
        int32_t count = 0;
        uint64_t mask = 0;
        for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
            if (s.cur_soln[lits[k].var_index] == lits[k].polarity) {
                ++count;
                l.sat_var_of(c) = lits[k].var_index;
                mask |= uint64_t{1} << (k & 63);
            }
        }
        l.sat_count_of(c) = count;
        l.true_mask_of(c) = mask;
        if (count == 0) {
            push_unsat_clause(s, l, c);
            for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
                int32_t x = lits[k].var_index;
                if (++l.unsat_app_count[x] == 1) push_unsat_var(s, l, x);
            }
        } else if (count == 1) {
            --l.score[l.sat_var_of(c)]; // its only true literal breaks c
        }
    }
}

void start_secondary_scores(solver& s) {
    long_clause_state& l = s.long_clause;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) {
        const lit_entry* lits = s.f->clause_lit[c];
        if (l.sat_count_of(c) == 1) {
            for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k)
                if (lits[k].var_index != l.sat_var_of(c)) ++l.pscore[lits[k].var_index];
        } else if (l.sat_count_of(c) == 2) {
            take_true_pair(s, c);
        }
    }
}
