// The winner of a race of seeds: of those that found a model before they
// stopped, the lowest seed. Which seeds get that far is up to the threads,
// so a single race proves nothing; over a formula that every seed satisfies
// with its first assignment, each lane taking a while to set up its try,
// the first seed nearly always finds its model before any other can stop
// it, and some other seeds find theirs too. Each race must give the model of
// one seed's own solve, and over several races the first seed must win at
// least once: a rule that took any seed but the lowest would hardly ever let
// it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "brennik.h"
#include "support.hpp"

namespace {

using namespace library_test;

TEST(LibraryRace, LowestSeedThatFoundAModelWins) {
    const int32_t n = 20000, threads = 8, first_seed = 11;
    clause_list clauses;
    for (int32_t v = 1; v <= n; ++v) clauses.push_back({v, -v, v * 7 % n + 1});

    // Each seed's own model: its first assignment.
    std::vector<std::vector<int32_t>> own;
    for (int32_t i = 0; i < threads; ++i) {
        solver_handle alone;
        add_clauses(alone, clauses);
        ASSERT_EQ(brennik_set_seed(alone, first_seed + i), BRENNIK_OK);
        ASSERT_EQ(brennik_solve(alone), BRENNIK_SATISFIABLE);
        own.push_back(model_of(alone));
        ASSERT_EQ(unsatisfied(clauses, own.back()), 0);
        for (int32_t j = 0; j < i; ++j)
            ASSERT_NE(own[j], own.back()) << "seeds " << first_seed + j << ", " << first_seed + i;
    }

    solver_handle s;
    add_clauses(s, clauses);
    ASSERT_EQ(brennik_set_seed(s, first_seed), BRENNIK_OK);
    ASSERT_EQ(brennik_set_threads(s, threads), BRENNIK_OK);
    ASSERT_EQ(brennik_set_tries(s, 1), BRENNIK_OK);
    ASSERT_EQ(brennik_set_steps(s, 1000), BRENNIK_OK);
    int first_won = 0;
    std::vector<int32_t> winners;
    for (int race = 0; race < 5; ++race) {
        ASSERT_EQ(brennik_solve(s), BRENNIK_SATISFIABLE) << brennik_error_message(s);
        const std::vector<int32_t> model = model_of(s);
        int32_t winner = -1;
        for (int32_t i = 0; i < threads && winner < 0; ++i)
            if (own[static_cast<size_t>(i)] == model) winner = i;
        ASSERT_GE(winner, 0) << "the model is no seed's own";
        EXPECT_EQ(brennik_tries(s), 1);
        EXPECT_EQ(brennik_steps(s), 0);
        first_won += winner == 0;
        winners.push_back(first_seed + winner);
    }
    EXPECT_GT(first_won, 0) << "winners: " << ::testing::PrintToString(winners);
}

} // namespace
