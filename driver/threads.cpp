/*
 * Races one solver per seed over a shared formula and composes a single report from the outcome.
 * run_threads sets up all solvers, passes them as lanes to run_race, and afterwards chooses the
 * lane to show. During the race watch_race enforces the time limit and prints progress from the
 * numbers each lane stores in its own lane_progress. Solvers and progress records belong to
 * run_threads and must outlive the race, since lanes and owner pointers refer to them.
 */
#include "driver/threads.hpp"

#include <atomic>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "driver/output.hpp"
#include "driver/report.hpp"
#include "driver/signals.hpp"
#include "search/race.hpp"
#include "search/random_source.hpp"
#include "search/solver.hpp"
#include "weighting/binding.hpp"

namespace {

using wall_clock = std::chrono::steady_clock;

double seconds_since(wall_clock::time_point t) { return std::chrono::duration<double>(wall_clock::now() - t).count(); }

// What a lane's progress line reads: published by the lane at its polls,
// read by the watching thread.
struct lane_progress {
    // Not atomic, because it is written before the race starts and only read from then on.
    int32_t seed = 0;
    // Relaxed order is enough for these counters: each is only displayed, and none guards other
    // data. One progress line may therefore mix values from slightly different moments.
    std::atomic<int32_t> try_number{0};
    std::atomic<int32_t> step{0};
    std::atomic<int32_t> unsat{0};
    std::atomic<int32_t> fewest{0};
    std::atomic<int64_t> flips{0};
};

// Runs in the lane's own thread as its search_poll. It returns false so that the search goes on;
// stopping at the time limit is left to watch_race.
bool publish_progress(solver& s) {
    lane_progress& p = *static_cast<lane_progress*>(s.owner);
    p.step.store(s.step, std::memory_order_relaxed);
    p.unsat.store(s.unsat_stack_fill_pointer, std::memory_order_relaxed);
    p.fewest.store(s.fewest_unsat, std::memory_order_relaxed);
    p.flips.store(s.total_flips + s.step, std::memory_order_relaxed);
    return false;
}

void note_try(solver& s, int32_t try_number) {
    static_cast<lane_progress*>(s.owner)->try_number.store(try_number, std::memory_order_relaxed);
}

struct race_watch {
    wall_clock::time_point started;
    double time_limit = 0; // wall seconds; 0: none
    bool progress = false;
    double searching_since = 0;
    double next_progress = 1;
    bool published = false; // the lanes were asked to publish for the next lines
    bool time_up = false;
    std::vector<std::unique_ptr<lane_progress>>* lanes = nullptr;
};

// Every few milliseconds while the lanes run: the time limit, and a
// progress line per lane about every second.
void watch_race(race_track& race, void* context) {
    race_watch& w = *static_cast<race_watch*>(context);
    const double now = seconds_since(w.started);
    if (w.time_limit > 0 && now >= w.time_limit) {
        w.time_up = true;
        stop_race(race);
        return;
    }
    if (!w.progress || now < w.next_progress) return;
    // A line takes two looks: the first asks the lanes to publish, the second prints. A lane that
    // has not polled in between is shown with its older numbers.
    if (!w.published) {
        // Each lane publishes at its next step; the lines follow at the next look.
        poll_race_now(race);
        w.published = true;
        return;
    }
    w.published = false;
    // Counted from now rather than from the previous due time, so a late look skips lines instead
    // of printing several in a row: at 5.2 seconds the next is due at 6.
    w.next_progress = std::floor(now) + 1;
    const double searched = now - w.searching_since;
    for (const auto& p : *w.lanes) {
        const int64_t flips = p->flips.load(std::memory_order_relaxed);
        emit_comment(
            "c progress: seed " + std::to_string(p->seed) + ": try " +
            std::to_string(int64_t{p->try_number.load(std::memory_order_relaxed)} + 1) + ", " +
            count_of(p->step.load(std::memory_order_relaxed), "step", "steps") + ", " +
            count_of(searched > 0 ? static_cast<int64_t>(static_cast<double>(flips) / searched) : 0, "flip", "flips") +
            " per second, " + std::to_string(p->unsat.load(std::memory_order_relaxed)) + " unsatisfied, fewest " +
            std::to_string(p->fewest.load(std::memory_order_relaxed)) + " in this try");
    }
}

// Seed 5 with 4 threads gives "(seeds 5 to 8)", with 1 thread "(seed 5)". The parameter seed is
// reused for the last seed of the range.
std::string seeds_named(int32_t seed, int32_t threads) {
    std::string text = count_of(threads, "thread", "threads");
    if (threads == 1) {
        text += " (seed ";
    } else {
        text += " (seeds ";
        text += std::to_string(seed);
        text += " to ";
        seed = static_cast<int32_t>(int64_t{seed} + threads - 1);
    }
    text += std::to_string(seed);
    text += ")";
    return text;
}

} // namespace

