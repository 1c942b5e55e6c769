// The winner of a race of seeds: the seed whose own solve reaches a model
// in the fewest flips, ties to the lower seed, whatever the threads did.
// Over a formula that every seed satisfies with its first assignment (each
// lane taking a while to set up its try, so that they finish in any order)
// that is always the first seed; over a random formula, the seed of the
// fewest flips, race after race.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "brennik.h"
#include "support.hpp"

namespace {

using namespace library_test;

struct own_solve {
    std::vector<int32_t> model;
    int64_t flips;
};

// Each seed's own solve of clauses.
std::vector<own_solve> solve_alone(const clause_list& clauses, int32_t first_seed, int32_t threads, int64_t steps) {
    std::vector<own_solve> own;
    for (int32_t i = 0; i < threads; ++i) {
        solver_handle alone;
        add_clauses(alone, clauses);
        EXPECT_EQ(brennik_set_seed(alone, first_seed + i), BRENNIK_OK);
        EXPECT_EQ(brennik_set_steps(alone, steps), BRENNIK_OK);
        EXPECT_EQ(brennik_solve(alone), BRENNIK_SATISFIABLE);
        own.push_back({model_of(alone), brennik_flips(alone)});
        EXPECT_EQ(unsatisfied(clauses, own.back().model), 0);
    }
    return own;
}

// Races the seeds several times: each race gives the model of the seed of
// the fewest flips (ties to the lower), and that seed's statistics.
void expect_fewest_flips_win(const clause_list& clauses, int32_t first_seed, int32_t threads, int64_t steps) {
    const std::vector<own_solve> own = solve_alone(clauses, first_seed, threads, steps);
    size_t best = 0;
    for (size_t i = 1; i < own.size(); ++i)
        if (own[i].flips < own[best].flips) best = i;

    solver_handle s;
    add_clauses(s, clauses);
    ASSERT_EQ(brennik_set_seed(s, first_seed), BRENNIK_OK);
    ASSERT_EQ(brennik_set_threads(s, threads), BRENNIK_OK);
    ASSERT_EQ(brennik_set_steps(s, steps), BRENNIK_OK);
    for (int race = 0; race < 5; ++race) {
        SCOPED_TRACE("race " + std::to_string(race));
        ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE) << brennik_error_message(s);
        EXPECT_EQ(model_of(s), own[best].model) << "the winner should be seed " << first_seed + best;
        EXPECT_EQ(brennik_flips(s), own[best].flips);
    }
}

TEST(LibraryRace, TiedSeedsGoToTheFirst) {
    const int32_t n = 20000;
    clause_list clauses;
    for (int32_t v = 1; v <= n; ++v) clauses.push_back({v, -v, v * 7 % n + 1});
    expect_fewest_flips_win(clauses, 11, 8, 1000);
}

TEST(LibraryRace, FewestFlipsWin) {
    // Random 3-SAT at ratio 3.5, and tries short enough that some seeds
    // need several.
    std::mt19937 gen(5);
    const int32_t n = 80;
    clause_list clauses;
    for (int32_t c = 0; c < 280; ++c) {
        std::vector<int32_t> clause;
        while (clause.size() < 3) {
            const int32_t v = 1 + static_cast<int32_t>(gen() % n);
            bool seen = false;
            for (int32_t lit : clause) seen = seen || lit == v || lit == -v;
            if (!seen) clause.push_back(gen() % 2 ? v : -v);
        }
        clauses.push_back(clause);
    }
    expect_fewest_flips_win(clauses, 3, 6, 1000000);
    expect_fewest_flips_win(clauses, 3, 6, 60);
}

} // namespace
