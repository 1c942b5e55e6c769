// init: the first assignment and its draws, every count, score, set and flag
// against a from-scratch recomputation, the set orders, the reset of a
// second try, and the hand-made corner cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "instance/formula.hpp"
#include "search/binding.hpp"
#include "search/check.hpp"
#include "search/long_clause/probabilistic_weighting.hpp"
#include "search/loop.hpp"
#include "search/random_source.hpp"
#include "search/state.hpp"
#include "search/three_sat/threshold_weighting.hpp"
#include "search/tries.hpp"
#include "tests/support.hpp"

namespace {

// Values the first n draws after seed_random(s.random, seed) give variables 1..n.
std::vector<int32_t> drawn_values(solver& s, unsigned seed, int n, int skip = 0) {
    seed_random(s.random, seed);
    for (int i = 0; i < skip; ++i) next_random(s.random);
    std::vector<int32_t> values(n + 1, 0);
    for (int v = 1; v <= n; ++v) values[v] = next_random(s.random) % 2 == 1 ? 1 : 0;
    return values;
}

std::vector<int32_t> current_values(const solver& s) {
    return std::vector<int32_t>(s.cur_soln, s.cur_soln + s.f->num_vars + 1);
}

void load_ok(solver& s, const std::string& text) {
    std::string message;
    ASSERT_EQ(test_support::load(s, text, &message), read_status::ok) << message;
}

// Random formula without a repeated variable in any clause; lengths drawn
// from [min_len, max_len].
std::string random_formula(std::mt19937& rng, int vars, int clauses, int min_len, int max_len) {
    std::uniform_int_distribution<int> var(1, vars), len(min_len, max_len), sign(0, 1);
    std::string text = "p cnf " + std::to_string(vars) + " " + std::to_string(clauses) + "\n";
    for (int c = 0; c < clauses; ++c) {
        std::set<int> used;
        // The length is drawn once per clause, and the loop runs until that many different
        // variables are in. It ends only if vars is at least max_len; the smallest formula here
        // has 20 variables against a longest clause of 7.
        for (int n = len(rng); static_cast<int>(used.size()) < n;) {
            int v = var(rng);
            // A variable already in the clause is dropped before its sign is drawn, so signs are
            // spent only on literals that are kept.
            if (!used.insert(v).second) continue;
            text += std::to_string(sign(rng) ? v : -v) + " ";
        }
        text += "0\n";
    }
    return text;
}

bool is_true(const solver& s, const lit_entry& e) { return s.cur_soln[e.var_index] == e.polarity; }

// The orders init must leave, recomputed from the assignment alone.
void expect_init_orders(const solver& s) {
    const bool large = s.f->probtype == 1 || s.f->probtype == 2;
    std::vector<int32_t> unsat, unsat_vars;
    std::vector<bool> listed(s.f->num_vars + 1, false);
    for (int32_t c = 0; c < s.f->num_clauses; ++c) {
        std::vector<int32_t> true_vars;
        for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k)
            if (is_true(s, s.f->clause_lit[c][k])) true_vars.push_back(s.f->clause_lit[c][k].var_index);
        if (true_vars.empty()) {
            unsat.push_back(c);
            for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
                int32_t x = s.f->clause_lit[c][k].var_index;
                if (!listed[x]) listed[x] = true, unsat_vars.push_back(x);
            }
        } else if (large && true_vars.size() == 2) {
            EXPECT_EQ(test_support::sat_var_of(s, c), true_vars[0]) << "clause " << c;
            EXPECT_EQ(s.long_clause.sat_var2_of(c), true_vars[1]) << "clause " << c;
        } else if (!large) {
            EXPECT_EQ(test_support::sat_var_of(s, c), true_vars.back()) << "clause " << c; // the last true literal
        }
    }
    EXPECT_EQ(std::vector<int32_t>(s.unsat_stack, s.unsat_stack + s.unsat_stack_fill_pointer), unsat);
    EXPECT_EQ(std::vector<int32_t>(s.unsatvar_stack, s.unsatvar_stack + s.unsatvar_stack_fill_pointer), unsat_vars);

    std::vector<int32_t> positive;
    for (int32_t v = 1; v <= s.f->num_vars; ++v)
        if (test_support::score_of(s, v) > 0) positive.push_back(v);
    EXPECT_EQ(std::vector<int32_t>(s.goodvar_stack, s.goodvar_stack + s.goodvar_stack_fill_pointer), positive);

    for (int32_t v = 1; v <= s.f->num_vars; ++v) {
        EXPECT_EQ(s.time_stamp[v], 0) << "variable " << v;
        EXPECT_EQ(test_support::conf_change_of(s, v), 1) << "variable " << v;
    }
}

