// Large long-clause formulas keep each clause's fields in one record and
// read the flipped variable's neighbours off its clauses instead of the
// neighbour lists. Forced on smaller formulas, that layout must search
// exactly as the arrays and lists do: the same flips, and the same
// candidate and unsatisfied sets in the same order at every step.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support.hpp"

namespace {

using test_support::load_and_bind;
using test_support::step_snapshot;
using test_support::uniform_formula;

// Every tenth clause of text gets its first literal, or its negation, in
// place of its second: variables that repeat in a clause, and tautologies.
std::string with_repeats(const std::string& text) {
    std::istringstream in(text);
    std::ostringstream out;
    std::string line;
    int clause = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != 'p' && line[0] != 'c' && clause++ % 10 == 0) {
            std::istringstream lits(line);
            std::vector<int> l;
            for (int x; lits >> x && x != 0;) l.push_back(x);
            l[1] = clause % 20 == 1 ? l[0] : -l[0];
            line.clear();
            for (int x : l) line += std::to_string(x) + " ";
            line += "0";
        }
        out << line << "\n";
    }
    return out.str();
}

std::vector<step_snapshot> run(solver& s, const std::string& text, bool records, int32_t enter, int* block_steps,
                               bool exact) {
    s.long_clause.records_forced = records;
    load_and_bind(s, text);
    s.long_clause.blocks_enter_size = enter;
    s.long_clause.blocks_leave_size = enter / 4;
    std::vector<step_snapshot> trace = test_support::traced_search(
        s, 5, 3000, {.scores = exact, .forget_changes = true, .block_steps = block_steps});
    EXPECT_EQ(s.long_clause.clauses != nullptr, records);
    s.long_clause.records_forced = false;
    return trace;
}

using ClauseRecords = test_support::search_test;

} // namespace

TEST_F(ClauseRecords, SearchIsTheSameAsWithArraysAndLists) {
    struct records_case {
        const char* name;
        std::string text;
        int32_t enter; // candidate blocks from this many members
        bool exact;    // no repeated variables: the scores are checked too
    };
    constexpr int32_t never = 1 << 30;
    const std::vector<records_case> cases = {
        {"5-SAT", uniform_formula(5, 3000, 60000, 3), never, true},
        {"5-SAT, blocks", uniform_formula(5, 3000, 60000, 3), 8, true},
        {"7-SAT, blocks", uniform_formula(7, 8000, 80000, 5), 40, true},
        {"7-SAT, few variables (neighbour rows beside the arrays)", uniform_formula(7, 80, 6800, 2), never, true},
        {"9-SAT (no sweep of its own length)", uniform_formula(9, 600, 40000, 4), never, true},
        {"5-SAT, repeated variables", with_repeats(uniform_formula(5, 3000, 60000, 6)), never, false},
        {"5-SAT, repeated variables, blocks", with_repeats(uniform_formula(5, 3000, 60000, 6)), 8, false},
    };
    for (const records_case& c : cases) {
        SCOPED_TRACE(c.name);
        int array_blocks = 0, record_blocks = 0;
        const std::vector<step_snapshot> arrays = run(s, c.text, false, c.enter, &array_blocks, c.exact);
        const std::vector<step_snapshot> records = run(s, c.text, true, c.enter, &record_blocks, c.exact);
        EXPECT_EQ(record_blocks, array_blocks);
        if (c.enter != never) {
            EXPECT_GT(record_blocks, 100) << "the blocks must be on for a good part of the run";
        }
        ASSERT_EQ(arrays.size(), records.size());
        for (size_t i = 0; i < arrays.size(); ++i) ASSERT_EQ(arrays[i], records[i]) << "step " << i;
    }
}
