// The race's winner: the lane whose search reaches a model in the fewest
// flips, ties to the lower lane, whichever finishes first in time. Each
// case is raced as it comes and with the lanes held back before their first
// try, the later the lower (so the winner starts last and the others find
// their models first), and must give what the seeds' own searches say.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "search/race.hpp"
#include "search/race_bound.hpp"
#include "search/random_source.hpp"
#include "search/state.hpp"
#include "search/tries.hpp"
#include "tests/search_cap.hpp"
#include "tests/support.hpp"

namespace {

using test_support::cnfcheck;

int32_t lanes_held = 0; // lane i waits (lanes_held - i) times 20 ms before its first try

void hold_back(solver& s, int32_t try_number) {
    if (try_number == 0 && s.race != nullptr && s.race_lane < lanes_held)
        std::this_thread::sleep_for(std::chrono::milliseconds(20 * (lanes_held - s.race_lane)));
}

struct race_outcome {
    int32_t winner = -1;
    std::vector<bool> solved;
    std::vector<int64_t> flips;
};

class Race : public test_support::search_test {
protected:
    // Seeds first_seed .. first_seed + count - 1 raced over the loaded
    // formula, lane 0 in s, the others as the program makes them.
    race_outcome race(unsigned first_seed, int32_t count, int32_t tries_limit, int32_t flips_limit, bool held) {
        release_search_state(s); // as the library does: s lends its records to the others below
        std::vector<std::unique_ptr<solver>> others;
        std::vector<race_lane> lanes(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            solver* lane = &s;
            if (i > 0) {
                others.push_back(std::make_unique<solver>(&f));
                lane = others.back().get();
                share_records(s, *lane);
            }
            seed_random(lane->random, first_seed + static_cast<unsigned>(i));
            test_support::bind(*lane);
            lanes[static_cast<size_t>(i)].s = lane;
        }
        race_track track;
        track.lanes = lanes.data();
        track.count = count;
        lanes_held = held ? count : 0;
        race_outcome out;
        EXPECT_TRUE(
            run_race(track, tries_limit, flips_limit, try_hooks{hold_back, nullptr}, nullptr, nullptr, 0, out.winner));
        for (const race_lane& lane : lanes) {
            out.solved.push_back(lane.solved);
            out.flips.push_back(lane.s->total_flips);
        }
        return out;
    }
};

TEST_F(Race, FewestFlipsWinTiesToTheLowerSeed) {
    struct race_case {
        const char* name;
        std::string text;
        unsigned first_seed;
        int32_t lanes, tries_limit, flips_limit;
    } cases[] = {
        // Tautologies: every seed's first assignment satisfies, at 0 flips.
        {"every seed at once, 3-SAT", "p cnf 4 2\n1 -1 2 0\n3 -3 4 0\n", 1, 8, 5, 100},
        {"every seed at once, long clauses", "p cnf 5 1\n1 2 -1 3 4 5 0\n", 7, 6, 5, 100},
        // One try without steps: a seed solves when its draws make both
        // units true, which about one in four does.
        {"seeds that draw both units true", "p cnf 2 2\n1 0\n2 0\n", 1, 16, 0, 0},
        // Units: a seed needs a flip for each unit its start left false,
        // so many seeds tie at the fewest.
        {"units, seeds that tie", "p cnf 8 8\n1 0\n2 0\n3 0\n4 0\n5 0\n6 0\n7 0\n8 0\n", 2, 12, 0, 100},
        // Seeds that need different numbers of flips, some of them more
        // than one try.
        {"3-SAT, one try", test_support::uniform_formula(3, 60, 200, 3), 1, 8, 0, 100000},
        {"3-SAT, tries of 40 steps", test_support::uniform_formula(3, 60, 200, 3), 1, 8, 10000, 40},
        {"5-SAT, tries of 100 steps", test_support::uniform_formula(5, 40, 600, 2), 4, 6, 10000, 100},
    };
    for (const race_case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(test_support::load(s, c.text), read_status::ok);
        // Each seed alone: whether it solves and after how many flips.
        int32_t best = -1, solvers = 0;
        std::vector<bool> solves;
        std::vector<int64_t> flips;
        for (int32_t i = 0; i < c.lanes; ++i) {
            const race_outcome alone = race(c.first_seed + static_cast<unsigned>(i), 1, c.tries_limit, c.flips_limit,
                                            false);
            solves.push_back(alone.solved[0]);
            flips.push_back(alone.flips[0]);
            if (alone.solved[0] && (best < 0 || alone.flips[0] < flips[static_cast<size_t>(best)])) best = i;
            solvers += alone.solved[0];
        }
        ASSERT_GE(solvers, 2);
        for (bool held : {false, true}) {
            SCOPED_TRACE(held ? "the later seeds start first" : "all start at once");
            const race_outcome raced = race(c.first_seed, c.lanes, c.tries_limit, c.flips_limit, held);
            EXPECT_EQ(raced.winner, best);
            ASSERT_GE(raced.winner, 0);
            EXPECT_EQ(raced.flips[static_cast<size_t>(raced.winner)], flips[static_cast<size_t>(best)]);
            // Every seed that could win found its model.
            for (int32_t i = 0; i < c.lanes; ++i) {
                const int64_t bound = flips[static_cast<size_t>(best)] - (i > best ? 1 : 0);
                if (solves[static_cast<size_t>(i)] && flips[static_cast<size_t>(i)] <= bound) {
                    EXPECT_TRUE(raced.solved[static_cast<size_t>(i)]) << "seed " << c.first_seed + i;
                }
            }
        }
    }
}

// A race whose calling thread never looks at it (no watch) still ends at its
// deadline: the lanes look at the clock themselves. A watchdog stops the
// race and fails the test should they not.
TEST_F(Race, LanesEndTheRaceAtItsDeadline) {
    ASSERT_EQ(test_support::load(s, "p cnf 3 8\n1 2 3 0\n-1 2 3 0\n1 -2 3 0\n1 2 -3 0\n-1 -2 3 0\n-1 2 -3 0\n"
                                    "1 -2 -3 0\n-1 -2 -3 0\n"),
              read_status::ok);
    const int32_t count = 4;
    std::vector<std::unique_ptr<solver>> lanes_made;
    std::vector<race_lane> lanes(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        lanes_made.push_back(std::make_unique<solver>(&f));
        seed_random(lanes_made.back()->random, static_cast<unsigned>(i + 1));
        test_support::bind(*lanes_made.back());
        lanes[static_cast<size_t>(i)].s = lanes_made.back().get();
    }
    race_track track;
    track.lanes = lanes.data();
    track.count = count;
    track.best.deadline = race_deadline(std::chrono::steady_clock::now(), 0.2);
    std::atomic<bool> ended{false}, rescued{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 1000 && !ended.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!ended.load()) rescued = true, stop_race(track);
    });
    int32_t winner = 0;
    EXPECT_TRUE(run_race(track, 1000, 2000000000, try_hooks{}, nullptr, nullptr, 0, winner));
    ended = true;
    watchdog.join();
    EXPECT_FALSE(rescued) << "the lanes ran past the deadline";
    EXPECT_TRUE(track.best.deadline_passed.load());
    EXPECT_EQ(winner, -1);
    for (const race_lane& lane : lanes) EXPECT_TRUE(lane.s->search_stopped);
}

