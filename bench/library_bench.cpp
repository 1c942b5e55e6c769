// Costs of the library around the search: the set-up of a repeated solve
// on a large formula, an IPASIR session of incremental solves, and many
// solves of a small formula in one process.
//
//   library_bench setup [VARS]      CPU of each of three solves of zero steps
//                                   (SOLVES=N in the environment: N of them),
//                                   then of one after an added clause, one
//                                   under 3 assumptions, one after a burst of
//                                   10,000 added clauses, and the resident
//                                   memory over ASSUMED=N (default 100) more
//                                   solves under assumptions, against the
//                                   ratio to a repeat solve that each may reach
//   library_bench session [CLAUSES] CPU of ten IPASIR solves, clauses added between
//   library_bench many [SOLVES]     resident memory over SOLVES solves of a small formula
//
// bench/library.sh runs all three and counts the system calls per solve.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "brennik.h"
#include "library/ipasir.h"

namespace {

double cpu_now() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Planted random 3-SAT as numbers, each clause ended by 0, with the
// generator's seeded draws (not the project's generator: no file between).
std::vector<int32_t> planted_3sat(int32_t vars, int64_t clauses, uint64_t seed) {
    std::mt19937_64 gen(seed);
    std::vector<int8_t> hidden(static_cast<size_t>(vars) + 1);
    for (auto& h : hidden) h = static_cast<int8_t>(gen() & 1);
    std::vector<int32_t> out;
    out.reserve(static_cast<size_t>(clauses) * 4);
    for (int64_t c = 0; c < clauses; ++c) {
        int32_t v[3];
        for (int k = 0; k < 3; ++k) {
            do v[k] = 1 + static_cast<int32_t>(gen() % static_cast<uint64_t>(vars));
            while ((k > 0 && v[k] == v[0]) || (k > 1 && v[k] == v[1]));
        }
        for (;;) {
            bool sat = false;
            int32_t lits[3];
            for (int k = 0; k < 3; ++k) {
                lits[k] = (gen() & 1) ? v[k] : -v[k];
                sat = sat || (lits[k] > 0) == (hidden[v[k]] == 1);
            }
            if (!sat) continue;
            out.insert(out.end(), {lits[0], lits[1], lits[2], 0});
            break;
        }
    }
    return out;
}

long resident_kb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

int setup(int32_t vars) {
    const int64_t clauses = static_cast<int64_t>(vars) * 42 / 10;
    const std::vector<int32_t> numbers = planted_3sat(vars, clauses, 1);
    brennik_solver* s = brennik_new();
    double t = cpu_now();
    brennik_add_clauses(s, numbers.data(), numbers.size());
    std::printf("setup: %d variables, %lld clauses; adding them %.3f s CPU\n", vars, static_cast<long long>(clauses),
                cpu_now() - t);
    brennik_set_steps(s, 0);
    brennik_set_tries(s, 1);
    double repeat = 0;
    long first_resident = 0;
    for (int i = 1; i <= (std::getenv("SOLVES") ? std::atoi(std::getenv("SOLVES")) : 3); ++i) {
        t = cpu_now();
        const int result = brennik_solve(s);
        repeat = cpu_now() - t;
        if (i == 1) first_resident = resident_kb();
        std::printf("setup: solve %d of zero steps: %.3f s CPU (result %d)\n", i, repeat, result);
    }
    // A solve may take 1.5 times a repeat one and 0.05 s; after a burst, twice.
    auto report = [](const char* what, double seconds, double allowed) {
        std::printf("setup: solve %s: %.3f s CPU (target %.3f s)\n", what, seconds, allowed);
    };
    brennik_add(s, 1);
    brennik_add(s, -2);
    brennik_add(s, 3);
    brennik_add(s, 0);
    t = cpu_now();
    brennik_solve(s);
    report("after one clause added", cpu_now() - t, 1.5 * repeat + 0.05);
    brennik_assume(s, 4);
    brennik_assume(s, -5);
    brennik_assume(s, 6);
    t = cpu_now();
    brennik_solve(s);
    report("under 3 assumptions", cpu_now() - t, 1.5 * repeat + 0.05);
    // Blocking clauses of three literals.
    for (int32_t i = 0; i < 10000; ++i) {
        brennik_add(s, 1 + i % vars);
        brennik_add(s, -(1 + (i * 7 + 1) % vars));
        brennik_add(s, 1 + (i * 13 + 2) % vars);
        brennik_add(s, 0);
    }
    t = cpu_now();
    brennik_solve(s);
    report("after a burst of 10,000 clauses", cpu_now() - t, 2 * repeat);
    const int assumed = std::getenv("ASSUMED") ? std::atoi(std::getenv("ASSUMED")) : 100;
    for (int i = 0; i < assumed; ++i) {
        brennik_assume(s, 1 + i % vars);
        brennik_assume(s, -(1 + (i + 100) % vars));
        brennik_assume(s, 1 + (i + 200) % vars);
        brennik_solve(s);
    }
    const long resident = resident_kb();
    std::printf("setup: resident %ld kB after the first solve, %ld kB after %d more under assumptions (%+.1f%%)\n",
                first_resident, resident, assumed,
                100.0 * static_cast<double>(resident - first_resident) /
                    static_cast<double>(first_resident > 0 ? first_resident : 1));
    brennik_delete(s);
    return 0;
}

int session(int64_t clauses) {
    const int32_t vars = static_cast<int32_t>(clauses / 3);
    const std::vector<int32_t> numbers = planted_3sat(vars, clauses, 2);
    const std::vector<int32_t> more = planted_3sat(vars, 30, 2); // the same hidden assignment
    void* s = ipasir_init();
    for (int32_t n : numbers) ipasir_add(s, n);
    double total = 0;
    for (int round = 0; round < 10; ++round) {
        if (round > 0)
            for (int k = 0; k < 12; ++k) ipasir_add(s, more[static_cast<size_t>((round - 1) * 12 + k)]);
        const double t = cpu_now();
        const int result = ipasir_solve(s);
        const double spent = cpu_now() - t;
        if (round > 0) total += spent;
        std::printf("session: solve %d: %.3f s CPU (result %d)\n", round + 1, spent, result);
    }
    std::printf("session: %lld clauses, %d variables; solves 2 to 10: %.3f s CPU each on average\n",
                static_cast<long long>(clauses), vars, total / 9);
    ipasir_release(s);

    // The same session's set-up alone: solves of zero steps.
    brennik_solver* b = brennik_new();
    brennik_add_clauses(b, numbers.data(), numbers.size());
    brennik_set_steps(b, 0);
    brennik_set_tries(b, 1);
    total = 0;
    for (int round = 0; round < 10; ++round) {
        if (round > 0) brennik_add_clauses(b, more.data() + (round - 1) * 12, 12);
        const double t = cpu_now();
        brennik_solve(b);
        if (round > 0) total += cpu_now() - t;
    }
    std::printf("session: the same set-up alone (zero steps): solves 2 to 10: %.3f s CPU each on average\n", total / 9);
    brennik_delete(b);
    return 0;
}

int many(int solves) {
    const std::vector<int32_t> numbers = planted_3sat(50, 210, 3);
    brennik_solver* s = brennik_new();
    brennik_add_clauses(s, numbers.data(), numbers.size());
    long first = 0;
    const double t = cpu_now();
    for (int i = 0; i < solves; ++i) {
        brennik_set_seed(s, i + 1);
        if (brennik_solve(s) != BRENNIK_SATISFIABLE) {
            std::printf("many: solve %d did not solve\n", i + 1);
            return 1;
        }
        if (i == 99) first = resident_kb();
    }
    const double spent = cpu_now() - t;
    if (solves > 0)
        std::printf("many: %d solves of 50 variables, 210 clauses: %.1f us CPU each; resident %ld kB after 100, "
                    "%ld kB after %d\n",
                    solves, 1e6 * spent / solves, first, resident_kb(), solves);
    brennik_delete(s);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const long n = argc > 2 ? std::atol(argv[2]) : 0;
    if (mode == "setup") return setup(n > 0 ? static_cast<int32_t>(n) : 1000000);
    if (mode == "session") return session(n > 0 ? n : 600000);
    if (mode == "many") return many(argc > 2 ? static_cast<int>(n) : 10000);
    std::fprintf(stderr, "usage: library_bench setup [VARS] | session [CLAUSES] | many [SOLVES]\n");
    return 2;
}
