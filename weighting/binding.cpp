/*
 * Stores in the solver the weight-update function for the formula's class and the parameters that
 * function reads, so s.f must already hold the class and variable count. The threshold scheme gets
 * threshold and scale_ave, the probabilistic one a smoothing probability and a heavy-clause
 * minimum; fields of the scheme not chosen keep their old values.
 */
#include "weighting/binding.hpp"

#include "instance/formula.hpp"
#include "search/loop.hpp"
#include "search/solver.hpp"
#include "weighting/probabilistic.hpp"
#include "weighting/threshold.hpp"

void set_functions(solver& s) {
    set_clause_weighting(s);
    bind_search_strategy(s);
}

void set_clause_weighting(solver& s) {
    switch (s.f->probtype) {
    case class_short_uniform:
        s.update_clause_weights = update_clause_weights_3sat;
        // Adding 250 before the integer division rounds to the nearest 500: 10000 variables give
        // 200 + 20 = 220, and scale_ave then becomes floor(221 * 0.7f) = 154.
        s.weights.threshold = short_uniform_threshold_base + (s.f->num_vars + 250) / 500;
        s.weights.scale_ave = scale_ave_for(s.weights.threshold);
        break;
    case class_uniform_4_5:
        s.update_clause_weights = update_clause_weights_large_sat;
        s.weights.smooth_probability = s.f->num_vars <= smooth_probability_small_vars ? smooth_probability_4_5_small
                                                                                      : smooth_probability_4_5_large;
        // The comparison is strict, so smoothing needs at least 11 heavy clauses.
        s.weights.large_clause_count_threshold = heavy_clauses_to_smooth;
        break;
    case class_uniform_6_up:
        s.update_clause_weights = update_clause_weights_large_sat;
        s.weights.smooth_probability = smooth_probability_6_up;
        s.weights.large_clause_count_threshold = heavy_clauses_to_smooth;
        break;
    default: // class_mixed
        s.update_clause_weights = update_clause_weights_3sat;
        s.weights.threshold = mixed_threshold;
        s.weights.scale_ave = scale_ave_for(s.weights.threshold);
        break;
    }
}