using Init = test_support::search_test;

struct formula_class {
    const char* name;
    int min_len, max_len, type;
};
// The last column is the probtype expected after loading.
// SecondTryStartsAfreshAndContinuesTheDraws picks rows 1, 4 and 6 by position, so inserting or
// reordering rows changes what it covers.
const formula_class classes[] = {
    {"uniform-2", 2, 2, 0}, {"uniform-3", 3, 3, 0}, {"uniform-4", 4, 4, 1}, {"uniform-5", 5, 5, 1},
    {"uniform-6", 6, 6, 2}, {"uniform-7", 7, 7, 2}, {"mixed-2-5", 2, 5, 3}, {"mixed-1-7", 1, 7, 3},
};

TEST_F(Init, StateMatchesRecomputationOnRandomFormulasOfEveryClass) {
    std::mt19937 rng(7);
    for (const formula_class& k : classes) {
        for (int round = 0; round < 4; ++round) {
            const int vars = 20 + 15 * round;
            load_ok(s, random_formula(rng, vars, 4 * vars, k.min_len, k.max_len));
            ASSERT_EQ(s.f->probtype, k.type) << k.name;
            for (unsigned seed : {1u, 99u, 123456789u}) {
                SCOPED_TRACE(std::string(k.name) + ", " + std::to_string(vars) + " variables, seed " +
                             std::to_string(seed));
                seed_random(s.random, seed);
                init(s);
                const int32_t next_draw = next_random(s.random);
                EXPECT_EQ(current_values(s), drawn_values(s, seed, vars));
                seed_random(s.random, seed);
                for (int i = 0; i < vars; ++i) next_random(s.random);
                EXPECT_EQ(next_draw, next_random(s.random)) << "init drew other than one number per variable";
                EXPECT_EQ(check_search_state(s), "");
                expect_init_orders(s);
            }
        }
    }
}

TEST_F(Init, SecondTryStartsAfreshAndContinuesTheDraws) {
    std::mt19937 rng(11);
    for (const formula_class& k : {classes[1], classes[4], classes[6]}) {
        SCOPED_TRACE(k.name);
        const int vars = 60;
        load_ok(s, random_formula(rng, vars, 4 * vars, k.min_len, k.max_len));
        const bool long_clauses = uses_long_clause_strategy(s.f->probtype);
        seed_random(s.random, 5);
        init(s);
        init(s);
        EXPECT_EQ(current_values(s), drawn_values(s, 5, vars, vars)) << "the second try's draws follow the first's";

        set_functions(s);
        local_search(s, 300);
        // Scribble over everything a try may leave behind.
        for (int32_t c = 0; c < s.f->num_clauses; ++c) {
            test_support::clause_weight_of(s, c) = 2 + c % 7;
            test_support::sat_count_of(s, c) = 9;
            test_support::unsat_position_of(s, c) = 3;
        }
        for (int32_t v = 0; v <= s.f->num_vars; ++v) {
            s.time_stamp[v] = 1000 + v;
            test_support::conf_change_of(s, v) = 0;
            test_support::score_of(s, v) = test_support::unsat_app_count_of(s, v) = 77;
            if (long_clauses) s.long_clause.pscore[v] = 77;
            test_support::in_goodvar_of(s, v) = 1;
        }
        s.ave_weight = 40;
        s.three_sat.weights.delta_total_weight = 13;
        s.long_clause.weights.large_weight_clauses_count = 3;
        s.unsat_stack_fill_pointer = s.unsatvar_stack_fill_pointer = s.goodvar_stack_fill_pointer = 17;

        seed_random(s.random, 6);
        init(s);
        EXPECT_EQ(current_values(s), drawn_values(s, 6, vars));
        for (int32_t c = 0; c < s.f->num_clauses; ++c)
            ASSERT_EQ(test_support::clause_weight_of(s, c), 1) << "clause " << c;
        EXPECT_EQ(s.ave_weight, 1);
        if (long_clauses) {
            EXPECT_EQ(s.long_clause.weights.large_weight_clauses_count, 0);
            EXPECT_EQ(s.long_clause.pscore[0], 0);
        } else {
            EXPECT_EQ(s.three_sat.weights.delta_total_weight, 0);
        }
        EXPECT_EQ(s.time_stamp[0], 0);
        EXPECT_EQ(check_search_state(s), "");
        expect_init_orders(s);
    }
}

TEST_F(Init, NoVariablesDrawsNothing) {
    load_ok(s, "p cnf 0 0\n");
    seed_random(s.random, 3);
    init(s);
    const int32_t next = next_random(s.random);
    seed_random(s.random, 3);
    EXPECT_EQ(next, next_random(s.random));
    EXPECT_EQ(s.unsat_stack_fill_pointer, 0);
    EXPECT_EQ(s.goodvar_stack_fill_pointer, 0);
}

