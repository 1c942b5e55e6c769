// The bound a race puts on each of its lanes (search/race.hpp): the best
// model found so far, which a lane must beat to win, and a lane's look at
// it at a poll of its search.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "search/solver.hpp"

// The best model of a race so far. Written and read under its lock, which a
// lane takes only at a poll; version grows with every new best.
struct race_best {
    std::mutex lock;
    int64_t flips = INT64_MAX;
    int32_t lane = INT32_MAX; // INT32_MAX: none yet
    std::atomic<uint64_t> version{0};
};

// At a poll of s's lane, its formula unsatisfied after s.total_flips +
// s.step flips in all: whether the lane can no longer win. Else lowers
// step_budget so that the try polls again at its last step that still
// could. Before a try (step 0), whether even a model at its start would
// come too late.
bool race_lost(solver& s);
bool race_lost_before_try(solver& s);

// The most flips in all after which lane may still find a model that wins:
// the best's count for a lower lane, one less for a higher one.
int64_t race_allowance(race_best& best, int32_t lane);
