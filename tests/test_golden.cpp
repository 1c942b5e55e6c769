// Pinned runs: the complete output of fixed formulas and seeds, the time line
// aside, must stay exactly as recorded. Any speed-up of the search has to
// leave every step, draw and stack position as it was, and one misplaced
// position changes the step count or the model.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support.hpp"

namespace {

const std::string golden_dir = std::string(BRENNIK_TESTS_DIR) + "/golden";

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct golden_case {
    std::string formula;
    std::string seed;
    std::string expected_file;
    bool shared; // one of the shared benchmark formulas
};

std::vector<golden_case> cases(bool shared) {
    std::vector<golden_case> all;
    std::ifstream in(golden_dir + "/cases.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string formula, seed;
        words >> formula;
        const bool from_bench = formula.rfind("bench:", 0) == 0;
        if (from_bench != shared) continue;
        std::string path = from_bench ? test_support::bench_dir() + "/" + formula.substr(6)
                                      : golden_dir + "/" + formula;
        std::string base = path.substr(path.rfind('/') + 1);
        base = base.substr(0, base.rfind(".cnf"));
        while (words >> seed)
            all.push_back({path, seed, golden_dir + "/expected/" + base + "." + seed + ".out", from_bench});
    }
    return all;
}

void expect_pinned_runs(const std::vector<golden_case>& all) {
    for (const golden_case& g : all) {
        test_support::run_result run = test_support::run_brennik({g.formula, g.seed});
        std::string out;
        for (const std::string& line : run.lines)
            if (line.rfind("c solveTime = ", 0) != 0) out += line + "\n";
        EXPECT_EQ(run.status, 0) << g.formula << " " << g.seed;
        EXPECT_EQ(out, read_file(g.expected_file)) << g.formula << " seed " << g.seed;
    }
}

} // namespace

TEST(Golden, ProjectFormulasRepeatExactly) {
    const std::vector<golden_case> all = cases(false);
    ASSERT_GT(all.size(), 30u);
    expect_pinned_runs(all);
}

TEST(Golden, SharedBenchmarkFormulasRepeatExactly) {
    SKIP_WITHOUT_BENCH();
    const std::vector<golden_case> all = cases(true);
    ASSERT_GT(all.size(), 20u);
    expect_pinned_runs(all);
}