// Hand-made clauses whose literals are chosen true or false under the
// assignment that seed 4242 draws.
class InitCase : public test_support::search_test {
protected:
    static constexpr unsigned seed = 4242;
    std::vector<int32_t> value = drawn_values(s, seed, 8);

    // The literal of v that is true (or false) under the drawn assignment.
    std::string t(int v) const { return std::to_string(value[v] == 1 ? v : -v) + " "; }
    // If variable 2 is drawn as 1, f(2) gives "-2 " and t(2) gives "2 ". The trailing blank lets
    // the pieces be joined directly into a clause.
    std::string f(int v) const { return std::to_string(value[v] == 1 ? -v : v) + " "; }

    void load_and_init(const std::string& text, int type) {
        load_ok(s, text);
        ASSERT_EQ(s.f->probtype, type);
        // "Not written" sentinels; the 3-SAT strategy keeps no second satisfier.
        for (int32_t c = 0; c < s.f->num_clauses; ++c) test_support::sat_var_of(s, c) = -5;
        if (uses_long_clause_strategy(type))
            for (int32_t c = 0; c < s.f->num_clauses; ++c) s.long_clause.sat_var2_of(c) = -5;
        else
            ASSERT_EQ(s.long_clause.clauses, nullptr);
        seed_random(s.random, seed);
        init(s);
        ASSERT_EQ(current_values(s), std::vector<int32_t>(value.begin(), value.begin() + s.f->num_vars + 1));
    }
};

TEST_F(InitCase, VariableWithBothSignsIsTheOnlySatisfier) {
    // Long-clause class: neither entry of x adds to its own secondary score.
    load_and_init("p cnf 4 1\n1 -1 " + f(2) + f(3) + "0\n", 1);
    EXPECT_EQ(test_support::sat_count_of(s, 0), 1);
    EXPECT_EQ(test_support::sat_var_of(s, 0), 1);
    EXPECT_EQ(test_support::score_of(s, 1), -1);
    EXPECT_EQ(s.long_clause.pscore[1], 0);
    EXPECT_EQ(s.long_clause.pscore[2], 1);
    EXPECT_EQ(s.long_clause.pscore[3], 1);
    EXPECT_EQ(s.long_clause.pscore[4], 0);

    load_and_init("p cnf 4 1\n-1 1 " + f(2) + "0\n", 0);
    EXPECT_EQ(test_support::sat_count_of(s, 0), 1);
    EXPECT_EQ(test_support::sat_var_of(s, 0), 1);
    EXPECT_EQ(test_support::score_of(s, 1), -1);
    EXPECT_EQ(s.long_clause.pscore, nullptr); // no secondary score under the 3-SAT strategy
}

TEST_F(InitCase, SameTrueLiteralTwiceIsNeitherMakeNorBreak) {
    load_and_init("p cnf 3 2\n" + t(1) + t(1) + f(2) + "0\n" + f(2) + f(3) + t(1) + "0\n", 0);
    EXPECT_EQ(test_support::sat_count_of(s, 0), 2);
    EXPECT_EQ(test_support::sat_count_of(s, 1), 1);
    EXPECT_EQ(test_support::score_of(s, 1), -1); // breaks only the second clause
    EXPECT_EQ(test_support::score_of(s, 2), 0);
    EXPECT_EQ(s.goodvar_stack_fill_pointer, 0);

    load_and_init("p cnf 4 1\n" + t(1) + f(2) + t(1) + f(3) + "0\n", 1);
    EXPECT_EQ(test_support::sat_count_of(s, 0), 2);
    EXPECT_EQ(test_support::sat_var_of(s, 0), 1);
    EXPECT_EQ(s.long_clause.sat_var2_of(0), 1);
    EXPECT_EQ(s.long_clause.pscore[1], -2);
    EXPECT_EQ(test_support::score_of(s, 1), 0);
}

TEST_F(InitCase, TwoTrueLiteralsAtFirstAndThirdPlace) {
    load_and_init("p cnf 4 1\n" + t(1) + f(2) + t(3) + f(4) + "0\n", 1);
    EXPECT_EQ(test_support::sat_var_of(s, 0), 1);
    EXPECT_EQ(s.long_clause.sat_var2_of(0), 3);
    EXPECT_EQ(s.long_clause.pscore[1], -1);
    EXPECT_EQ(s.long_clause.pscore[3], -1);
    EXPECT_EQ(s.long_clause.pscore[2], 0);
    EXPECT_EQ(s.long_clause.pscore[4], 0);

    load_and_init("p cnf 3 1\n" + t(1) + f(2) + t(3) + "0\n", 0);
    EXPECT_EQ(test_support::sat_var_of(s, 0), 3);
    EXPECT_EQ(s.long_clause.clauses, nullptr);
    EXPECT_EQ(s.long_clause.pscore, nullptr);
}

