#include "search/race_bound.hpp"

int64_t race_allowance(race_best& best, int32_t lane) {
    std::lock_guard<std::mutex> hold(best.lock);
    if (best.lane == INT32_MAX) return INT64_MAX;
    return lane < best.lane ? best.flips : best.flips - 1;
}

bool race_lost(solver& s) {
    race_best& best = *s.race;
    for (;;) {
        const uint64_t seen = best.version.load(std::memory_order_relaxed);
        const int64_t allowed = race_allowance(best, s.race_lane);
        // A model now would come at the next step or later.
        if (s.total_flips + s.step >= allowed) return true;
        const int64_t last = allowed - s.total_flips;
        if (last < s.step_budget.load(std::memory_order_relaxed))
            s.step_budget.store(static_cast<int32_t>(last), std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (best.version.load(std::memory_order_relaxed) == seen) return false;
    }
}

bool race_lost_before_try(solver& s) { return s.total_flips > race_allowance(*s.race, s.race_lane); }