// The program: a formula every seed satisfies with its first assignment,
// large enough that each seed's first try takes a while to set up, so that
// the threads reach their models in any order. Every seed does so at 0
// flips: the first seed wins, on one core as on all of them.
TEST(RaceProgram, TiedSeedsGoToTheFirst) {
    const int n = 20000;
    std::string text = "p cnf " + std::to_string(n) + " " + std::to_string(n) + "\n";
    for (int v = 1; v <= n; ++v)
        text += std::to_string(v) + " -" + std::to_string(v) + " " + std::to_string(v * 7 % n + 1) + " 0\n";
    const test_support::scratch_file formula(text);
    const int threads = 8, first_seed = 5;
    for (int cpus : {1, 0}) {
        for (int run = 0; run < 3; ++run) {
            SCOPED_TRACE((cpus == 1 ? "one CPU, run " : "every CPU, run ") + std::to_string(run));
            const test_support::run_result r = test_support::run_search(
                {"--tries=1", "--steps=1000", "-j", std::to_string(threads), formula.path, std::to_string(first_seed)},
                cpus);
            ASSERT_EQ(r.status, 0) << r.err;
            ASSERT_EQ(cnfcheck(formula.path, r.out), "");
            long winner = -1;
            for (const std::string& line : r.lines) std::sscanf(line.c_str(), "c seed %ld won the race of", &winner);
            EXPECT_EQ(winner, first_seed) << r.out;
        }
    }
}

} // namespace
