// Neighbour rows: the second layout of the neighbour relation, and the
// flip's neighbour pass over it, which must leave the candidate set and the
// configuration flags exactly as the pass over the lists does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "search/neighbor_rows.hpp"
#include "instance/formula.hpp"
#include "search/accelerators.hpp"
#include "search/loop.hpp"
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

snapshot take_snapshot() {
    snapshot s;
    s.goodvars.assign(goodvar_stack, goodvar_stack + goodvar_stack_fill_pointer);
    for (int32_t v = 0; v <= num_vars; ++v) s.conf.push_back(conf_change[v]);
    s.unsat_clauses.assign(unsat_stack, unsat_stack + unsat_stack_fill_pointer);
    return s;
}

// Steps of the real search from one seed.
std::vector<snapshot> run_steps(int steps, unsigned seed) {
    std::vector<snapshot> out;
    seed_random(search_random, seed);
    init();
    step = 0;
    for (int i = 0; i < steps; ++i) {
        test_support::flip_and_stamp(test_support::next_pick());
        out.push_back(take_snapshot());
    }
    return out;
}

struct formula_case {
    const char* name;
    std::string text;
};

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

} // namespace

TEST(NeighborRows, RowsHoldExactlyTheNeighbourLists) {
    for (const formula_case& f : dense_formulas()) {
        SCOPED_TRACE(f.name);
        load_and_bind(f.text);
        ASSERT_NE(neighbor_row_stride, 0u);
        EXPECT_EQ(neighbor_row_stride % 16, 0u);
        EXPECT_GT(neighbor_row_stride, static_cast<size_t>(num_vars));
        for (int32_t v = 0; v <= num_vars; ++v) {
            std::vector<bool> expected(neighbor_row_stride, false);
            if (v > 0)
                for (const int32_t* x = var_neighbor[v]; *x != 0; ++x) expected[*x] = true;
            const bool* row = neighbor_row(v);
            EXPECT_EQ(std::vector<bool>(row, row + neighbor_row_stride), expected) << "variable " << v;
        }
    }
}

TEST(NeighborRows, SparseFormulasKeepOnlyTheLists) {
    load_and_bind(uniform_formula(3, 2000, 8500, 7));
    EXPECT_EQ(neighbor_row_stride, 0u);
    EXPECT_EQ(neighbor_rows, nullptr);
}

// The same steps with the rows and, after dropping them, with the lists.
TEST(NeighborRows, BothNeighbourPassesGiveTheSameSearch) {
    for (const formula_case& f : dense_formulas()) {
        SCOPED_TRACE(f.name);
        for (unsigned seed : {1u, 2u}) {
            load_and_bind(f.text);
            ASSERT_NE(neighbor_row_stride, 0u);
            const std::vector<snapshot> with_rows = run_steps(3000, seed);
            free_neighbor_rows();
            accelerators_chosen.neighbor_rows = accelerators_on.neighbor_rows = false;
            const std::vector<snapshot> with_lists = run_steps(3000, seed);
            ASSERT_EQ(with_rows.size(), with_lists.size());
            for (size_t i = 0; i < with_rows.size(); ++i)
                ASSERT_TRUE(with_rows[i] == with_lists[i]) << "seed " << seed << ", step " << i;
        }
    }
}
