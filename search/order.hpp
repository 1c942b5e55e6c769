// The 3-SAT rule's order in its first two stages, shared by its walks and
// the trees that stand in for them.
#pragma once

#include <cstdint>

#include "search/state.hpp"

// Greater score, then smaller stamp; strict, so on a full tie the earlier
// position stays.
inline bool candidate_better(int32_t v, int32_t best) {
    const int32_t s = var_records[v].score, b = var_records[best].score;
    return s > b || (s == b && time_stamp[v] < time_stamp[best]);
}
