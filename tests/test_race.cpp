// The race's winner: of the lanes that satisfied the formula before they
// stopped, the lowest. Each lane waits before its first try until every
// lane has got there, that is past its look at the stop flag: which lanes
// solve then follows from their seeds alone, never from the order the
// threads ran in, and the winner is known before the race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "search/race.hpp"
#include "search/random_source.hpp"
#include "search/tries.hpp"
#include "tests/support.hpp"

namespace {

using test_support::cnfcheck;

std::atomic<int32_t> arrived{0};
int32_t lanes_expected = 0;

void wait_for_every_lane(solver&, int32_t try_number) {
    if (try_number != 0) return;
    int32_t seen = arrived.fetch_add(1) + 1;
    if (seen == lanes_expected) arrived.notify_all();
    while (seen < lanes_expected) {
        arrived.wait(seen);
        seen = arrived.load();
    }
}

struct race_outcome {
    int32_t winner = -1;
    std::vector<bool> solved;
};

class Race : public test_support::search_test {
protected:
    // Seeds first_seed .. first_seed + count - 1 raced over the loaded
    // formula, lane 0 in s, the others as the program makes them.
    race_outcome race(unsigned first_seed, int32_t count, int32_t tries_limit, int32_t flips_limit) {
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
        arrived = 0;
        lanes_expected = count;
        race_outcome out;
        EXPECT_TRUE(run_race(track, tries_limit, flips_limit, try_hooks{wait_for_every_lane, nullptr}, nullptr, nullptr,
                             0, out.winner));
        for (const race_lane& lane : lanes) out.solved.push_back(lane.solved);
        return out;
    }
};

TEST_F(Race, LowestSeedOfThoseThatSolvedWins) {
    struct race_case {
        const char* name;
        std::string text;
        unsigned first_seed;
        int32_t lanes, tries_limit, flips_limit;
    } cases[] = {
        // Tautologies: every seed's first assignment satisfies.
        {"every seed at once, 3-SAT", "p cnf 4 2\n1 -1 2 0\n3 -3 4 0\n", 1, 8, 5, 100},
        {"every seed at once, long clauses", "p cnf 5 1\n1 2 -1 3 4 5 0\n", 7, 6, 5, 100},
        // One try without steps: a seed solves when its draws make both
        // units true, which about one in four does.
        {"seeds that draw both units true", "p cnf 2 2\n1 0\n2 0\n", 1, 16, 0, 0},
        {"seeds that draw a true literal", "p cnf 4 1\n-1 -2 -3 -4 0\n", 3, 12, 0, 0},
    };
    for (const race_case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(test_support::load(s, c.text), read_status::ok);
        const race_outcome raced = race(c.first_seed, c.lanes, c.tries_limit, c.flips_limit);
        // Each seed alone, for which of them solve.
        int32_t lowest = -1, solvers = 0;
        for (int32_t i = 0; i < c.lanes; ++i) {
            const bool alone = race(c.first_seed + static_cast<unsigned>(i), 1, c.tries_limit, c.flips_limit).solved[0];
            EXPECT_EQ(raced.solved[static_cast<size_t>(i)], alone) << "seed " << c.first_seed + i;
            if (alone && lowest < 0) lowest = i;
            solvers += alone;
        }
        // Otherwise the lowest and the highest would be one lane.
        ASSERT_GE(solvers, 2);
        EXPECT_EQ(raced.winner, lowest);
    }
}

// The program: a formula every seed satisfies with its first assignment,
// large enough that each seed's first try takes a while to set up. Which
// seeds get to begin their try before the first of them stops the others
// is the threads' affair, but each that began one solved, and -v counts
// them (c tries = K): the lowest of K solving seeds out of N is at most
// the N - K-th, while the highest would be at least the K-th. On an idle
// machine every seed begins its try; under load fewer do and the check
// holds whichever seed wins.
TEST(RaceProgram, LowestSeedThatSolvedWins) {
    const int n = 20000;
    std::string text = "p cnf " + std::to_string(n) + " " + std::to_string(n) + "\n";
    for (int v = 1; v <= n; ++v)
        text += std::to_string(v) + " -" + std::to_string(v) + " " + std::to_string(v * 7 % n + 1) + " 0\n";
    const test_support::scratch_file formula(text);
    const int threads = 8, first_seed = 5;
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const test_support::run_result r = test_support::run_brennik({"-v", "--tries=1", "--steps=1000", "-j",
                                                                      std::to_string(threads), formula.path,
                                                                      std::to_string(first_seed)});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(cnfcheck(formula.path, r.out), "");
        long winner = -1, solved = -1;
        for (const std::string& line : r.lines) {
            std::sscanf(line.c_str(), "c seed %ld won the race of", &winner);
            std::sscanf(line.c_str(), "c tries = %ld", &solved);
        }
        ASSERT_GE(winner, first_seed) << r.out;
        ASSERT_GE(solved, 1) << r.out;
        ASSERT_LE(solved, threads) << r.out;
        EXPECT_LE(winner - first_seed, threads - solved) << solved << " seeds solved\n" << r.out;
    }
}

} // namespace
