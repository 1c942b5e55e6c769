#include "driver/report.hpp"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

#include "driver/output.hpp"
#include "driver/solution.hpp"
#include "search/solver.hpp"
#include "search/state.hpp"
#include "search/tries.hpp"

// User plus system CPU time of the process, in clock ticks until the division. At 100 ticks per
// second, 150 user and 10 system ticks give 1.6.
double solve_seconds(const tms& start, const tms& end) {
    int32_t ticks = static_cast<int32_t>(end.tms_utime - start.tms_utime) +
                    static_cast<int32_t>(end.tms_stime - start.tms_stime);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

namespace {

std::string with_commas(int64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where a multiple of three digits remains: 2000000000 gets one before
        // positions 1, 4 and 7, giving 2,000,000,000.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Default stream formatting keeps six significant digits, so 1234567 becomes 1.23457e+06.
std::string decimal(double x) {
    std::ostringstream text;
    text << x;
    return text.str();
}

} // namespace

int compose_report(solver& s, int32_t tries, double seconds, const run_options& options, bool time_limit_reached,
                   std::string& text) {
    auto comment = [&](const std::string& line) {
        if (!comments_off) text += line + "\n";
    };
    // Tested first: a run stopped by time is UNKNOWN without a look at the unsatisfied clauses.
    if (time_limit_reached) {
        comment("c time limit of " + decimal(options.time_limit) + " s reached after " + std::to_string(tries) +
                " tries + " + std::to_string(s.step) + " steps");
        text += "s UNKNOWN\n";
        return 0;
    }
    if (s.unsat_stack_fill_pointer != 0) {
        // Only a run given a count limit says that it ran out.
        if (options.tries_given || options.steps_given)
            comment("c limit of " + count_of(s.tries_made, "try", "tries") + " of " +
                    count_of(options.steps, "step", "steps") + " reached");
        text += "s UNKNOWN\n";
        return 0;
    }
    // The satisfiable status line is added only once check_solution has returned 1.
    if (check_solution(s, text) != 1) {
        text += "Sorry, something is wrong.\n";
        return 0;
    }
    text += "s SATISFIABLE\n";
    if (options.witness) append_solution(s, text);
    comment("c solveSteps = " + std::to_string(tries) + " tries + " + std::to_string(s.step) + " steps (each try has " +
            with_commas(options.steps) + " steps).");
    std::ostringstream time_line;
    time_line << "c solveTime = " << seconds;
    comment(time_line.str());
    // 10 is returned only here; the other outcomes give 0 even with exit_codes set.
    return options.exit_codes ? 10 : 0;
}

namespace {

// Peak resident memory of this program in KiB. The kernel's own count
// (getrusage) survives exec, so under a wrapper that forked a large process
// it would report the wrapper's memory; VmHWM starts with this program.
int64_t peak_memory_kib() {
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        // Stays -1 if no line matches, which leads to the getrusage fallback below.
        long long kib = -1;
        while (std::fgets(line, sizeof line, f) != nullptr)
            if (std::sscanf(line, "VmHWM: %lld kB", &kib) == 1) break;
        std::fclose(f);
        if (kib >= 0) return kib;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

void append_statistics(solver& s, std::string& text, double read_seconds, double total_seconds, int64_t tries) {
    append_statistics(text, read_seconds, total_seconds, tries, s.total_flips);
}

void append_statistics(std::string& text, double read_seconds, double total_seconds, int64_t tries, int64_t flips) {
    if (comments_off) return;
    // total_seconds includes the reading, so the flip rate covers the search alone.
    const double search_seconds = total_seconds - read_seconds;
    text += "c readTime = " + decimal(read_seconds) + "\n";
    text += "c searchTime = " + decimal(search_seconds) + "\n";
    text += "c tries = " + std::to_string(tries) + "\n";
    text += "c flips = " + std::to_string(flips) + "\n";
    // A search too short for the clock gives 0 instead of a division by zero.
    text += "c flipsPerSecond = " +
            std::to_string(search_seconds > 0 ? static_cast<int64_t>(static_cast<double>(flips) / search_seconds) : 0) +
            "\n";
    // Dividing KiB by 102.4 gives tenths of a MiB, which are rounded and scaled back: 1500 becomes
    // 14.6, then 15, then 1.5.
    text += "c peakMemoryMiB = " + decimal(std::round(static_cast<double>(peak_memory_kib()) / 102.4) / 10) + "\n";
}
