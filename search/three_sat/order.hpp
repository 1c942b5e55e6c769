// The 3-SAT rule's order in its first two stages, shared by its walks and
// the trees that stand in for them.
#pragma once

#include <cstdint>

#include "search/three_sat/records.hpp"

// Greater score, then smaller stamp; strict, so on a full tie the earlier
// position stays.
inline bool candidate_better(const var_record* records, const int32_t* stamps, int32_t v, int32_t best) {
    const int32_t s = records[v].score, b = records[best].score;
    return s > b || (s == b && stamps[v] < stamps[best]);
}
