// The bound a race puts on each of its lanes (search/race.hpp): the best
// model found so far, which a lane must beat to win, and a lane's look at
// it at a poll of its search.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

#include "search/solver.hpp"

// The best model of a race so far, written and read under its lock, which
// a lane takes only at a poll (version grows with every new best); and the
// race's deadline, which the lanes look at themselves, every
// race_deadline_poll_steps steps at most: with thousands of lanes on a few
// cores, the thread that watches the race may not get a core for seconds.
struct race_bound {
    std::mutex lock;
    int64_t flips = INT64_MAX;
    int32_t lane = INT32_MAX; // INT32_MAX: none yet
    std::atomic<uint64_t> version{0};
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    std::atomic<bool> deadline_passed{false}; // set by the lane that saw it pass
};
inline constexpr int32_t race_deadline_poll_steps = 1 << 16;

// The deadline seconds after start; none (the clock's end) for 0 or less,
// or for a limit past what the clock's count holds from now (a billion
// seconds here).
inline std::chrono::steady_clock::time_point race_deadline(std::chrono::steady_clock::time_point start,
                                                           double seconds) {
    if (!(seconds > 0) || seconds >= 1e9) return std::chrono::steady_clock::time_point::max();
    return start +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// At a poll of s's lane, its formula unsatisfied after s.total_flips +
// s.step flips in all: whether the lane can no longer win, or the deadline
// has passed. Else lowers step_budget so that the try polls again at its
// last step that still could. Before a try (step 0), whether even a model
// at its start would come too late.
bool race_lost(solver& s);
bool race_lost_before_try(solver& s);

// The most flips in all after which lane may still find a model that wins:
// the best's count for a lower lane, one less for a higher one.
int64_t race_allowance(race_bound& best, int32_t lane);
