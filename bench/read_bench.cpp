// Reading benchmark: a uniform random 3-SAT formula of 1,000,000 variables
// and 4,200,000 clauses (or the file given) is read and built, scanned alone,
// and initialised once; prints the times, the reader's rate and peak memory.
//
//   read_bench [--repeat R] [FORMULA.cnf]
//
// Targets: read and build under 2 s, the scan at least 150 MB/s, peak
// resident memory under 1 GB.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

#include "bench/formula.hpp"
#include "instance/file_source.hpp"
#include "instance/formula.hpp"
#include "instance/reader.hpp"
#include "instance/scanner.hpp"
#include "instance/source.hpp"
#include "search/loop.hpp"
#include "search/random_source.hpp"
#include "search/solver.hpp"
#include "search/state.hpp"

namespace {

double cpu_now() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

struct timing {
    double wall = 0, cpu = 0;
};

template <typename Work>
timing measure(Work work) {
    double w = seconds_now(), c = cpu_now();
    work();
    return {seconds_now() - w, cpu_now() - c};
}

double peak_rss_mb() {
    rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// The part of the reader that touches every byte: skip to the problem line,
// then every integer through the reader's own scanner. Returns the count.
int64_t scan_only(const std::string& path) {
    input_source src;
    if (!open_source(src, path.c_str())) return -1;
    scanner s;
    scanner_open(s, &src);
    std::string line;
    while (scanner_peek(s) >= 0 && scanner_peek(s) != 'p') scanner_skip_line(s);
    scanner_take_line(s, line);
    int64_t count = 0;
    int32_t value = 0;
    int64_t sum = 0;
    while (scanner_next_int(s, value) == int_scan::ok) ++count, sum += value;
    scanner_close(s);
    close_source(src);
    if (sum == 42) std::puts(""); // keeps the loop from being dropped
    return count;
}

// Plain reads of the file through the source, for the I/O ceiling.
void read_raw(const std::string& path) {
    input_source src;
    if (!open_source(src, path.c_str())) return;
    std::vector<char> buf(1 << 20);
    while (src.read(&src, buf.data(), static_cast<int64_t>(buf.size())) > 0) {
    }
    close_source(src);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

} // namespace

int main(int argc, char** argv) {
    int repeat = 3;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else
            path = argv[i];
    }
    if (path.empty()) {
        std::printf("generating uniform random 3-SAT, 1000000 variables, 4200000 clauses, seed 1 ...\n");
        std::fflush(stdout);
        path = generated_formula(3, 1000000, 4200000, 1);
    }
    double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::printf("file: %s (%.1f MB)\n", path.c_str(), mb);

    read_raw(path); // warm the page cache so every pass below reads memory
    double rss_before = peak_rss_mb();

    formula f;
    solver s(&f);
    std::vector<double> build_wall, build_cpu, scan_wall, raw_wall, init_wall;
    for (int r = 0; r < repeat; ++r) {
        timing t = measure([&] {
            if (!load_formula(f, path)) std::exit(1);
        });
        build_wall.push_back(t.wall);
        build_cpu.push_back(t.cpu);
        seed_random(s.random, 1);
        init_wall.push_back(measure([&] { init(s); }).wall);
    }
    double rss_after_build = peak_rss_mb();
    std::printf("formula: %d variables, %d clauses, class %d\n", f.num_vars, f.num_clauses, f.probtype);

    int64_t ints = 0;
    for (int r = 0; r < repeat; ++r) {
        scan_wall.push_back(measure([&] { ints = scan_only(path); }).wall);
        raw_wall.push_back(measure([&] { read_raw(path); }).wall);
    }

    std::printf("runs: %d (medians; best in brackets)\n", repeat);
    std::printf("read + build all lists (read_formula):   %.3f s wall [%.3f], %.3f s CPU   target < 2 s\n",
                median(build_wall), *std::min_element(build_wall.begin(), build_wall.end()), median(build_cpu));
    std::printf("reader scan alone (%lld integers): %.3f s, %.0f MB/s [%.0f]   target >= 150 MB/s\n",
                static_cast<long long>(ints), median(scan_wall), mb / median(scan_wall),
                mb / *std::min_element(scan_wall.begin(), scan_wall.end()));
    std::printf("raw read of the cached file:             %.3f s, %.0f MB/s\n", median(raw_wall),
                mb / median(raw_wall));
    std::printf("read + build throughput:                 %.0f MB/s\n", mb / median(build_wall));
    std::printf("init():                                  %.3f s [%.3f]\n", median(init_wall),
                *std::min_element(init_wall.begin(), init_wall.end()));
    std::printf("peak RSS: %.0f MB (%.0f MB before reading)   target < 1024 MB\n", rss_after_build, rss_before);
    return 0;
}
