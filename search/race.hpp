// A race of searches over one formula: each lane a solver of its own (its
// own seed and state, the formula shared), each in a thread of its own. The
// winner is the lane whose search reaches a model in the fewest flips (the
// steps of its failed tries and of the try that found it), ties to the
// lower lane: a lane stops once it can no longer win, and the others run on
// until they cannot either. So the winner is what the seeds' own searches
// make it, whatever the cores, the load or the order in which the threads
// run; only a stop from outside (a time limit, a signal) ends the race at
// once, with the best found by then.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "instance/formula.hpp"
#include "search/race_bound.hpp"
#include "search/solver.hpp"
#include "search/tries.hpp"

struct race_lane {
    solver* s = nullptr; // bound (set_functions) and seeded by the caller
    // Results: the tries' number as run_tries returns it, whether the lane
    // satisfied the formula, and whether it ran out of memory.
    int32_t tries = 0;
    bool solved = false;
    bool out_of_memory = false;
    double cpu_seconds = 0; // the lane's thread's
};

struct race_track {
    race_lane* lanes = nullptr;
    int32_t count = 0;
    std::atomic<bool> stop{false};   // set: every lane ends at its next poll
    std::atomic<int32_t> running{0}; // lanes not finished
    race_bound best;
};

// Has every lane after the first use the first one's read-only records
// (bind the first, then call this before binding the others).
void share_records(solver& first, solver& other);

// Whether the states of seeds solvers over f, beyond the first, fit in the
// memory left. Each is written whole when its first try starts: refused
// here, a race ends as out of memory instead of having the kernel kill the
// process halfway through.
bool seeds_fit_in_memory(const formula& f, int32_t seeds);

// Has every lane call its search_poll at its next step.
void poll_race_now(race_track& race);

// Asks every lane to stop now (at its next step), from any thread or a
// signal handler.
void stop_race(race_track& race);

// Runs run_tries(lane, tries_limit, flips_limit, hooks) for every lane at
// once, each in a thread of its own, and returns the winner's index, or -1
// when no lane satisfied the formula. While they run, the calling thread
// calls watch(race, context) about every watch_seconds (when given), which
// may stop the race; it returns once every lane has ended. False from the
// start when the threads cannot be had (then no lane ran).
bool run_race(race_track& race, int32_t tries_limit, int32_t flips_limit, const try_hooks& hooks,
              void (*watch)(race_track& race, void* context), void* context, double watch_seconds, int32_t& winner);

// The field of a race of count seeds from seed on over f, as the program and
// the library set it up: a solver per seed, seeded and bound
// (set_functions), each after the first borrowing the first one's records.
// The first seed's solver is first when given (seeded and bound already; it
// stays the caller's), else one made here. The caller puts its own hooks and
// owner on the lanes' solvers before the run. Throws std::bad_alloc when the
// seeds' states would not fit in memory (seeds_fit_in_memory) or memory runs
// out.
class race_field {
public:
    race_field(formula& f, int32_t seed, int32_t count, solver* first = nullptr);

    int32_t count() const { return track_.count; }
    solver& lane_solver(int32_t i) { return *lanes_[static_cast<size_t>(i)].s; }
    const race_lane& lane(int32_t i) const { return lanes_[static_cast<size_t>(i)]; }

    // run_race over the lanes, watched every race_watch_seconds and ended at
    // deadline (when given) by the lanes themselves too; the winner's index,
    // or -1. Throws std::bad_alloc when the threads cannot be had (then no
    // lane ran).
    int32_t run(int32_t tries_limit, int32_t flips_limit, const try_hooks& hooks,
                void (*watch)(race_track& race, void* context), void* context,
                std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());
    // Whether the lanes saw the deadline pass.
    bool deadline_passed() const { return track_.best.deadline_passed.load(std::memory_order_relaxed); }

    // Whether a lane of the run ran out of memory.
    bool out_of_memory() const;

private:
    std::vector<std::unique_ptr<solver>> made_;
    std::vector<race_lane> lanes_;
    race_track track_;
};
