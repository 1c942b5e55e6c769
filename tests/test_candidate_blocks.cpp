// The long-clause rule's candidate blocks must choose, clean up and push
// exactly as the walks over the candidate set do: the same search, step by
// step, with the blocks switched on and off as the set grows and shrinks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support.hpp"

namespace {

using test_support::load_and_bind;
using test_support::uniform_formula;

std::vector<test_support::step_snapshot> run(solver& s, const std::string& text, unsigned seed, int steps,
                                             int32_t enter, int32_t leave, int* block_steps) {
    load_and_bind(s, text);
    s.long_clause.blocks_enter_size = enter;
    s.long_clause.blocks_leave_size = leave;
    return test_support::traced_search(s, seed, steps, {.block_steps = block_steps});
}

using CandidateBlocks = test_support::search_test;

} // namespace

TEST_F(CandidateBlocks, SearchIsTheSameWithAndWithoutTheBlocks) {
    struct block_case {
        const char* name;
        std::string text;
        int32_t enter, leave;
    };
    // Lists rather than rows: enough variables that a row would not pay.
    const std::vector<block_case> cases = {
        {"5-SAT, blocks from 8 members", uniform_formula(5, 3000, 60000, 3), 8, 2},
        {"7-SAT, blocks from 40 members", uniform_formula(7, 8000, 80000, 5), 40, 20},
        {"5-SAT, blocks from 512 members", uniform_formula(5, 3000, 60000, 7), 512, 128},
    };
    for (const block_case& c : cases) {
        SCOPED_TRACE(c.name);
        int with_blocks = 0, without = 0;
        const std::vector<test_support::step_snapshot> walked = run(s, c.text, 11, 4000, 1 << 30, 1 << 30, &without);
        const std::vector<test_support::step_snapshot> blocked = run(s, c.text, 11, 4000, c.enter, c.leave,
                                                                     &with_blocks);
        EXPECT_EQ(without, 0);
        EXPECT_GT(with_blocks, 100) << "the blocks must be on for a good part of the run";
        ASSERT_EQ(walked.size(), blocked.size());
        for (size_t i = 0; i < walked.size(); ++i) ASSERT_EQ(walked[i], blocked[i]) << "step " << i;
    }
}
