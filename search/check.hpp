// Debug check of the search state: recomputes every count, satisfier,
// score, secondary score and set membership from the assignment and the
// weights alone, and compares with what the incremental updates kept.
// The score identities are exact only for formulas without a repeated
// variable in a clause; for others, turn scores off. Slow: unit tests call
// it, and the checked build's search loop every so many steps.
#pragma once

#include <string>

struct state_check_options {
    bool scores = true;              // score, pscore and the satisfier pairs (exact without repeats)
    bool candidates_positive = true; // every candidate has score > 0 (true right after a flip)
    bool weight_sum = false;         // sum of weights = num_clauses * ave_weight + delta_total_weight
};

// Empty when everything agrees, else a description of the first mismatch.
std::string check_search_state(const state_check_options& options = {});
