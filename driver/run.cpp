#include "driver/run.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <unistd.h>

#include "driver/output.hpp"
#include "driver/signals.hpp"
#include "driver/solution.hpp"
#include "driver/usage.hpp"
#include "instance/reader.hpp"
#include "search/loop.hpp"
#include "search/state.hpp"
#include "weighting/select.hpp"

int32_t max_tries = 10000000;
int32_t max_flips = 2000000000;

bool parse_seed(const char* text, int32_t& seed) {
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > int64_t{2147483648}) return false;
    }
    if (negative) value = -value;
    if (value > 2147483647 || value < -int64_t{2147483648}) return false;
    seed = static_cast<int32_t>(value);
    return true;
}

int32_t run_tries(int32_t tries_limit, int32_t flips_limit) {
    int32_t i = 0;
    for (; i <= tries_limit; ++i) {
        signal_try = i;
        run_phase = phase_init;
        init();
        run_phase = phase_searching;
        local_search(flips_limit);
        if (unsat_stack_fill_pointer == 0) break;
    }
    return i;
}

double solve_seconds(const tms& start, const tms& end) {
    int32_t ticks = static_cast<int32_t>(end.tms_utime - start.tms_utime) +
                    static_cast<int32_t>(end.tms_stime - start.tms_stime);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void report(int32_t tries, double seconds) {
    if (unsat_stack_fill_pointer != 0) {
        emit("s UNKNOWN");
        return;
    }
    if (verify_sol() != 1) {
        emit("Sorry, something is wrong.");
        return;
    }
    emit("s SATISFIABLE");
    print_solution();
    emit("c solveSteps = " + std::to_string(tries) + " tries + " + std::to_string(step) +
         " steps (each try has 2,000,000,000 steps).");
    std::ostringstream time_line;
    time_line << "c solveTime = " << seconds;
    emit(time_line.str());
}

int run_solver(int argc, char** argv) {
    install_termination_handlers();
    // Help and version answer a question about the program, not a run:
    // no banner, status 0.
    if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        print_help();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        print_version();
        return 0;
    }
    emit("c this is Brennik");
    tms start;
    times(&start);

    if (argc != 3) {
        emit(usage_line);
        return 255;
    }
    const char* path = argv[1];
    int32_t seed = 0;
    if (!parse_seed(argv[2], seed)) {
        emit(std::string("error: seed '") + argv[2] + "' is not a decimal integer in the 32-bit signed range");
        return 255;
    }

    if (!build_instance(path)) {
        emit(std::string("Invalid filename: ") + path);
        return 255;
    }
    if (first_empty_clause >= 0) {
        hold_termination_signals();
        run_phase = phase_reporting;
        // No assignment satisfies an empty clause, and the search would never end.
        emit("c clause " + std::to_string(first_empty_clause) + " (line " + std::to_string(first_empty_clause_line) +
             ") is empty");
        emit("s UNSATISFIABLE");
        free_memory();
        release_termination_signals();
        return 0;
    }
    srandom(static_cast<unsigned>(seed));

    set_functions();
    int32_t tries = run_tries(max_tries, max_flips);
    hold_termination_signals();
    run_phase = phase_reporting;
    tms end;
    times(&end);
    report(tries, solve_seconds(start, end));
    free_memory();
    release_termination_signals();
    return 0;
}
