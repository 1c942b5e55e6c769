// Flips per second of each strategy: a fixed number of steps from a seeded
// start on generated uniform random formulas at or above their threshold,
// so that a run rarely ends early (when one does, the try starts over, as
// the try loop would, outside the timed part).
//
// Each step is what the search loop does: pick, flip, stamp, count.
//
// On the two large formulas a random start leaves hundreds of thousands of
// candidates, and every step scans and cleans the whole candidate set, so
// their runs are short and measure that opening phase.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/formula.hpp"
#include "instance/formula.hpp"
#include "search/binding.hpp"
#include "search/loop.hpp"
#include "search/random_source.hpp"
#include "search/solver.hpp"
#include "search/state.hpp"

namespace {

struct formula_case {
    int k, n, m;
    int64_t steps;
};

// The benchmarks' one formula, and the solver that searches it.
formula bench_formula;
solver s(&bench_formula);
std::string loaded_path;

void run_strategy(benchmark::State& state, formula_case f) {
    std::string path = generated_formula(f.k, f.n, f.m, 1);
    if (path != loaded_path) {
        if (!load_formula(bench_formula, path)) {
            state.SkipWithError("formula could not be read");
            return;
        }
        loaded_path = path;
    }
    set_functions(s);
    seed_random(s.random, 1);
    init(s);
    s.step = 0;
    int64_t restarts = 0;
    for (auto _ : state) {
        if (s.unsat_stack_fill_pointer == 0) {
            state.PauseTiming();
            init(s);
            s.step = 0;
            ++restarts;
            state.ResumeTiming();
        }
        int32_t v = s.pick_var(s);
        s.flip(s, v);
        s.time_stamp[v] = s.step;
        ++s.step;
    }
    state.counters["flips/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["restarts"] = static_cast<double>(restarts);
    state.counters["unsat"] = s.unsat_stack_fill_pointer;
}

// 500,000 variables at ratio 20 would be 10,000,000 clauses, one more than
// the reader accepts; 9,999,999 is as close as it gets.
const struct {
    const char* name;
    formula_case f;
} cases[] = {
    {"3sat/n250/m1065", {3, 250, 1065, 20000000}},          {"3sat/n1000000/m4200000", {3, 1000000, 4200000, 20000}},
    {"5sat/n1000/m20000", {5, 1000, 20000, 5000000}},       {"7sat/n150/m12750", {7, 150, 12750, 1000000}},
    {"5sat/n500000/m9999999", {5, 500000, 9999999, 10000}},
};

} // namespace

int main(int argc, char** argv) {
    for (const auto& c : cases)
        benchmark::RegisterBenchmark(c.name, run_strategy, c.f)->Iterations(c.f.steps)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
