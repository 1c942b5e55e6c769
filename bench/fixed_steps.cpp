// Runs exactly STEPS steps of the bound strategy on one formula and seed,
// then exits: the unit that instruction counts and profiles are taken on.
// A try that satisfies the formula starts over (init, as the try loop does)
// so the step count stays exact.
//
//   fixed_steps FORMULA.cnf SEED STEPS
//
// Prints the steps made, the restarts and the unsatisfied clauses at the end.
// The steps run inside run_steps(), kept out of line so that an instruction
// count can be limited to it (callgrind --toggle-collect='run_steps*').
// Where valgrind's client requests are available, reading runs without
// instrumentation under callgrind --instr-atstart=no, which matters on large
// formulas; `fixed_steps --client-requests` exits 0 when they are built in.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BRENNIK_CLIENT_REQUESTS 1
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#define BRENNIK_CLIENT_REQUESTS 0
#endif

#include "instance/file_source.hpp"
#include "instance/formula.hpp"
#include "instance/reader.hpp"
#include "search/binding.hpp"
#include "search/loop.hpp"
#include "search/random_source.hpp"
#include "search/solver.hpp"
#include "search/state.hpp"

int64_t restarts = 0;

__attribute__((noinline)) void run_steps(solver& s, int64_t steps) {
    for (int64_t i = 0; i < steps; ++i) {
        if (s.unsat_stack_fill_pointer == 0) {
            init(s);
            s.step = 0;
            ++restarts;
        }
        int32_t v = s.pick_var(s);
        s.flip(s, v);
        s.time_stamp[v] = s.step;
        ++s.step;
    }
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--client-requests") return BRENNIK_CLIENT_REQUESTS ? 0 : 1;
    if (argc != 4) {
        std::fprintf(stderr, "usage: fixed_steps FORMULA.cnf SEED STEPS\n");
        return 2;
    }
    formula f;
    solver s(&f);
    input_source src;
    if (!open_source(src, argv[1])) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    std::string message;
    read_status status = read_formula(f, src, argv[1], message);
    close_source(src);
    if (status != read_status::ok) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 1;
    }
    int64_t steps = std::strtoll(argv[3], nullptr, 10);
    seed_random(s.random, static_cast<unsigned>(std::atoi(argv[2])));
    set_functions(s);
    init(s);
    s.step = 0;
    CALLGRIND_START_INSTRUMENTATION;
    run_steps(s, steps);
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("steps %lld restarts %lld unsat %d\n", static_cast<long long>(steps), static_cast<long long>(restarts),
                s.unsat_stack_fill_pointer);
    return 0;
}
