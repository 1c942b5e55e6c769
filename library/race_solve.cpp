// A handle's solve as a race of its seeds, over the formula it built once.
#include <climits>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "library/best_keeping.hpp"
#include "library/handle.hpp"
#include "search/race.hpp"

namespace {

// The calling thread's look at the handle while the seeds race.
void watch_handle(race_track& race, void* context) {
    if (static_cast<brennik_solver*>(context)->should_stop()) stop_race(race);
}

} // namespace

// The seeds seed .. seed + threads - 1 raced, the first of them in the
// handle's own search (bound and seeded already); the winner's model and
// statistics, the best assignment of the lane that came closest.
int brennik_solver::solve_in_race(solver& first, const std::vector<int8_t>& phases) {
    const int32_t n = threads_;
    if (int64_t{seed_} + n - 1 > INT32_MAX)
        return fail(BRENNIK_ERROR_USAGE, "seeds " + std::to_string(seed_) + " to " +
                                             std::to_string(int64_t{seed_} + n - 1) + " leave the 32-bit signed range");
    race_field race(built_.get(), seed_, n, &first);
    std::vector<std::unique_ptr<lane_context>> contexts;
    std::vector<std::vector<int32_t>> bests(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        solver& lane = race.lane_solver(i);
        contexts.push_back(std::make_unique<lane_context>(lane_context{this, {}}));
        lane.owner = contexts.back().get();
        contexts.back()->keeper.begin(lane, bests[static_cast<size_t>(i)]);
        lane.search_poll = nullptr; // the calling thread looks for them
        if (!phases.empty()) lane.initial_phases = phases.data();
    }
    // The lanes look at the time limit themselves too (search/race_bound.hpp).
    const auto deadline = race_deadline(solve_started_wall_, time_limit_);
    const int32_t winner = race.run(static_cast<int32_t>(tries_ - 1), static_cast<int32_t>(steps_),
                                    try_hooks{nullptr, best_keeper::at_try_start}, watch_handle, this, deadline);
    if (race.out_of_memory()) throw std::bad_alloc();

    int32_t closest = -1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t unsat = contexts[static_cast<size_t>(i)]->keeper.best_unsat();
        if (unsat != INT32_MAX && (closest < 0 || unsat < contexts[static_cast<size_t>(closest)]->keeper.best_unsat()))
            closest = i;
    }
    if (winner >= 0) closest = winner;
    if (closest >= 0) {
        best_.swap(bests[static_cast<size_t>(closest)]);
        best_unsat_ = contexts[static_cast<size_t>(closest)]->keeper.best_unsat();
    }
    const solver& shown = *race.lane(winner >= 0 ? winner : 0).s;
    tries_made_ = shown.tries_made;
    flips_ = shown.total_flips;
    last_steps_ = shown.step;
    for (int32_t i = 0; i < n; ++i) lane_cpu_seconds_ += race.lane(i).cpu_seconds;
    if (winner < 0) return BRENNIK_UNKNOWN;
    return take_model(*race.lane(winner).s);
}
