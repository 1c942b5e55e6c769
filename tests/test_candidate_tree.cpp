// The trees over a large candidate set and over a large set of variables in
// unsatisfied clauses must choose, clean up and push exactly as the walks
// over those sets do: the same search, step by step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "search/accelerators.hpp"
#include "search/loop.hpp"
#include "search/random_source.hpp"
#include "search/state.hpp"
#include "search/three_sat/aspiration_tree.hpp"
#include "search/three_sat/candidate_tree.hpp"
#include "search/three_sat/threshold_weighting.hpp"
#include "tests/support.hpp"

namespace {

using test_support::dimacs;
using test_support::load_and_bind;
using test_support::uniform_formula;

struct snapshot {
    int32_t flipped;
    std::vector<int32_t> goodvars, unsat_vars, unsat_clauses;
    bool operator==(const snapshot&) const = default;
};

struct trace {
    std::vector<snapshot> steps;
    int tree_steps = 0;       // steps picked with the candidate tree on
    int aspiration_steps = 0; // steps picked with the aspiration tree on
    int repeat_flips = 0;     // flips of a variable twice in a clause, with the aspiration tree on
};

// The real search from one seed.
// With random_flips, every other flip is of a random variable instead of
// the chosen one, so that a flipped variable can stay a candidate.
// from_clauses: neighbours read off the clause records, not the lists.
trace run(solver& s, const std::string& text, unsigned seed, int steps, int32_t enter, int32_t leave, bool random_flips,
          bool from_clauses = false) {
    s.three_sat.clause_neighbors_forced = from_clauses;
    s.three_sat.candidate_tree_enter_size = s.three_sat.aspiration_tree_enter_size = enter;
    s.three_sat.candidate_tree_leave_size = s.three_sat.aspiration_tree_leave_size = leave;
    s.three_sat.candidate_tree_min_vars = 0;
    load_and_bind(s, text);
    s.three_sat.clause_neighbors_forced = false;
    if (from_clauses) {
        EXPECT_TRUE(s.accelerators_on.clause_neighbors);
    }
    // Smoothings often, so that some leave candidates without a positive
    // score for the next clean-up.
    s.three_sat.weights.threshold = 3;
    s.three_sat.weights.scale_ave = 2;
    std::mt19937 rng(seed);
    trace t;
    seed_random(s.random, seed);
    init(s);
    s.step = 0;
    for (int i = 0; i < steps; ++i) {
        int32_t v = test_support::next_pick(s);
        t.tree_steps += s.accelerators_on.candidate_tree;
        t.aspiration_steps += s.accelerators_on.aspiration_tree;
        if (random_flips && i % 2 == 1) v = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(s.f->num_vars));
        t.repeat_flips += s.accelerators_on.aspiration_tree && (s.three_sat.flip_records[v].entries & repeat_bit) != 0;
        test_support::flip_and_stamp(s, v);
        t.steps.push_back({v,
                           {s.goodvar_stack, s.goodvar_stack + s.goodvar_stack_fill_pointer},
                           {s.unsatvar_stack, s.unsatvar_stack + s.unsatvar_stack_fill_pointer},
                           {s.unsat_stack, s.unsat_stack + s.unsat_stack_fill_pointer}});
    }
    return t;
}

struct tree_case {
    const char* name;
    std::string text;
    int32_t enter, leave;
    int steps;
    bool aspiration; // the aspiration tree must be used too
};

using CandidateTree = test_support::search_test;

} // namespace

TEST_F(CandidateTree, SearchIsTheSameWithAndWithoutTheTree) {
    const std::vector<tree_case> cases = {
        {"3-SAT, 300 variables, tree from 8 members", uniform_formula(3, 300, 1200, 3), 8, 2, 6000, true},
        {"3-SAT, 300 variables, tree from 2 members", uniform_formula(3, 300, 1275, 4), 2, 1, 6000, true},
        // Mixed lengths with repeated variables of either sign: the ordered flip.
        {"mixed with repeats",
         dimacs(40,
                [] {
                    test_support::clause_list cs;
                    std::mt19937 rng(9);
                    for (int c = 0; c < 170; ++c) {
                        std::vector<int> cl;
                        const int len = 1 + static_cast<int>(rng() % 4);
                        for (int k = 0; k < len; ++k)
                            cl.push_back((rng() % 2 ? 1 : -1) * (1 + static_cast<int>(rng() % 40)));
                        cs.push_back(cl);
                    }
                    return cs;
                }()),
         3, 1, 6000, true},
        // The defaults, on a formula whose opening set is large.
        {"3-SAT, 30000 variables, the candidate tree's default sizes", uniform_formula(3, 30000, 126000, 5), 256, 64,
         4000, false},
    };
    for (const tree_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned seed : {1u, 2u, 3u}) {
            const bool random_flips = seed == 3;
            const trace walked = run(s, c.text, seed, c.steps, 1 << 30, 1 << 30, random_flips);
            const trace treed = run(s, c.text, seed, c.steps, c.enter, c.leave, random_flips);
            ASSERT_EQ(walked.tree_steps + walked.aspiration_steps, 0);
            EXPECT_GT(treed.tree_steps, c.steps / 10) << "the candidate tree was hardly used";
            if (c.aspiration) {
                EXPECT_GT(treed.aspiration_steps, c.steps / 10) << "the aspiration tree was hardly used";
            }
            ASSERT_EQ(walked.steps.size(), treed.steps.size());
            for (size_t i = 0; i < walked.steps.size(); ++i)
                ASSERT_TRUE(walked.steps[i] == treed.steps[i])
                    << "seed " << seed << ", step " << i << ": flipped " << walked.steps[i].flipped << " walking, "
                    << treed.steps[i].flipped << " with the tree";
        }
    }
}

