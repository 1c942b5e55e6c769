// Pinned runs: the complete output of fixed formulas and seeds, the time line
// aside, must stay exactly as recorded. Any speed-up of the search has to
// leave every step, draw and stack position as it was, and one misplaced
// position changes the step count or the model.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/search_cap.hpp"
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
        test_support::run_result run = test_support::run_search({g.formula, g.seed});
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

// Large generated formulas, where the trees and rows are on and the step
// waits on memory: the whole output (the time line aside) must hash as
// recorded with the version before storage was sized to the formula. A few
// seconds each in an optimised build; skipped in the sanitizer build.
TEST(LargeFormulas, RepeatExactly) {
#ifdef BRENNIK_SANITIZED_BUILD
    GTEST_SKIP() << "too slow under the sanitizers";
#endif
    struct large_case {
        const char* generator; // brennik-gen arguments
        const char* seed;
        const char* hash; // FNV-1a, 64 bits, of the output lines without the time line
        const char* steps;
    };
    const large_case table[] = {
        {"planted 3 200000 800000 1", "1", "fe8d16b4bf232989", "0 tries + 777855 steps"},
        {"planted 3 200000 800000 1", "2", "3fd6fc3d6055bd90", "0 tries + 677673 steps"},
        {"mixed 100000 400000 1", "1", "ad682d96784137c9", "0 tries + 186566 steps"},
        {"planted 5 20000 300000 1", "1", "8ac7365c0cc8d18c", "0 tries + 18913 steps"},
        {"planted 7 5000 300000 1", "3", "9bcb0811eb9125b4", "0 tries + 24101 steps"},
    };
    const std::string path = test_support::temp_file("");
    for (const large_case& c : table) {
        SCOPED_TRACE(std::string(c.generator) + ", seed " + c.seed);
        ASSERT_EQ(std::system((std::string(BRENNIK_GEN) + " " + c.generator + " > '" + path + "'").c_str()), 0);
        const test_support::run_result run = test_support::run_search({path, c.seed});
        uint64_t hash = 0xcbf29ce484222325u;
        std::string steps;
        for (const std::string& line : run.lines) {
            if (line.rfind("c solveTime = ", 0) == 0) continue;
            if (line.rfind("c solveSteps = ", 0) == 0) steps = line.substr(15, line.find(" (") - 15);
            for (const char ch : line + "\n") hash = (hash ^ static_cast<unsigned char>(ch)) * 0x100000001b3u;
        }
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(std::string(hex), c.hash);
    }
    std::remove(path.c_str());
}
