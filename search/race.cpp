#include "search/race.hpp"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <vector>

#include "instance/arrays.hpp"
#include "search/binding.hpp"
#include "search/limits.hpp"
#include "search/random_source.hpp"
#include "search/state.hpp"

bool seeds_fit_in_memory(const formula& f, int32_t seeds) {
    // Four seeds ask for three further states; the product is taken in 64 bits.
    return seeds <= 1 ||
           fits_in_memory(static_cast<uint64_t>(seeds - 1) * static_cast<uint64_t>(search_state_bytes(f)));
}

void poll_race_now(race_track& race) {
    for (int32_t i = 0; i < race.count; ++i) race.lanes[i].s->step_budget.store(0, std::memory_order_relaxed);
}

void stop_race(race_track& race) {
    race.stop.store(true, std::memory_order_relaxed);
    // Pairs with the lane's fence between storing its budget and reading the
    // flag: a lane that overwrites our lowered budget sees the flag.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    poll_race_now(race);
}

void share_records(solver& first, solver& other) {
    first.three_sat.flip_records_sharing = three_sat_state::sharing::lent;
    other.three_sat.flip_records = first.three_sat.flip_records;
    other.three_sat.flip_records_sharing = three_sat_state::sharing::borrowed;
}

namespace {

// Lane found a model after flips in all: the race's best when it beats it,
// and every lane polls at its next step to see the new bound.
void note_model(race_track& race, int32_t lane, int64_t flips) {
    {
        std::lock_guard<std::mutex> hold(race.best.lock);
        if (flips > race.best.flips || (flips == race.best.flips && lane > race.best.lane)) return;
        race.best.flips = flips;
        race.best.lane = lane;
        race.best.version.fetch_add(1, std::memory_order_relaxed);
    }
    // Pairs with race_lost's fence between storing its budget and reading
    // the version: a lane that overwrites our lowered budget sees the version.
    std::atomic_thread_fence(std::memory_order_seq_cst);
    poll_race_now(race);
}

struct race_run {
    race_track& race;
    int32_t tries_limit;
    int32_t flips_limit;
    const try_hooks& hooks;
    // The last lane to end wakes the watching thread. Only that one takes
    // the lock: with thousands of lanes on a few cores, a lane preempted
    // while it holds a lock keeps everyone else waiting for a whole round of
    // the scheduler.
    std::mutex lock;
    std::condition_variable ended;
    // Lane i waits at go[i] until every thread is made: lanes already
    // searching would take the cores from the thread that makes the rest,
    // and making N of them would cost time growing with N squared. The
    // calling thread then wakes lane 0 only, and lane i wakes 2i+1 and 2i+2:
    // a thread that woke thousands itself would wait behind all of them for
    // its next turn on a core, and with it the time limit and the signals.
    std::unique_ptr<std::atomic<int32_t>[]> go;
};

// Reads the calling thread's own clock, so both readings for a lane must be taken inside its
// thread.
double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void open_gate(race_run& run, int64_t lane) {
    run.go[lane].store(1, std::memory_order_release);
    run.go[lane].notify_one();
}

void run_lane(race_run& run, race_lane& lane) {
    const int64_t i = &lane - run.race.lanes;
    run.go[i].wait(0, std::memory_order_acquire);
    for (int64_t child = 2 * i + 1; child <= 2 * i + 2 && child < run.race.count; ++child) open_gate(run, child);
    const double started = thread_cpu_seconds();
    solver& s = *lane.s;
    s.stop_flag = &run.race.stop;
    s.race = &run.race.best;
    s.race_lane = static_cast<int32_t>(i);
    const int32_t poll_every = s.poll_every;
    if (run.race.best.deadline != std::chrono::steady_clock::time_point::max() &&
        (poll_every == 0 || poll_every > race_deadline_poll_steps))
        s.poll_every = race_deadline_poll_steps;
    try {
        lane.tries = run_tries(s, run.tries_limit, run.flips_limit, run.hooks);
        lane.solved = s.unsat_stack_fill_pointer == 0 && s.tries_made > 0 && !s.search_stopped;
    } catch (const std::bad_alloc&) {
        lane.out_of_memory = true;
    }
    s.stop_flag = nullptr;
    s.race = nullptr;
    s.poll_every = poll_every;
    lane.cpu_seconds = thread_cpu_seconds() - started;
    if (lane.solved) note_model(run.race, s.race_lane, s.total_flips);
    if (lane.out_of_memory || run.race.best.deadline_passed.load(std::memory_order_relaxed)) stop_race(run.race);
    if (run.race.running.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    std::lock_guard<std::mutex> hold(run.lock);
    run.ended.notify_all();
}

} // namespace

bool run_race(race_track& race, int32_t tries_limit, int32_t flips_limit, const try_hooks& hooks,
              void (*watch)(race_track& race, void* context), void* context, double watch_seconds, int32_t& winner) {
    winner = -1;
    race_run run{race, tries_limit, flips_limit, hooks, {}, {}, {}};
    std::vector<std::thread> threads;
    try {
        threads.reserve(static_cast<size_t>(race.count));
        run.go = std::make_unique<std::atomic<int32_t>[]>(static_cast<size_t>(race.count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    race.running.store(race.count, std::memory_order_relaxed);
    race.best.flips = INT64_MAX;
    race.best.lane = INT32_MAX;
    race.best.deadline_passed.store(false, std::memory_order_relaxed);
    // The lanes take no asynchronous signal: the calling thread takes them
    // (a handler that ends the process may run there, never amid a step).
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    for (int32_t i = 0; i < race.count; ++i) {
        try {
            threads.emplace_back(run_lane, std::ref(run), std::ref(race.lanes[i]));
        } catch (const std::system_error&) {
            // Those begun end at once; the race did not take place.
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
            stop_race(race);
            race.running.fetch_sub(race.count - i, std::memory_order_relaxed);
            open_gate(run, 0);
            for (std::thread& t : threads) t.join();
            return false;
        }
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    open_gate(run, 0);
    {
        std::unique_lock<std::mutex> hold(run.lock);
        const auto interval = std::chrono::duration<double>(watch_seconds > 0 ? watch_seconds : 3600);
        while (race.running.load(std::memory_order_relaxed) > 0) {
            run.ended.wait_for(hold, interval);
            if (watch != nullptr && race.running.load(std::memory_order_relaxed) > 0) {
                hold.unlock();
                watch(race, context);
                hold.lock();
            }
        }
    }
    for (std::thread& t : threads) t.join();
    // Every lane that found a model noted it.
    if (race.best.lane != INT32_MAX) winner = race.best.lane;
    return true;
}

race_field::race_field(formula& f, int32_t seed, int32_t count, solver* first) {
    if (!seeds_fit_in_memory(f, count)) throw std::bad_alloc();
    lanes_.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        solver* s = i == 0 ? first : nullptr;
        if (s == nullptr) {
            made_.push_back(std::make_unique<solver>(&f));
            s = made_.back().get();
            seed_random(s->random, static_cast<unsigned>(int64_t{seed} + i));
            if (i > 0) share_records(*lanes_.front().s, *s);
            set_functions(*s);
        }
        lanes_[static_cast<size_t>(i)].s = s;
    }
    track_.lanes = lanes_.data();
    track_.count = count;
}

int32_t race_field::run(int32_t tries_limit, int32_t flips_limit, const try_hooks& hooks,
                        void (*watch)(race_track& race, void* context), void* context,
                        std::chrono::steady_clock::time_point deadline) {
    int32_t winner = -1;
    track_.best.deadline = deadline;
    if (!run_race(track_, tries_limit, flips_limit, hooks, watch, context, race_watch_seconds, winner))
        throw std::bad_alloc();
    return winner;
}

bool race_field::out_of_memory() const {
    for (const race_lane& lane : lanes_)
        if (lane.out_of_memory) return true;
    return false;
}