// Formulas without neighbour lists take the neighbours from the clauses (the
// uniform 3-SAT records, or the variables of clauses of at most three
// literals), in clause order and with repeats: the same search, with and
// without the trees, and for variables that stand twice in a clause.
TEST_F(CandidateTree, NeighboursFromTheClausesGiveTheSameSearch) {
    test_support::clause_list repeats;
    std::mt19937 rng(11);
    for (int c = 0; c < 700; ++c) {
        std::vector<int> cl;
        for (int k = 0; k < 3; ++k) cl.push_back((rng() % 2 ? 1 : -1) * (1 + static_cast<int>(rng() % 160)));
        if (c % 7 == 0) cl[2] = rng() % 2 ? cl[0] : -cl[0]; // twice, with either sign
        repeats.push_back(cl);
    }
    // Mostly three literals, some two and a few units, some of them twice.
    auto short_mixed = [](int vars, int clauses, uint32_t seed) {
        test_support::clause_list cs;
        std::mt19937 gen(seed);
        for (int c = 0; c < clauses; ++c) {
            const int len = c % 50 == 0 ? 1 : c % 10 == 0 ? 2 : 3;
            std::vector<int> cl;
            for (int k = 0; k < len; ++k)
                cl.push_back((gen() % 2 ? 1 : -1) * (1 + static_cast<int>(gen() % static_cast<uint32_t>(vars))));
            if (len == 3 && c % 13 == 0) cl[2] = gen() % 2 ? cl[0] : -cl[0];
            cs.push_back(cl);
        }
        return dimacs(vars, cs);
    };
    const std::vector<tree_case> cases = {
        {"3-SAT, 300 variables", uniform_formula(3, 300, 1275, 4), 2, 1, 6000, true},
        {"3-SAT with variables twice in a clause", dimacs(160, repeats), 3, 1, 6000, true},
        {"3-SAT, 30000 variables", uniform_formula(3, 30000, 126000, 5), 256, 64, 3000, false},
        {"1 to 3 literals, 300 variables", short_mixed(300, 1150, 6), 2, 1, 6000, true},
        {"1 to 3 literals, 30000 variables", short_mixed(30000, 115000, 7), 256, 64, 3000, false},
    };
    for (const tree_case& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned seed : {1u, 2u}) {
            const bool random_flips = seed == 2;
            for (const auto& [enter, leave] : {std::pair{1 << 30, 1 << 30}, std::pair{c.enter, c.leave}}) {
                const trace lists = run(s, c.text, seed, c.steps, enter, leave, random_flips);
                const trace clauses = run(s, c.text, seed, c.steps, enter, leave, random_flips, true);
                ASSERT_EQ(lists.tree_steps, clauses.tree_steps);
                for (size_t i = 0; i < lists.steps.size(); ++i)
                    ASSERT_TRUE(lists.steps[i] == clauses.steps[i])
                        << "seed " << seed << ", trees from " << enter << ", step " << i << ": flipped "
                        << lists.steps[i].flipped << " with lists, " << clauses.steps[i].flipped << " from clauses";
            }
        }
    }
}

namespace {

// Uniform 3-SAT where variable 1 is in one clause in six and stands twice
// (either sign) in a third of those: the notes for its flip span three
// positions per entry of its clauses, more than the set has.
std::string hub_formula(int vars, int clauses, uint32_t seed) {
    test_support::clause_list cs;
    std::mt19937 rng(seed);
    auto lit = [&rng](int v) { return rng() % 2 ? v : -v; };
    auto other = [&rng, vars] { return 2 + static_cast<int>(rng() % static_cast<uint32_t>(vars - 1)); };
    for (int c = 0; c < clauses; ++c) {
        std::vector<int> cl{lit(other()), lit(other()), lit(other())};
        if (c % 6 == 0) cl[0] = lit(1);
        if (c % 18 == 0) cl[1] = lit(1);
        cs.push_back(cl);
    }
    return dimacs(vars, cs);
}

} // namespace

// The flip of a variable twice in a clause notes a range of positions of
// the unsatisfied-variable set; for one in many clauses that range reaches
// past the set's last position, where no note may go.
TEST_F(CandidateTree, AVariableTwiceInManyClausesNotesOnlyPositionsOfTheSet) {
    const std::vector<tree_case> cases = {
        {"200 variables, trees from 3 members", hub_formula(200, 850, 21), 3, 1, 3000, true},
        {"3000 variables, trees from 256 members", hub_formula(3000, 12600, 22), 256, 64, 1500, true},
    };
    for (const tree_case& c : cases) {
        SCOPED_TRACE(c.name);
        int repeat_flips = 0;
        for (const bool from_clauses : {false, true}) {
            for (unsigned seed : {1u, 2u}) {
                const bool random_flips = seed == 2;
                const trace walked = run(s, c.text, seed, c.steps, 1 << 30, 1 << 30, random_flips, from_clauses);
                // Flags left larger by an earlier formula would hide an
                // overrun from the sanitizer.
                std::vector<uint8_t>().swap(s.three_sat.aspiration_is_pending);
                const trace treed = run(s, c.text, seed, c.steps, c.enter, c.leave, random_flips, from_clauses);
                repeat_flips += treed.repeat_flips;
                ASSERT_EQ(walked.steps.size(), treed.steps.size());
                for (size_t i = 0; i < walked.steps.size(); ++i)
                    ASSERT_TRUE(walked.steps[i] == treed.steps[i])
                        << "seed " << seed << (from_clauses ? ", from clauses" : ", from lists") << ", step " << i
                        << ": flipped " << walked.steps[i].flipped << " walking, " << treed.steps[i].flipped
                        << " with the trees";
            }
        }
        EXPECT_GT(repeat_flips, 0) << "the hub never flipped with the aspiration tree on";
    }
}
