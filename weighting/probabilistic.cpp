#include "weighting/probabilistic.hpp"

#include <cstdlib>

#include "search/random_source.hpp"
#include "search/state.hpp"
#include "weighting/parameters.hpp"

float smooth_probability = 0.0f;
int32_t large_clause_count_threshold = 0;

// Both factors have at most 24 significant bits, so the product is exact in
// double; rounding it to float would shift the cut-offs for 0.725 and 0.92
// by one residue.
bool smoothing_wins(int32_t x) {
    return static_cast<double>(smooth_probability) > static_cast<double>(x) * static_cast<double>(smooth_draw_scale) &&
           large_weight_clauses_count > large_clause_count_threshold;
}

void update_clause_weights_large_sat() {
    int32_t x = next_random(search_random) % 10000000;
    if (smoothing_wins(x))
        smooth_clause_weights_large_sat();
    else
        inc_clause_weights_large_sat();
}

void inc_clause_weights_large_sat() {
    for (int32_t i = 0; i < unsat_stack_fill_pointer; ++i) {
        int32_t c = unsat_stack[i];
        if (++large_clause_weight[c] == 2) large_weight_clauses[large_weight_clauses_count++] = c;
    }
    raise_unsat_var_scores<false>();
}

// A clause that falls back to weight 1 leaves the list by taking the last
// entry into its place; that entry has not been examined yet, so position i
// is examined again instead of advancing. Every entry present at the start
// is examined exactly once.
void smooth_clause_weights_large_sat() {
    int32_t i = 0;
    while (i < large_weight_clauses_count) {
        int32_t c = large_weight_clauses[i];
        if (large_sat_count[c] == 0) {
            ++i;
            continue;
        }
        bool removed = false;
        if (--large_clause_weight[c] == 1) {
            large_weight_clauses[i] = large_weight_clauses[--large_weight_clauses_count];
            removed = true;
        }
        if (large_sat_count[c] == 1) {
            int32_t v = large_sat_var[c];
            ++large_score[v]; // its break fell by one
            push_goodvar_if_eligible<false>(v);
        }
        if (!removed) ++i;
    }
}
