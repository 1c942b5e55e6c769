// Shared helpers of the test suite: the suite's formula and solver,
// formulas from text, sources that trickle, runs of the real binary,
// temporary files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "instance/formula.hpp"
#include "instance/reader.hpp"
#include "instance/source.hpp"
#include "search/solver.hpp"

namespace test_support {

// The suite's one formula, and its one solver, which searches it. Tests
// that look inside the search use these two; they live until the end.
formula& test_formula();
solver& test_solver();

// Reads text into the suite's formula (releasing the previous one) and
// sizes the suite's solver to it. Returns the reader's status; message gets
// its error line.
read_status load(const std::string& text, std::string* message = nullptr);

// A memory source that hands out at most chunk bytes per read, as a pipe
// may, so that any byte boundary can fall between two reads; once fail_at
// bytes are out, it fails with "device gone". data must outlive it.
struct trickle {
    std::string_view data;
    size_t chunk = 1;
    size_t fail_at = std::string_view::npos;
    size_t pos = 0;
};
// Makes src read from t, which must outlive src.
void open_trickle(input_source& src, trickle& t);

// The folder for temporary files: $TMPDIR, else /tmp.
std::string temp_dir();

// Writes text to a fresh temporary file and returns its path.
std::string temp_file(const std::string& text, const std::string& suffix = ".cnf");

// A temporary file of text that goes away with the object.
struct scratch_file {
    std::string path;
    explicit scratch_file(const std::string& text, const std::string& suffix = ".cnf")
        : path(temp_file(text, suffix)) {}
    scratch_file(const scratch_file&) = delete;
    scratch_file& operator=(const scratch_file&) = delete;
    ~scratch_file();
};

struct run_result {
    int status = -1;                // exit status, or 128 + signal
    std::string out;                // everything written to standard output
    std::string err;                // everything written to standard error
    std::vector<std::string> lines; // out split at line breaks
};

// Runs the brennik binary with args and no standard input.
run_result run_brennik(const std::vector<std::string>& args);

// In a forked child whose descriptors are set up: becomes the brennik
// binary with args (status 127 if it cannot).
[[noreturn]] void exec_brennik(const std::vector<std::string>& args);

// The shared benchmark folder (by default beside the project's checkout),
// and whether it is there: a clone elsewhere has none.
std::string bench_dir();
bool bench_available();

// Skips the running test, saying why, when the benchmark folder is absent.
#define SKIP_WITHOUT_BENCH()                                                                                           \
    do {                                                                                                               \
        if (!test_support::bench_available())                                                                          \
            GTEST_SKIP() << "no shared benchmark folder at " << test_support::bench_dir() << "; skipped";              \
    } while (0)

using clause_list = std::vector<std::vector<int>>;

// DIMACS text of the clauses over vars variables.
std::string dimacs(int vars, const clause_list& clauses);

// Uniform K-SAT without a repeated variable in any clause, so that both
// score identities are exact.
std::string uniform_formula(int k, int n, int m, uint32_t seed);

// The helpers below work on the suite's solver.

// Loads text and binds the strategy for its class.
void load_and_bind(const std::string& text);

// init() from a chosen assignment (values[v - 1] for variable v): seeds the
// random source with the first seed whose draws have the wanted parities,
// since init takes each value from the parity of one draw.
void init_with(const std::vector<int>& values);

// Steps of the real search one at a time: next_pick() first restarts the
// try (init, step 0) while the formula is satisfied, so that every step can
// flip; flip_and_stamp() then flips and stamps as the search loop does.
int32_t next_pick();
void flip_and_stamp(int32_t v);

// Gives clause c weight w and moves the scores with it, as a run of raises
// and smoothings would have left them; a clause that becomes heavy is listed
// in large_weight_clauses.
void set_weight(int32_t c, int32_t w);

} // namespace test_support
