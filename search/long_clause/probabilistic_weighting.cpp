#include "search/long_clause/probabilistic_weighting.hpp"

#include <cstdlib>

#include "search/dense_sets.hpp"
#include "search/long_clause/candidate_blocks.hpp"
#include "search/random_source.hpp"
#include "search/tuning.hpp"

// Both factors have at most 24 significant bits, so the product is exact in
// double; rounding it to float would shift the cut-offs for 0.725 and 0.92
// by one residue.
bool smoothing_wins(solver& s, int32_t x) {
    return static_cast<double>(s.long_clause.weights.smooth_probability) >
               static_cast<double>(x) * static_cast<double>(smooth_draw_scale) &&
           s.long_clause.weights.large_weight_clauses_count > s.long_clause.weights.large_clause_count_threshold;
}

void update_clause_weights_large_sat(solver& s) {
    int32_t x = next_random(s.random) % 10000000;
    if (smoothing_wins(s, x))
        smooth_clause_weights_large_sat(s);
    else
        inc_clause_weights_large_sat(s);
    if (s.long_clause.blocks_on) candidate_blocks_relay(s); // scores rose, members joined
}

void inc_clause_weights_large_sat(solver& s) {
    for (int32_t i = 0; i < s.unsat_stack_fill_pointer; ++i) {
        int32_t c = s.unsat_stack[i];
        if (++s.long_clause.clause_weight_of(c) == 2)
            s.long_clause.weights.large_weight_clauses[s.long_clause.weights.large_weight_clauses_count++] = c;
    }
    raise_unsat_var_scores(s, s.long_clause);
}

// A clause that falls back to weight 1 leaves the list by taking the last
// entry into its place; that entry has not been examined yet, so position i
// is examined again instead of advancing. Every entry present at the start
// is examined exactly once.
void smooth_clause_weights_large_sat(solver& s) {
    int32_t i = 0;
    while (i < s.long_clause.weights.large_weight_clauses_count) {
        int32_t c = s.long_clause.weights.large_weight_clauses[i];
        if (s.long_clause.sat_count_of(c) == 0) {
            ++i;
            continue;
        }
        bool removed = false;
        if (--s.long_clause.clause_weight_of(c) == 1) {
            s.long_clause.weights.large_weight_clauses[i] =
                s.long_clause.weights.large_weight_clauses[--s.long_clause.weights.large_weight_clauses_count];
            removed = true;
        }
        if (s.long_clause.sat_count_of(c) == 1) {
            int32_t v = s.long_clause.sat_var_of(c);
            ++s.long_clause.score[v]; // its break fell by one
            push_goodvar_if_eligible(s, s.long_clause, v);
        }
        if (!removed) ++i;
    }
}
