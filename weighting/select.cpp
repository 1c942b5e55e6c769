/*
 * Fills the global weight-update slot and its parameters from probtype and num_vars, then has the
 * search bind its strategy. Both globals must describe the current formula before the call,
 * because the choice is not recomputed when they change.
 */
#include "weighting/select.hpp"

#include "instance/store.hpp"
#include "search/loop.hpp"
#include "search/slots.hpp"
#include "weighting/probabilistic.hpp"
#include "weighting/threshold.hpp"

void set_functions() {
    set_clause_weighting();
    bind_search_strategy();
}

void set_clause_weighting() {
    switch (probtype) {
    case class_short_uniform:
        update_clause_weights = update_clause_weights_3sat;
        // Rounds halves up: 749 variables add 1 to the base, 750 add 2.
        threshold = short_uniform_threshold_base + (num_vars + 250) / 500;
        // Computed from threshold, so it must follow that assignment and be redone whenever
        // threshold changes.
        scale_ave = scale_ave_for(threshold);
        break;
    case class_uniform_4_5:
        update_clause_weights = update_clause_weights_large_sat;
        smooth_probability = num_vars <= smooth_probability_small_vars ? smooth_probability_4_5_small
                                                                       : smooth_probability_4_5_large;
        large_clause_count_threshold = heavy_clauses_to_smooth;
        break;
    case class_uniform_6_up:
        update_clause_weights = update_clause_weights_large_sat;
        smooth_probability = smooth_probability_6_up;
        large_clause_count_threshold = heavy_clauses_to_smooth;
        break;
    // Also takes any class value not named above, so a new class gets the threshold scheme unless
    // it has its own case.
    default: // class_mixed
        update_clause_weights = update_clause_weights_3sat;
        threshold = mixed_threshold;
        scale_ave = scale_ave_for(threshold);
        break;
    }
}
