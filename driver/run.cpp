#include "driver/run.hpp"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/times.h>

#include "driver/options.hpp"
#include "driver/output.hpp"
#include "driver/report.hpp"
#include "driver/signals.hpp"
#include "driver/threads.hpp"
#include "driver/ticker.hpp"
#include "driver/usage.hpp"
#include "instance/file_source.hpp"
#include "instance/reader.hpp"
#include "search/binding.hpp"
#include "search/loop.hpp"
#include "search/random_source.hpp"
#include "search/state.hpp"
#include "search/tries.hpp"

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

namespace {

// What the limits and the progress lines need while the search runs.
struct run_watch {
    tms start{};
    // With threads the limit is wall-clock time, counted from here.
    bool wall = false;
    std::chrono::steady_clock::time_point wall_start;
    double time_limit = 0; // 0: none
    bool progress = false;
    double searching_since = 0;
    double next_progress = 1;
    bool time_up = false;
};

// CPU seconds of the process, or wall-clock seconds with threads.
double run_seconds(const run_watch& watch) {
    if (watch.wall) return std::chrono::duration<double>(std::chrono::steady_clock::now() - watch.wall_start).count();
    tms now;
    times(&now);
    return solve_seconds(watch.start, now);
}

// Asked while the formula is read: only the time limit, since progress
// lines speak of tries.
bool poll_reading_limit(void* context) {
    run_watch& watch = *static_cast<run_watch*>(context);
    if (run_seconds(watch) < watch.time_limit) return false;
    watch.time_up = true;
    return true;
}

// Called at the ticker's ticks and before each try.
bool poll_limits(solver& s) {
    run_watch& watch = *static_cast<run_watch*>(s.owner);
    const double now = run_seconds(watch);
    if (watch.time_limit > 0 && now >= watch.time_limit) {
        watch.time_up = true;
        return true;
    }
    // Not from inside init(), whose sets are half built.
    if (watch.progress && run_phase != phase_init && now >= watch.next_progress) {
        watch.next_progress = std::floor(now) + 1;
        const double searched = now - watch.searching_since;
        const int64_t flips = s.total_flips + (run_phase == phase_searching ? s.step : 0);
        // Tries counted from 1, as the statistics' "tries" counts them.
        emit_comment(
            "c progress: try " + std::to_string(int64_t{signal_try} + 1) + ", " + count_of(s.step, "step", "steps") +
            ", " +
            count_of(searched > 0 ? static_cast<int64_t>(static_cast<double>(flips) / searched) : 0, "flip", "flips") +
            " per second, " + std::to_string(s.unsat_stack_fill_pointer) + " unsatisfied, fewest " +
            std::to_string(s.fewest_unsat) + " in this try");
    }
    return false;
}

// The signal handler's view of the tries.
void try_begins(solver&, int32_t try_number) {
    signal_try = try_number;
    run_phase = phase_init;
}

void try_searches(solver&, int32_t) { run_phase = phase_searching; }

// What an allocation failure needs to say so without allocating: whether
// the banner is out, and the file the run is about.
bool banner_out = false;
const char* run_file = nullptr;

void emit_banner() {
    emit_comment("c this is Brennik");
    banner_out = true;
}

// Wherever memory runs out, the run ends alike: the banner, one line naming
// the file, status 255. Written a byte at a time: nothing here may allocate.
int out_of_memory() {
    hold_termination_signals();
    run_phase = phase_reporting;
    if (!banner_out) emit_banner();
    errno = 0;
    bool ok = std::fputs("error: ", stdout) != EOF;
    if (run_file != nullptr) {
        char form[4];
        for (const char* p = run_file; ok && *p != '\0'; ++p)
            ok = std::fwrite(form, 1, escape_char(*p, form), stdout) > 0;
        ok = ok && std::fputs(": ", stdout) != EOF;
    }
    ok = ok && std::fputs("out of memory\n", stdout) != EOF && std::fflush(stdout) == 0;
    if (!ok) write_failed();
    return 255;
}

// Once an error line is out the run is decided: a stopping signal that
// comes later waits, and the process ends with 255 before it lands.
int refuse(const std::string& line) {
    hold_termination_signals();
    run_phase = phase_reporting;
    emit(line);
    return 255;
}

// The line that refuses the seed, or the seeds of the threads that follow
// it; "" when they all fit, seed then holding the first.
std::string seed_refusal(const run_options& options, int32_t& seed) {
    if (!parse_seed(options.seed, seed))
        return "error: seed '" + printable(options.seed) + "' is not a decimal integer in the 32-bit signed range";
    if (options.threads > 0 && int64_t{seed} + options.threads - 1 > INT32_MAX)
        return "error: seeds " + std::to_string(seed) + " to " + std::to_string(int64_t{seed} + options.threads - 1) +
               " of " + std::to_string(options.threads) + " threads leave the 32-bit signed range";
    return "";
}

// The line on standard output is the program's own; the reason goes beside
// it, as the reader's warnings do.
int refuse_unopened(const std::string& name) {
    const int reason = errno;
    const int status = refuse("Invalid filename: " + name);
    std::fprintf(stderr, "brennik: %s: %s\n", name.c_str(), std::strerror(reason));
    return status;
}

// Reads the whole file and closes it. Only the time limit can stop the
// reading: progress lines speak of tries.
read_status read_under_limit(formula& f, run_watch& watch, input_source& src, const std::string& name,
                             const run_options& options, std::string& message, std::string& warning) {
    if (watch.time_limit > 0) {
        f.read_poll = poll_reading_limit;
        f.read_poll_context = &watch;
    }
    const read_status read = read_formula(f, src, name.c_str(), message, read_options{options.strict}, &warning);
    f.read_poll = nullptr;
    close_source(src);
    return read;
}

// As a search that the limit stopped before its first try.
int report_stopped_reading(solver& s, const tms& start, const run_options& options) {
    run_phase = phase_reporting;
    s.search_stopped = true;
    s.step = 0;
    tms end;
    times(&end);
    const double seconds = solve_seconds(start, end);
    std::string text;
    const int status = compose_report(s, 0, seconds, options, true, text);
    if (options.verbose) append_statistics(s, text, seconds, seconds, 0);
    emit_lines(text);
    return status;
}

// No assignment satisfies an empty clause, and the search would never end.
int report_empty_clause(const formula& f, const run_options& options) {
    run_phase = phase_reporting;
    emit_comment("c clause " + std::to_string(f.first_empty_clause) + " (line " +
                 std::to_string(f.first_empty_clause_line) + ") is empty");
    emit("s UNSATISFIABLE");
    return options.exit_codes ? 20 : 0;
}

// The tries of the plain run under its limits and progress lines, then its
// report.
int search_and_report(solver& s, run_watch& watch, const run_options& options, const tms& start, int32_t seed) {
    seed_random(s.random, static_cast<unsigned>(seed));
    set_functions(s);
    signal_solver = &s;
    watch.progress = options.verbose && !options.quiet;
    tms read_end;
    times(&read_end);
    const double read_seconds = solve_seconds(start, read_end);
    watch.searching_since = read_seconds;
    watch.next_progress = std::floor(read_seconds) + 1;
    const bool watched = watch.time_limit > 0 || watch.progress;
    solver* const ticked[] = {&s};
    if (watched) {
        s.search_poll = poll_limits;
        s.track_fewest = watch.progress;
        // Ticks fine enough to stop within a tenth of a second of the limit.
        start_ticker(0.02, ticked, 1);
    }
    const int32_t tries = run_tries(s, static_cast<int32_t>(options.tries - 1), static_cast<int32_t>(options.steps),
                                    try_hooks{try_begins, try_searches});
    if (watched) {
        stop_ticker();
        s.search_poll = nullptr;
    }
    run_phase = phase_reporting;
    tms end;
    times(&end);
    const double seconds = solve_seconds(start, end);
    // The whole report is composed before its first line goes out: memory
    // that runs out here leaves no half answer.
    std::string text;
    const int status = compose_report(s, tries, seconds, options, s.search_stopped && watch.time_up, text);
    if (options.verbose) append_statistics(s, text, read_seconds, seconds, s.tries_made);
    emit_lines(text);
    return status;
}

int solve_command_line(int argc, char** argv) {
    install_termination_handlers();
    run_options options;
    std::string error;
    switch (parse_command_line(argc, argv, options, error)) {
    case command_line::help:
        // Help and version answer a question about the program, not a run:
        // no banner, status 0.
        print_help();
        return 0;
    case command_line::version: print_version(); return 0;
    case command_line::error: std::fprintf(stderr, "%s\n", error.c_str()); return 255;
    case command_line::usage:
    case command_line::run: break;
    }
    formula the_formula;
    solver s(&the_formula);
    run_watch watch;
    s.owner = &watch;
    comments_off = options.quiet;
    signal_comments = options.quiet ? 0 : 1;
    run_file = options.file;
    emit_banner();
    tms start;
    times(&start);
    watch.wall_start = std::chrono::steady_clock::now();
    watch.wall = options.threads > 0;

    if (options.file == nullptr) return refuse(usage_line);
    const char* path = options.file;
    const std::string name = printable(path);
    int32_t seed = 0;
    const std::string refusal = seed_refusal(options, seed);
    if (!refusal.empty()) return refuse(refusal);

    // The reader prints nothing: the driver prints its lines, under the
    // same rule as its own errors.
    input_source src;
    if (!open_source(src, path)) return refuse_unopened(name);
    watch.start = start;
    watch.time_limit = options.time_limit;
    std::string message, warning;
    const read_status read = read_under_limit(the_formula, watch, src, name, options, message, warning);
    if (read == read_status::stopped) return report_stopped_reading(s, start, options);
    if (read != read_status::ok) return refuse(message);
    if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
    if (s.f->first_empty_clause >= 0) return report_empty_clause(*s.f, options);
    if (options.threads > 0) return run_threads(the_formula, options, seed, watch.wall_start);
    return search_and_report(s, watch, options, start, seed);
}

} // namespace

int run_solver(int argc, char** argv) {
    try {
        return solve_command_line(argc, argv);
    } catch (const std::bad_alloc&) {
        return out_of_memory();
    }
}
