// Neighbour rows: the second layout of the neighbour relation, and the
// flip's neighbour pass over it, which must leave the candidate set and the
// configuration flags exactly as the pass over the lists does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "instance/formula.hpp"
#include "search/accelerators.hpp"
#include "search/loop.hpp"
#include "search/neighbor_rows.hpp"
#include "search/random_source.hpp"
#include "search/state.hpp"
#include "tests/support.hpp"

namespace {

using test_support::dimacs;
using test_support::load_and_bind;
using test_support::uniform_formula;

struct snapshot {
    std::vector<int32_t> goodvars;
    std::vector<bool> conf;
    std::vector<int32_t> unsat_clauses;
    bool operator==(const snapshot&) const = default;
};

snapshot take_snapshot(const solver& s) {
    snapshot shot;
    shot.goodvars.assign(s.goodvar_stack, s.goodvar_stack + s.goodvar_stack_fill_pointer);
    for (int32_t v = 0; v <= s.f->num_vars; ++v) shot.conf.push_back(test_support::conf_change_of(s, v));
    shot.unsat_clauses.assign(s.unsat_stack, s.unsat_stack + s.unsat_stack_fill_pointer);
    return shot;
}

// Steps of the real search from one seed.
std::vector<snapshot> run_steps(solver& s, int steps, unsigned seed) {
    std::vector<snapshot> out;
    seed_random(s.random, seed);
    init(s);
    s.step = 0;
    for (int i = 0; i < steps; ++i) {
        test_support::flip_and_stamp(s, test_support::next_pick(s));
        out.push_back(take_snapshot(s));
    }
    return out;
}

struct formula_case {
    const char* name;
    std::string text;
};

// In the mixed case the unused variable is 9, and the clause with the repetition is {3, 3, -8}.
std::vector<formula_case> dense_formulas() {
    return {
        {"3-SAT, 30 variables", uniform_formula(3, 30, 128, 4)},
        {"5-SAT, 40 variables", uniform_formula(5, 40, 850, 5)},
        {"7-SAT, 20 variables", uniform_formula(7, 20, 1700, 6)},
        // Mixed lengths, a repeated variable and one that occurs nowhere.
        {"mixed",
         dimacs(9, {{1, 2, 3}, {-1, 4}, {2, -5, 6, 7}, {3, 3, -8}, {-2, -6, 8, 1}, {5, -7}, {-3, -4, 5, 6, 7}})},
    };
}

using NeighborRows = test_support::search_test;

} // namespace

TEST_F(NeighborRows, RowsHoldExactlyTheNeighbourLists) {
    for (const formula_case& f : dense_formulas()) {
        SCOPED_TRACE(f.name);
        load_and_bind(s, f.text);
        ASSERT_NE(s.neighbor_row_stride, 0u);
        EXPECT_EQ(s.neighbor_row_stride % 16, 0u);
        EXPECT_GT(s.neighbor_row_stride, static_cast<size_t>(s.f->num_vars));
        for (int32_t v = 0; v <= s.f->num_vars; ++v) {
            std::vector<bool> expected(s.neighbor_row_stride, false);
            if (v > 0)
                for (const int32_t* x = s.f->var_neighbor[v]; *x != 0; ++x) expected[*x] = true;
            const bool* row = neighbor_row(s, v);
            EXPECT_EQ(std::vector<bool>(row, row + s.neighbor_row_stride), expected) << "variable " << v;
        }
    }
}

TEST_F(NeighborRows, SparseFormulasKeepOnlyTheLists) {
    load_and_bind(s, uniform_formula(3, 2000, 8500, 7));
    EXPECT_EQ(s.neighbor_row_stride, 0u);
    EXPECT_EQ(s.neighbor_rows, nullptr);
}

// The same steps with the rows and, after dropping them, with the lists.
TEST_F(NeighborRows, BothNeighbourPassesGiveTheSameSearch) {
    for (const formula_case& f : dense_formulas()) {
        SCOPED_TRACE(f.name);
        for (unsigned seed : {1u, 2u}) {
            load_and_bind(s, f.text);
            ASSERT_NE(s.neighbor_row_stride, 0u);
            const std::vector<snapshot> with_rows = run_steps(s, 3000, seed);
            free_neighbor_rows(s);
            s.accelerators_chosen.neighbor_rows = s.accelerators_on.neighbor_rows = false;
            const std::vector<snapshot> with_lists = run_steps(s, 3000, seed);
            ASSERT_EQ(with_rows.size(), with_lists.size());
            for (size_t i = 0; i < with_rows.size(); ++i)
                ASSERT_TRUE(with_rows[i] == with_lists[i]) << "seed " << seed << ", step " << i;
        }
    }
}