TEST_F(InitCase, EmptyClauseIsUnsatisfiedWithoutVariables) {
    load_and_init("p cnf 2 3\n" + t(1) + f(2) + "0\n0\n" + f(1) + "0\n", 3);
    EXPECT_EQ(test_support::sat_count_of(s, 1), 0);
    EXPECT_EQ(std::vector<int32_t>(s.unsat_stack, s.unsat_stack + s.unsat_stack_fill_pointer),
              (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(std::vector<int32_t>(s.unsatvar_stack, s.unsatvar_stack + s.unsatvar_stack_fill_pointer),
              (std::vector<int32_t>{1}));
    EXPECT_EQ(test_support::unsat_app_count_of(s, 1), 1);
    EXPECT_EQ(test_support::unsat_app_count_of(s, 2), 0);
    EXPECT_EQ(test_support::score_of(s, 1), 0); // breaks clause 0, makes clause 2
    EXPECT_EQ(test_support::score_of(s, 2), 0);
}

TEST_F(InitCase, VariableInNoClauseIsNeitherUnsatisfiedNorCandidate) {
    load_and_init("p cnf 3 2\n" + f(1) + f(2) + "0\n" + f(2) + f(1) + "0\n", 0);
    EXPECT_EQ(test_support::score_of(s, 1), 2);
    EXPECT_EQ(test_support::score_of(s, 2), 2);
    EXPECT_EQ(test_support::score_of(s, 3), 0);
    EXPECT_EQ(test_support::unsat_app_count_of(s, 3), 0);
    EXPECT_EQ(test_support::in_goodvar_of(s, 3), 0);
    EXPECT_EQ(test_support::conf_change_of(s, 3), 1);
    EXPECT_EQ(std::vector<int32_t>(s.unsatvar_stack, s.unsatvar_stack + s.unsatvar_stack_fill_pointer),
              (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(std::vector<int32_t>(s.goodvar_stack, s.goodvar_stack + s.goodvar_stack_fill_pointer),
              (std::vector<int32_t>{1, 2}));
}

TEST_F(InitCase, NoClauses) {
    load_and_init("p cnf 5 0\n", 3);
    EXPECT_EQ(s.unsat_stack_fill_pointer, 0);
    EXPECT_EQ(s.unsatvar_stack_fill_pointer, 0);
    EXPECT_EQ(s.goodvar_stack_fill_pointer, 0);
    for (int32_t v = 1; v <= 5; ++v) EXPECT_EQ(test_support::score_of(s, v), 0);
}

} // namespace

// A limit holds while a large try starts: init asks its poll every 65,536
// variables and clauses, stops at the first true answer, and the try loop
// then ends with no try made; while the poll says go on, nothing differs.
TEST_F(Init, PollsWhileALargeTryStarts) {
    for (int k : {3, 5}) {
        load_ok(s, test_support::uniform_formula(k, 70000, 140000, 7));
        set_functions(s);
        static int calls;
        static int stop_at;
        s.init_poll = [](solver&) { return ++calls == stop_at; };

        calls = 0;
        stop_at = -1;
        seed_random(s.random, 3);
        init(s);
        const int every = calls;
        EXPECT_FALSE(s.init_stopped);
        EXPECT_EQ(every, 70000 / 65536 + 140000 / 65536) << "k " << k;
        EXPECT_EQ(check_search_state(s), "");
        const int32_t unsat = s.unsat_stack_fill_pointer;
        s.init_poll = nullptr;
        seed_random(s.random, 3);
        init(s);
        EXPECT_EQ(s.unsat_stack_fill_pointer, unsat) << "the poll changed the try";

        for (int at = 1; at <= every; ++at) {
            calls = 0;
            stop_at = at;
            s.init_poll = [](solver&) { return ++calls == stop_at; };
            init(s);
            EXPECT_TRUE(s.init_stopped) << "k " << k << ", stop at " << at;
            EXPECT_EQ(calls, at);
        }
        s.init_poll = nullptr;

        // The try loop's own poll: once before the try, then init's.
        calls = 0;
        stop_at = 2;
        s.search_poll = [](solver&) { return ++calls == stop_at; };
        run_tries(s, 0, 1000, try_hooks{});
        s.search_poll = nullptr;
        EXPECT_TRUE(s.search_stopped);
        EXPECT_EQ(s.tries_made, 0);
        EXPECT_EQ(s.init_poll, nullptr);
    }
}
