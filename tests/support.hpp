// Shared helpers of the test suite: a formula and solver per test,
// formulas from text, sources that trickle, runs of the real binary,
// temporary files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "instance/formula.hpp"
#include "instance/reader.hpp"
#include "instance/source.hpp"
#include "search/solver.hpp"

namespace test_support {

// A formula and the solver that searches it, fresh for each test, so that
// no test sees what another left behind.
class search_test : public ::testing::Test {
protected:
    formula f;
    solver s{&f}; // after f: released before it
};

// Reads text into s's formula (releasing the previous one) and sizes s to
// it. Returns the reader's status; message gets its error line.
read_status load(solver& s, const std::string& text, std::string* message = nullptr);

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

// The independent checker's verdict on a report of the formula at
// formula_path: "" when it accepts the report, else what it said and its
// status.
std::string cnfcheck(const std::string& formula_path, const std::string& report);

// Runs the brennik binary with args and no standard input; on the first
// cpus of the CPUs it may use only, when cpus is positive.
run_result run_brennik(const std::vector<std::string>& args, int cpus = 0);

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

// Loads text and binds the strategy for its class.
void load_and_bind(solver& s, const std::string& text);

// Binds the strategy for the class of s's formula, as each of the program's
// solvers is bound before its first try.
void bind(solver& s);

// init() from a chosen assignment (values[v - 1] for variable v): seeds the
// random source with the first seed whose draws have the wanted parities,
// since init takes each value from the parity of one draw.
void init_with(solver& s, const std::vector<int>& values);

// Steps of the real search one at a time: next_pick() first restarts the
// try (init, step 0) while the formula is satisfied, so that every step can
// flip; flip_and_stamp() then flips and stamps as the search loop does.
int32_t next_pick(solver& s);
void flip_and_stamp(solver& s, int32_t v);

// The real search from seed on s, loaded and bound, step by step: every
// third flip is of a random variable instead of the chosen one, so that the
// candidate set also grows by many at once, and every 50th step ends in the
// full state check. Each step gives the variable flipped and the candidate
// and unsatisfied sets after it.
struct step_snapshot {
    int32_t flipped;
    std::vector<int32_t> goodvars, unsat_clauses;
    bool operator==(const step_snapshot&) const = default;
};
struct trace_options {
    bool scores = true;          // check the scores too (exact only without repeated variables)
    bool forget_changes = false; // before every fourth flip, every variable outside the candidate set (long
                                 // clauses) forgets its change: a valid state in which the flip's neighbours
                                 // join many at once
    int* block_steps = nullptr;  // counts the steps chosen with the long-clause candidate blocks on
};
std::vector<step_snapshot> traced_search(solver& s, unsigned seed, int steps, const trace_options& options = {});

// Gives clause c weight w and moves the scores with it, as a run of raises
// and smoothings would have left them; a clause that becomes heavy is listed
// in large_weight_clauses.
void set_weight(solver& s, int32_t c, int32_t w);

// The running strategy's field of variable v or clause c, for the tests
// that look at both strategies the same way.
int32_t& score_of(solver& s, int32_t v);
int32_t& unsat_app_count_of(solver& s, int32_t v);
int32_t& unsatvar_position_of(solver& s, int32_t v);
bool& conf_change_of(solver& s, int32_t v);
bool& in_goodvar_of(solver& s, int32_t v);
int32_t& sat_count_of(solver& s, int32_t c);
int32_t& sat_var_of(solver& s, int32_t c);
int32_t& clause_weight_of(solver& s, int32_t c);
int32_t& unsat_position_of(solver& s, int32_t c);
inline int32_t score_of(const solver& s, int32_t v) { return score_of(const_cast<solver&>(s), v); }
inline int32_t unsat_app_count_of(const solver& s, int32_t v) { return unsat_app_count_of(const_cast<solver&>(s), v); }
inline int32_t unsatvar_position_of(const solver& s, int32_t v) {
    return unsatvar_position_of(const_cast<solver&>(s), v);
}
inline bool conf_change_of(const solver& s, int32_t v) { return conf_change_of(const_cast<solver&>(s), v); }
inline bool in_goodvar_of(const solver& s, int32_t v) { return in_goodvar_of(const_cast<solver&>(s), v); }
inline int32_t sat_count_of(const solver& s, int32_t c) { return sat_count_of(const_cast<solver&>(s), c); }
inline int32_t sat_var_of(const solver& s, int32_t c) { return sat_var_of(const_cast<solver&>(s), c); }
inline int32_t clause_weight_of(const solver& s, int32_t c) { return clause_weight_of(const_cast<solver&>(s), c); }
inline int32_t unsat_position_of(const solver& s, int32_t c) { return unsat_position_of(const_cast<solver&>(s), c); }

} // namespace test_support
