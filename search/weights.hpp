// The weights' bookkeeping, kept by the weighting schemes (weighting/) and
// reset with the weights at every try start; the search reads ave_weight.
#pragma once

#include <cstdint>

struct weight_bookkeeping {
    int32_t ave_weight = 1;                  // integer average weight (threshold scheme); 1 at try start
    int32_t delta_total_weight = 0;          // added since ave_weight last rose; below num_clauses between steps
    int32_t* large_weight_clauses = nullptr; // clauses of weight 2 or more, each once (probabilistic scheme)
    int32_t large_weight_clauses_count = 0;

    // The schemes' parameters, set once per run by set_clause_weighting.
    int32_t threshold = 0;                    // threshold scheme: smoothing starts when ave_weight exceeds it
    int32_t scale_ave = 0;                    // threshold scheme: term added to every smoothed weight
    float smooth_probability = 0.0f;          // probabilistic: 0.75f, 0.725f or 0.92f
    int32_t large_clause_count_threshold = 0; // probabilistic: smoothing needs strictly more listed clauses
};
