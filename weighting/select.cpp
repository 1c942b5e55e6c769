#include "weighting/select.hpp"

#include "instance/store.hpp"
#include "search/loop.hpp"
#include "weighting/probabilistic.hpp"
#include "weighting/threshold.hpp"

float q_scale = 0.7f;

void set_clause_weighting() {
    switch (probtype) {
    case 0:
        update_clause_weights = update_clause_weights_3sat;
        threshold = 200 + (num_vars + 250) / 500;
        scale_ave = scale_ave_for(threshold);
        break;
    case 1:
        update_clause_weights = update_clause_weights_large_sat;
        smooth_probability = num_vars <= 1499 ? 0.75f : 0.725f;
        large_clause_count_threshold = 10;
        break;
    case 2:
        update_clause_weights = update_clause_weights_large_sat;
        smooth_probability = 0.92f;
        large_clause_count_threshold = 10;
        break;
    default:
        update_clause_weights = update_clause_weights_3sat;
        threshold = 300;
        scale_ave = scale_ave_for(threshold);
        break;
    }
}
