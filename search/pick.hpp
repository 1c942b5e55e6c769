// The two variable-choice rules. Each runs up to three stages and returns
// from the first that yields a variable: the best candidate, the best
// variable of an unsatisfied clause scoring above ave_weight, or (after
// one weighting step) a variable of one randomly drawn unsatisfied clause.
// Precondition: at least one clause is unsatisfied.
#pragma once

#include <cstdint>

#include "search/state.hpp"

int32_t pick_var_3SAT();
int32_t pick_var_large();

// The 3-SAT rule's order in its first two stages: greater score, then
// smaller stamp; strict, so on a full tie the earlier position stays.
inline bool candidate_better(int32_t v, int32_t best) {
    return score[v] > score[best] || (score[v] == score[best] && time_stamp[v] < time_stamp[best]);
}
