#include "driver/threads.hpp"

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "driver/output.hpp"
#include "driver/report.hpp"
#include "driver/signals.hpp"
#include "search/race.hpp"
#include "search/solver.hpp"

namespace {

using wall_clock = std::chrono::steady_clock;

double seconds_since(wall_clock::time_point t) { return std::chrono::duration<double>(wall_clock::now() - t).count(); }

// What a lane's progress line reads: published by the lane while its try
// searches and as it ends, read by the watching thread. Inside init() the
// sets are half built and fewest_unsat is the last try's, so a lane in
// init() publishes nothing and its line tells of the try before. The lock
// keeps a line's numbers those of one moment; only the lane and the
// watching thread take it.
struct lane_progress {
    int32_t seed = 0;
    std::mutex lock;
    bool shown = false; // something published
    int32_t try_number = 0;
    int32_t step = 0;
    int32_t unsat = 0;
    int32_t fewest = 0;
    int64_t flips = 0;
    bool in_init = true; // the lane's own
};

void publish(lane_progress& p, int32_t try_number, int32_t step, int32_t unsat, int32_t fewest, int64_t flips) {
    std::lock_guard<std::mutex> hold(p.lock);
    p.shown = true;
    p.try_number = try_number;
    p.step = step;
    p.unsat = unsat;
    p.fewest = fewest;
    p.flips = flips;
}

lane_progress& progress_of(solver& s) { return *static_cast<lane_progress*>(s.owner); }

bool publish_progress(solver& s) {
    lane_progress& p = progress_of(s);
    if (!p.in_init)
        publish(p, static_cast<int32_t>(s.tries_made - 1), s.step, s.unsat_stack_fill_pointer, s.fewest_unsat,
                s.total_flips + s.step);
    return false;
}

// Before init(): the last try as it ended.
void note_try(solver& s, int32_t try_number) {
    lane_progress& p = progress_of(s);
    if (try_number > 0) publish(p, try_number - 1, s.step, s.unsat_stack_fill_pointer, s.fewest_unsat, s.total_flips);
    p.in_init = true;
}

// After init(), before the try's first step (which sets fewest_unsat).
void note_search(solver& s, int32_t try_number) {
    lane_progress& p = progress_of(s);
    p.in_init = false;
    publish(p, try_number, 0, s.unsat_stack_fill_pointer, s.unsat_stack_fill_pointer, s.total_flips);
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
    if (!w.published) {
        // Each lane publishes at its next step; the lines follow at the next look.
        poll_race_now(race);
        w.published = true;
        return;
    }
    w.published = false;
    w.next_progress = std::floor(now) + 1;
    const double searched = now - w.searching_since;
    for (const auto& p : *w.lanes) {
        std::unique_lock<std::mutex> hold(p->lock);
        if (!p->shown) continue;
        const int32_t try_number = p->try_number, step = p->step, unsat = p->unsat, fewest = p->fewest;
        const int64_t flips = p->flips;
        hold.unlock();
        emit_comment(
            "c progress: seed " + std::to_string(p->seed) + ": try " + std::to_string(int64_t{try_number} + 1) + ", " +
            count_of(step, "step", "steps") + ", " +
            count_of(searched > 0 ? static_cast<int64_t>(static_cast<double>(flips) / searched) : 0, "flip", "flips") +
            " per second, " + std::to_string(unsat) + " unsatisfied, fewest " + std::to_string(fewest) +
            " in this try");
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
    race_field race(f, seed, n);
    std::vector<std::unique_ptr<lane_progress>> progress;
    for (int32_t i = 0; i < n; ++i) {
        progress.push_back(std::make_unique<lane_progress>());
        solver& s = race.lane_solver(i);
        progress.back()->seed = static_cast<int32_t>(int64_t{seed} + i);
        s.owner = progress.back().get();
        if (options.verbose && !options.quiet) {
            s.search_poll = publish_progress;
            s.track_fewest = true;
        }
    }

    race_watch watch;
    watch.started = started;
    watch.time_limit = options.time_limit;
    watch.progress = options.verbose && !options.quiet;
    watch.lanes = &progress;
    const double read_seconds = seconds_since(started);
    watch.searching_since = read_seconds;
    watch.next_progress = std::floor(read_seconds) + 1;

    signal_threads = n;
    run_phase = phase_searching;
    const try_hooks hooks{watch.progress ? note_try : nullptr, watch.progress ? note_search : nullptr};
    // Without threads to be had, the run cannot take place: bad_alloc.
    // The lanes look at the limit themselves too: on a few cores, thousands
    // of them can keep this thread from its look for seconds.
    const wall_clock::time_point deadline = race_deadline(started, options.time_limit);
    const int32_t winner = race.run(static_cast<int32_t>(options.tries - 1), static_cast<int32_t>(options.steps), hooks,
                                    watch_race, &watch, deadline);
    watch.time_up = watch.time_up || race.deadline_passed();
    run_phase = phase_reporting;
    if (race.out_of_memory()) throw std::bad_alloc();
    const double seconds = seconds_since(started);

    // The winner's own report; without one, the first seed's, which all
    // limits reached alike (a time limit stopped them all at once).
    const race_lane& shown = race.lane(winner >= 0 ? winner : 0);
    std::string text;
    if (!comments_off) {
        text = winner >= 0 ? "c seed " + std::to_string(int64_t{seed} + winner) + " won the race of " +
                                 seeds_named(seed, n) + "\n"
                           : "c no seed of " + seeds_named(seed, n) + " found a model\n";
    }
    const int status = compose_report(*shown.s, shown.tries, seconds, options, watch.time_up && winner < 0, text);
    if (options.verbose) {
        int64_t tries = 0, flips = 0;
        for (int32_t i = 0; i < n; ++i) {
            tries += race.lane(i).s->tries_made;
            flips += race.lane(i).s->total_flips;
        }
        append_statistics(text, read_seconds, seconds, tries, flips);
    }
    emit_lines(text);
    return status;
}
