#include "search/race_bound.hpp"

int64_t race_allowance(race_bound& best, int32_t lane) {
    std::lock_guard<std::mutex> hold(best.lock);
    if (best.lane == INT32_MAX) return INT64_MAX;
    return lane < best.lane ? best.flips : best.flips - 1;
}

namespace {

bool deadline_passed(race_bound& bound) {
    if (bound.deadline == std::chrono::steady_clock::time_point::max()) return false;
    if (std::chrono::steady_clock::now() < bound.deadline) return false;
    bound.deadline_passed.store(true, std::memory_order_relaxed);
    return true;
}

} // namespace

bool race_lost(solver& s) {
    race_bound& best = *s.race;
    if (deadline_passed(best)) return true;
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

bool race_lost_before_try(solver& s) {
    return deadline_passed(*s.race) || s.total_flips > race_allowance(*s.race, s.race_lane);
}