int run_threads(formula& f, const run_options& options, int32_t seed, wall_clock::time_point started) {
    const int32_t n = options.threads;
    if (!seeds_fit_in_memory(f, n)) throw std::bad_alloc();
    // Held by pointer because the addresses are kept in s.owner and in the lanes, and must not
    // change as the vectors grow; the atomics could not be moved anyway.
    std::vector<std::unique_ptr<solver>> solvers;
    std::vector<std::unique_ptr<lane_progress>> progress;
    std::vector<race_lane> lanes(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        solvers.push_back(std::make_unique<solver>(&f));
        progress.push_back(std::make_unique<lane_progress>());
        solver& s = *solvers.back();
        // The cast loses nothing: solve_command_line has already refused a range whose last seed
        // exceeds INT32_MAX.
        progress.back()->seed = static_cast<int32_t>(int64_t{seed} + i);
        s.owner = progress.back().get();
        seed_random(s.random, static_cast<unsigned>(progress.back()->seed));
        if (i > 0) share_records(*solvers.front(), s);
        set_functions(s);
        if (options.verbose && !options.quiet) {
            s.search_poll = publish_progress;
            s.track_fewest = true;
        }
        lanes[static_cast<size_t>(i)].s = &s;
    }

    race_watch watch;
    watch.started = started;
    watch.time_limit = options.time_limit;
    watch.progress = options.verbose && !options.quiet;
    watch.lanes = &progress;
    const double read_seconds = seconds_since(started);
    watch.searching_since = read_seconds;
    watch.next_progress = std::floor(read_seconds) + 1;

    race_track race;
    race.lanes = lanes.data();
    race.count = n;
    // Set before run_phase. The other way round, a signal between the two lines would be reported
    // as "after 0 tries + 0 steps" instead of naming the threads.
    signal_threads = n;
    run_phase = phase_searching;
    int32_t winner = -1;
    const try_hooks hooks{watch.progress ? note_try : nullptr, nullptr};
    // Tries are numbered from 0, so the last number is one below the count: 10 tries run as 0 to
    // 9.
    if (!run_race(race, static_cast<int32_t>(options.tries - 1), static_cast<int32_t>(options.steps), hooks, watch_race,
                  &watch, 0.005, winner))
        throw std::bad_alloc(); // no threads to be had: the run cannot take place
    run_phase = phase_reporting;
    // One lane that ran out of memory fails the whole run, even when another seed has won.
    // Checking before any text is emitted keeps an answer from preceding the error line.
    for (const race_lane& lane : lanes)
        if (lane.out_of_memory) throw std::bad_alloc();
    const double seconds = seconds_since(started);

    // The winner's own report; without one, the first seed's, which all
    // limits reached alike (a time limit stopped them all at once).
    const race_lane& shown = lanes[static_cast<size_t>(winner >= 0 ? winner : 0)];
    std::string text;
    if (!comments_off) {
        text = winner >= 0 ? "c seed " + std::to_string(int64_t{seed} + winner) + " won the race of " +
                                 seeds_named(seed, n) + "\n"
                           : "c no seed of " + seeds_named(seed, n) + " found a model\n";
    }
    // A winner takes precedence over the time limit: if both occur, the report gives the winner's
    // result.
    const int status = compose_report(*shown.s, shown.tries, seconds, options, watch.time_up && winner < 0, text);
    if (options.verbose) {
        int64_t tries = 0, flips = 0;
        // Sums over the losing lanes too, whereas the report above takes only the shown lane's
        // tries.
        for (const auto& s : solvers) {
            tries += s->tries_made;
            flips += s->total_flips;
        }
        append_statistics(text, read_seconds, seconds, tries, flips);
    }
    emit_lines(text);
    return status;
}
