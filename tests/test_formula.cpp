// The formula in memory: clause and variable lists with their closing
// entries, the counts, and the neighbour lists, by hand and against brute
// force.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "instance/append.hpp"
#include "instance/arrays.hpp"
#include "instance/formula.hpp"
#include "instance/occurrences.hpp"
#include "instance/reader.hpp"
#include "tests/support.hpp"

namespace {

struct entry {
    int32_t clause, var, polarity;
    bool operator==(const entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const entry& e) {
    return os << "{" << e.clause << ", " << e.var << ", " << e.polarity << "}";
}

// A variable's entries in list order (ascending clause, then literal), read
// off the two parts of its occurrence list; each part must be ascending. A
// variable that repeats in a clause has its list too, which must hold the
// same entries, checked by count and by its closing entry.
std::vector<entry> var_entries(const formula& f, int32_t v) {
    std::vector<std::pair<uint32_t, entry>> coded;
    for (const uint32_t* o = f.occ_begin[v]; o != f.occ_end[v]; ++o) {
        const int32_t polarity = o < f.occ_split[v];
        if (o != f.occ_begin[v] && o != f.occ_split[v]) {
            EXPECT_LT(o[-1], *o) << "variable " << v;
        }
        coded.push_back({*o, {static_cast<int32_t>(*o >> occ_clause_shift), v, polarity}});
    }
    std::stable_sort(coded.begin(), coded.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<entry> out;
    for (const auto& [code, e] : coded) out.push_back(e);
    EXPECT_EQ(static_cast<int32_t>(out.size()), f.var_lit_count[v]) << "variable " << v;
    if (f.var_has_repeat[v] == 0) {
        EXPECT_EQ(f.var_lit[v][0].clause_index, -1) << "variable " << v;
        return out;
    }
    std::vector<entry> listed;
    for (int32_t i = 0; i < f.var_lit_count[v]; ++i)
        listed.push_back({f.var_lit[v][i].clause_index, v, static_cast<int32_t>(f.var_lit[v][i].polarity)});
    EXPECT_EQ(f.var_lit[v][f.var_lit_count[v]].clause_index, -1) << "variable " << v;
    return listed;
}

// The list of a repeating variable walked by end mark, as its flips do.
std::vector<entry> var_entries_to_end_mark(const formula& f, int32_t v) {
    std::vector<entry> out;
    for (const occ_entry* e = f.var_lit[v]; e->clause_index >= 0; ++e)
        out.push_back({e->clause_index, v, static_cast<int32_t>(e->polarity)});
    return out;
}

std::vector<entry> clause_entries(const formula& f, int32_t c) {
    std::vector<entry> out;
    for (int32_t k = 0; k < f.clause_lit_count[c]; ++k)
        out.push_back({c, f.clause_lit[c][k].var_index, static_cast<int32_t>(f.clause_lit[c][k].polarity)});
    EXPECT_EQ(f.clause_lit[c][f.clause_lit_count[c]].var_index, 0) << "clause " << c;
    return out;
}

std::vector<entry> clause_entries_to_end_mark(const formula& f, int32_t c) {
    std::vector<entry> out;
    for (const lit_entry* e = f.clause_lit[c]; e->var_index != 0; ++e)
        out.push_back({c, e->var_index, static_cast<int32_t>(e->polarity)});
    return out;
}

// The list up to its 0, checked against the count.
std::vector<int32_t> neighbors(const formula& f, int32_t v) {
    std::vector<int32_t> out;
    for (const int32_t* w = f.var_neighbor[v]; *w != 0; ++w) out.push_back(*w);
    EXPECT_EQ(f.var_neighbor_count[v], static_cast<int32_t>(out.size())) << "variable " << v;
    return out;
}

void load_ok(solver& s, const std::string& text) {
    std::string message;
    ASSERT_EQ(test_support::load(s, text, &message), read_status::ok) << message;
}

using Formula = test_support::search_test;

TEST_F(Formula, RepeatedAndComplementaryLiteralsAreCopiedInOrder) {
    load_ok(s, "p cnf 2 2\n1 -1 1 0\n2 -1 0\n");
    const std::vector<entry> first = {{0, 1, 1}, {0, 1, 0}, {0, 1, 1}};
    EXPECT_EQ(clause_entries(f, 0), first);
    EXPECT_EQ(f.var_lit_count[1], 4);
    EXPECT_EQ(var_entries(f, 1), (std::vector<entry>{{0, 1, 1}, {0, 1, 0}, {0, 1, 1}, {1, 1, 0}}));
    EXPECT_EQ(var_entries(f, 2), (std::vector<entry>{{1, 2, 1}}));
    EXPECT_EQ(neighbors(f, 1), (std::vector<int32_t>{2}));
    EXPECT_EQ(neighbors(f, 2), (std::vector<int32_t>{1}));
}

TEST_F(Formula, EmptyClauseAndUnusedVariableHaveOnlyClosingEntries) {
    load_ok(s, "p cnf 3 3\n1 2 0\n0\n-2 0\n");
    EXPECT_EQ(f.clause_lit_count[1], 0);
    EXPECT_TRUE(clause_entries(f, 1).empty());
    EXPECT_TRUE(clause_entries_to_end_mark(f, 1).empty());
    EXPECT_EQ(f.var_lit_count[3], 0);
    EXPECT_TRUE(var_entries(f, 3).empty());
    EXPECT_TRUE(var_entries_to_end_mark(f, 3).empty());
    EXPECT_TRUE(neighbors(f, 3).empty());
    EXPECT_EQ(f.var_neighbor[3][0], 0);
    EXPECT_EQ(var_entries(f, 2), (std::vector<entry>{{0, 2, 1}, {2, 2, 0}}));
}

TEST_F(Formula, NeighbourListsOfSmallFormulas) {
    struct {
        std::string text;
        std::vector<std::vector<int32_t>> lists; // of variables 1, 2, ...
    } cases[] = {
        {"p cnf 4 3\n1 2 0\n2 3 0\n4 0\n", {{2}, {1, 3}, {2}, {}}},
        {"p cnf 3 2\n3 1 0\n1 3 2 0\n", {{2, 3}, {1, 3}, {1, 2}}},
        {"p cnf 3 1\n2 -1 2 0\n", {{2}, {1}, {}}},
        {"p cnf 4 3\n4 -4 0\n-3 4 -3 0\n1 1 0\n", {{}, {}, {4}, {3}}},
        {"p cnf 5 3\n5 1 0\n-5 1 0\n3 5 1 0\n", {{3, 5}, {}, {1, 5}, {}, {1, 3}}},
        {"p cnf 0 0\n", {}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.text);
        load_ok(s, t.text);
        ASSERT_EQ(f.num_vars, static_cast<int32_t>(t.lists.size()));
        for (int32_t v = 1; v <= f.num_vars; ++v) EXPECT_EQ(neighbors(f, v), t.lists[v - 1]) << "variable " << v;
    }
}

// Clauses that repeat one variable 300,000 times: the neighbours come from
// one walk per clause, not one walk per entry (which would take hours), with
// one clause length (both long) and with mixed lengths.
TEST_F(Formula, ClauseRepeatingOneVariableIsWalkedOnce) {
    std::string ones, minus_ones;
    for (int i = 0; i < 300000; ++i) ones += "1 ", minus_ones += "-1 ";
    const std::string uniform = "p cnf 3 2\n" + ones + "2 0\n" + minus_ones + "3 0\n";
    const std::string mixed = "p cnf 3 3\n" + ones + "2 0\n-1 3 0\n-2 3 0\n";
    load_ok(s, uniform);
    EXPECT_EQ(neighbors(f, 1), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(neighbors(f, 2), (std::vector<int32_t>{1}));
    EXPECT_EQ(neighbors(f, 3), (std::vector<int32_t>{1}));
    EXPECT_EQ(f.var_lit_count[1], 600000);
    load_ok(s, mixed);
    EXPECT_EQ(neighbors(f, 1), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(neighbors(f, 2), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(neighbors(f, 3), (std::vector<int32_t>{1, 2}));
}

// Repeats in clauses longer than the pairwise check, one beyond 64
// literals (where an occurrence's position is no longer exact): found,
// and listed in literal order.
TEST_F(Formula, RepeatsInLongClausesAreFoundAndListedInOrder) {
    std::string text = "p cnf 80 3\n";
    for (int v = 1; v <= 19; ++v) text += std::to_string(v) + " ";
    text += "-5 0\n5 20 0\n";
    for (int v = 1; v <= 70; ++v) text += std::to_string(v == 67 ? -3 : v) + " ";
    text += "0\n";
    load_ok(s, text);
    for (int32_t v = 1; v <= f.num_vars; ++v) EXPECT_EQ(f.var_has_repeat[v] != 0, v == 3 || v == 5) << "variable " << v;
    EXPECT_EQ(var_entries(f, 5), (std::vector<entry>{{0, 5, 1}, {0, 5, 0}, {1, 5, 1}, {2, 5, 1}}));
    EXPECT_EQ(var_entries_to_end_mark(f, 3), (std::vector<entry>{{0, 3, 1}, {2, 3, 1}, {2, 3, 0}}));
}

TEST_F(Formula, CountsSurviveFreeMemoryAndTheArraysGo) {
    load_ok(s, "p cnf 4 2\n1 2 0\n3 -1 0\n");
    free_memory(f);
    EXPECT_EQ(f.num_vars, 4);
    EXPECT_EQ(f.num_clauses, 2);
    EXPECT_EQ(f.occ_begin, nullptr);
    EXPECT_TRUE(f.clause_lit.empty());
}

// Random formulas with repeats, both signs and empty clauses, loaded one
// after another (larger, then smaller) so that nothing of an earlier
// formula may leak into the lists of a later one. The last rounds hold
// clauses of one length, sparse (80 variables) and dense (15), whose
// neighbour lists are built each their own way.
TEST_F(Formula, RandomFormulasMatchBruteForce) {
    std::mt19937 rng(20261222);
    for (int round = 0; round < 16; ++round) {
        const bool uniform = round >= 12;
        const int vars = round % 2 == 0 ? 80 : 15;
        const int clauses = round % 2 == 0 ? 300 : 40;
        std::uniform_int_distribution<int> var(1, vars), len(0, 7), sign(0, 1);
        std::vector<std::vector<int>> formula(clauses);
        std::string text = "p cnf " + std::to_string(vars) + " " + std::to_string(clauses) + "\n";
        for (auto& clause : formula) {
            int n = uniform ? 3 : len(rng);
            if (n == 0 && sign(rng) == 0) n = 3; // empty clauses rarer
            for (int k = 0; k < n; ++k) clause.push_back(sign(rng) ? var(rng) : -var(rng));
            for (int lit : clause) text += std::to_string(lit) + " ";
            text += "0\n";
        }
        SCOPED_TRACE("round " + std::to_string(round));
        load_ok(s, text);
        ASSERT_EQ(f.num_vars, vars);
        ASSERT_EQ(f.num_clauses, clauses);

        std::vector<std::vector<entry>> expected_var(vars + 1);
        std::vector<std::set<int32_t>> expected_neighbors(vars + 1);
        int64_t clause_total = 0, var_total = 0;
        for (int c = 0; c < clauses; ++c) {
            std::vector<entry> expected;
            for (int lit : formula[c]) {
                entry e{c, lit < 0 ? -lit : lit, lit > 0 ? 1 : 0};
                expected.push_back(e);
                expected_var[e.var].push_back(e);
                for (int other : formula[c])
                    if (std::abs(other) != e.var) expected_neighbors[e.var].insert(std::abs(other));
            }
            ASSERT_EQ(clause_entries(f, c), expected) << "clause " << c;
            ASSERT_EQ(clause_entries_to_end_mark(f, c), expected) << "clause " << c;
            clause_total += f.clause_lit_count[c];
        }
        for (int32_t v = 1; v <= vars; ++v) {
            ASSERT_EQ(var_entries(f, v), expected_var[v]) << "variable " << v;
            const auto& e = expected_var[v];
            const bool repeats = std::adjacent_find(e.begin(), e.end(), [](const entry& a, const entry& b) {
                                     return a.clause == b.clause;
                                 }) != e.end();
            ASSERT_EQ(f.var_has_repeat[v] != 0, repeats) << "variable " << v;
            if (repeats) {
                ASSERT_EQ(var_entries_to_end_mark(f, v), expected_var[v]) << "variable " << v;
            }
            var_total += f.var_lit_count[v];
            const std::vector<int32_t> list = neighbors(f, v);
            ASSERT_EQ(list, std::vector<int32_t>(expected_neighbors[v].begin(), expected_neighbors[v].end()))
                << "variable " << v;
            for (int32_t w : list) {
                const std::vector<int32_t> back = neighbors(f, w);
                EXPECT_TRUE(std::find(back.begin(), back.end(), v) != back.end()) << v << " and " << w;
            }
        }
        EXPECT_EQ(clause_total, var_total);
    }
}

} // namespace

// The check before a block that will be filled whole: a page fits, an
// exabyte does not.
TEST_F(Formula, FillingBlocksAreCheckedAgainstAvailableMemory) {
    EXPECT_TRUE(fits_in_memory(4096));
    EXPECT_FALSE(fits_in_memory(uint64_t{1} << 60));
}

// Clauses appended in place (instance/append.hpp) give the formula a fresh
// read of all the clauses gives: the same clause lists and occurrence lists,
// in the same order, through the room that the appends lay out, and the
// class of the lengths; taken out, they leave what was there; and a clause
// that cannot go in so leaves the formula as it was.
TEST_F(Formula, ClausesAppendedInPlaceAreThoseOfAFreshRead) {
    const int vars = 70000;
    const std::string base = test_support::uniform_formula(3, vars, clause_neighbors_min_clauses, 8);
    std::mt19937 rng(3);
    test_support::clause_list added;
    for (int c = 0; c < 3000; ++c) {
        // Variable 5 in many of them, so that its room runs out again and again.
        std::vector<int> cl{c % 3 == 0 ? 5 : 1 + static_cast<int>(rng() % vars)};
        while (cl.size() < 3) {
            const int v = 1 + static_cast<int>(rng() % vars);
            if (v != std::abs(cl[0]) && (cl.size() < 2 || v != std::abs(cl[1]))) cl.push_back(v);
        }
        for (int& lit : cl) lit = rng() % 2 ? lit : -lit;
        added.push_back(cl);
    }
    load_ok(s, base);
    ASSERT_EQ(f.var_neighbor, nullptr);
    for (const std::vector<int>& cl : added) ASSERT_TRUE(append_clause(f, cl.data(), 3));

    std::string all = "p cnf " + std::to_string(vars) + " " +
                      std::to_string(clause_neighbors_min_clauses + added.size()) + base.substr(base.find('\n'));
    for (const std::vector<int>& cl : added)
        all += std::to_string(cl[0]) + " " + std::to_string(cl[1]) + " " + std::to_string(cl[2]) + " 0\n";
    formula fresh;
    solver reader{&fresh};
    load_ok(reader, all);
    ASSERT_EQ(f.num_clauses, fresh.num_clauses);
    EXPECT_EQ(f.uniform_clause_len, fresh.uniform_clause_len);
    EXPECT_EQ(f.probtype, fresh.probtype);
    for (int32_t c = 0; c < f.num_clauses; ++c) ASSERT_EQ(clause_entries(f, c), clause_entries(fresh, c));
    for (int32_t v = 1; v <= vars; ++v) {
        ASSERT_EQ(var_entries(f, v), var_entries(fresh, v)) << "variable " << v;
        ASSERT_EQ(f.occ_split[v] - f.occ_begin[v], fresh.occ_split[v] - fresh.occ_begin[v]) << "variable " << v;
    }

    // Units and a clause of two make it mixed, as a read of them does; taken
    // out, they leave it uniform again.
    const formula_end uniform_end = end_of(f);
    const std::vector<std::vector<int>> shorter = {{4}, {-9, 11}, {-4}, {vars}};
    for (const std::vector<int>& cl : shorter)
        ASSERT_TRUE(append_clause(f, cl.data(), static_cast<int32_t>(cl.size())));
    std::string mixed = "p cnf " + std::to_string(vars) + " " +
                        std::to_string(clause_neighbors_min_clauses + added.size() + shorter.size()) +
                        all.substr(all.find('\n'));
    for (const std::vector<int>& cl : shorter) {
        for (int lit : cl) mixed += std::to_string(lit) + " ";
        mixed += "0\n";
    }
    formula fresh_mixed;
    solver mixed_reader{&fresh_mixed};
    load_ok(mixed_reader, mixed);
    EXPECT_EQ(f.uniform_clause_len, 0);
    EXPECT_EQ(f.probtype, fresh_mixed.probtype);
    EXPECT_EQ(f.min_clause_len, fresh_mixed.min_clause_len);
    ASSERT_EQ(f.num_clauses, fresh_mixed.num_clauses);
    for (int32_t c = 0; c < f.num_clauses; ++c) ASSERT_EQ(clause_entries(f, c), clause_entries(fresh_mixed, c));
    for (int32_t v = 1; v <= vars; ++v) ASSERT_EQ(var_entries(f, v), var_entries(fresh_mixed, v)) << "variable " << v;
    remove_appended(f, uniform_end);
    EXPECT_EQ(f.uniform_clause_len, 3);
    EXPECT_EQ(f.clause_lit_count.counts, nullptr);
    EXPECT_EQ(f.probtype, fresh.probtype);
    ASSERT_EQ(f.num_clauses, fresh.num_clauses);
    for (int32_t v = 1; v <= vars; ++v) ASSERT_EQ(var_entries(f, v), var_entries(fresh, v)) << "variable " << v;
    EXPECT_TRUE(append_clause(f, added[0].data(), 3)); // and takes its own length again
    remove_appended(f, uniform_end);

    // What needs more than an append: left to a build anew.
    const int32_t clauses = f.num_clauses;
    const std::vector<std::vector<int>> refused = {{7, -7, 9},       {7, 8, 7}, {1, 2, 3, 4},
                                                   {1, 2, vars + 1}, {0, 1, 2}, {}};
    for (const std::vector<int>& cl : refused)
        EXPECT_FALSE(append_clause(f, cl.data(), static_cast<int32_t>(cl.size()))) << ::testing::PrintToString(cl);
    EXPECT_EQ(f.num_clauses, clauses);

    // New variables, as a problem line announcing them gives them.
    ASSERT_TRUE(grow_variables(f, vars + 5));
    const int over_new[] = {vars + 1, -(vars + 3), 2};
    ASSERT_TRUE(append_clause(f, over_new, 3));
    std::string grown = "p cnf " + std::to_string(vars + 5) + " " + std::to_string(f.num_clauses) +
                        all.substr(all.find('\n')) + std::to_string(vars + 1) + " -" + std::to_string(vars + 3) +
                        " 2 0\n";
    formula fresh_grown;
    solver grown_reader{&fresh_grown};
    load_ok(grown_reader, grown);
    ASSERT_EQ(f.num_vars, fresh_grown.num_vars);
    for (int32_t v = 1; v <= vars + 5; ++v)
        ASSERT_EQ(var_entries(f, v), var_entries(fresh_grown, v)) << "variable " << v;
    EXPECT_EQ(clause_entries(f, f.num_clauses - 1), clause_entries(fresh_grown, f.num_clauses - 1));

    load_ok(s, "p cnf 4 2\n1 2 3 0\n-2 3 4 0\n"); // small: it has neighbour lists
    const int lits[] = {1, -3, 4};
    EXPECT_FALSE(append_clause(f, lits, 3));
}
