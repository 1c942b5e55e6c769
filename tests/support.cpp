/*
 * Gives tests one formula and one solver that live until the end, plus the tools to drive them
 * from outside or inside. The outside tools write formulas as DIMACS text, put them in temporary
 * files and run the real binary on them in a child process. The inside tools share the one solver:
 * a formula is loaded and its strategy bound first, then the search is started, and only then can
 * single picks, flips and weight changes be made on its state.
 */
#include "tests/support.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <random>

#include "instance/formula.hpp"
#include "instance/reader.hpp"
#include "instance/source.hpp"
#include "search/accelerators.hpp"
#include "search/loop.hpp"
#include "search/neighbor_rows.hpp"
#include "search/random_source.hpp"
#include "search/solver.hpp"
#include "search/state.hpp"
#include "weighting/binding.hpp"
#include "weighting/probabilistic.hpp"

namespace test_support {

// Built on the first call, so a test file may bind a global reference to it or to the solver,
// whatever order the files are initialized in.
formula& test_formula() {
    static formula f;
    return f;
}

// Made after the formula, so released before it.
solver& test_solver() {
    static solver s(&test_formula());
    return s;
}

read_status load(const std::string& text, std::string* message) {
    formula& f = test_formula();
    solver& s = test_solver();
    free_memory(f);
    free_neighbor_rows(s);
    // Until the strategies are bound again, no accelerator of the previous
    // formula may be used on this one.
    s.accelerators_chosen = {};
    s.accelerators_on = {};
    input_source src;
    // The source reads from text's own memory, so it is closed before text can go away.
    open_memory_source(src, text.data(), static_cast<int64_t>(text.size()));
    std::string msg;
    read_status status = read_formula(f, src, "test.cnf", msg);
    close_source(src);
    // Tests look at the state of a loaded formula before any binding.
    if (status == read_status::ok) allocate_search_state(s);
    if (message != nullptr) *message = msg;
    return status;
}

namespace {
int64_t read_trickle(input_source* self, char* buf, int64_t n) {
    auto* t = static_cast<trickle*>(self->state);
    // Checked only when a read starts, so a read may run past fail_at: with chunk 4 and fail_at 6,
    // two reads give 8 bytes and the third fails. At the end of the data k is 0, which reads as
    // end of input.
    if (t->pos >= t->fail_at) {
        self->error = "device gone";
        return -1;
    }
    const size_t k = std::min({static_cast<size_t>(n), t->chunk, t->data.size() - t->pos});
    std::copy_n(t->data.data() + t->pos, k, buf);
    t->pos += k;
    return static_cast<int64_t>(k);
}
} // namespace

void open_trickle(input_source& src, trickle& t) {
    src.state = &t;
    src.read = read_trickle;
}

std::string temp_dir() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr ? dir : "/tmp";
}

std::string temp_file(const std::string& text, const std::string& suffix) {
    std::string pattern = temp_dir() + "/brennik-test-XXXXXX" + suffix;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemps replaces the six X's in place, so it needs a writable, terminated buffer and the
    // suffix length to find them.
    int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) return {};
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return name.data();
}

scratch_file::~scratch_file() { unlink(path.c_str()); }

namespace {
std::string slurp(int fd) {
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    return data;
}
} // namespace

void exec_brennik(const std::vector<std::string>& args) {
    std::vector<std::string> copy = args;
    std::string bin = BRENNIK_BIN;
    std::vector<char*> argv{bin.data()};
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    // Not exit(), which would run the parent's exit handlers and flush its copied output buffers a
    // second time in the child.
    _exit(127);
}

run_result run_brennik(const std::vector<std::string>& args) {
    // Files rather than pipes: the child can write any amount without blocking while the parent
    // waits for it to end.
    std::string out_path = temp_file("", ".out"), err_path = temp_file("", ".err");
    run_result result;
    pid_t pid = fork();
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_TRUNC);
        int err = open(err_path.c_str(), O_WRONLY | O_TRUNC);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        exec_brennik(args);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 11 gives 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    int fd = open(out_path.c_str(), O_RDONLY);
    result.out = slurp(fd);
    close(fd);
    fd = open(err_path.c_str(), O_RDONLY);
    result.err = slurp(fd);
    close(fd);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
    return result;
}

std::string bench_dir() { return BRENNIK_BENCH_DIR; }

bool bench_available() { return access((bench_dir() + "/SOURCES.md").c_str(), R_OK) == 0; }

std::string dimacs(int vars, const clause_list& clauses) {
    std::string text = "p cnf " + std::to_string(vars) + " " + std::to_string(clauses.size()) + "\n";
    for (const auto& c : clauses) {
        for (int lit : c) text += std::to_string(lit) + " ";
        text += "0\n";
    }
    return text;
}

std::string uniform_formula(int k, int n, int m, uint32_t seed) {
    std::mt19937 gen(seed);
    std::ostringstream out;
    out << "p cnf " << n << " " << m << "\n";
    std::vector<int> vars(n), swapped(k);
    for (int i = 0; i < n; ++i) vars[i] = i + 1;
    for (int c = 0; c < m; ++c) {
        for (int i = 0; i < k; ++i) {
            // Swaps place i with one of the places i to n - 1, so a variable already taken in this
            // clause cannot come again. Needs k <= n.
            swapped[i] = i + static_cast<int>(gen() % (n - i));
            std::swap(vars[i], vars[swapped[i]]);
            out << (gen() % 2 ? vars[i] : -vars[i]) << " ";
        }
        out << "0\n";
        // Back to 1..n in order, as each clause draws from it.
        for (int i = k - 1; i >= 0; --i) std::swap(vars[i], vars[swapped[i]]);
    }
    return out.str();
}

void load_and_bind(const std::string& text) {
    ASSERT_EQ(load(text), read_status::ok);
    set_functions(test_solver());
}

int32_t next_pick() {
    solver& s = test_solver();
    while (s.unsat_stack_fill_pointer == 0) {
        init(s);
        s.step = 0;
    }
    return s.pick_var(s);
}

void flip_and_stamp(int32_t v) {
    solver& s = test_solver();
    s.flip(s, v);
    // The stamp is the step number before it is raised, so the first flip after a restart is
    // stamped 0.
    s.time_stamp[v] = s.step++;
}

// Each value must be 0 or 1, or no seed ever matches. The seeds to try double with each value,
// about 1024 for ten, so keep the list short.
void init_with(const std::vector<int>& values) {
    solver& s = test_solver();
    unsigned seed = 1;
    for (;; ++seed) {
        seed_random(s.random, seed);
        bool match = true;
        for (int v : values) match = match && next_random(s.random) % 2 == v;
        if (match) break;
    }
    // The trial draws have moved the generator on; seeding again makes init see the same draws.
    seed_random(s.random, seed);
    init(s);
    for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(s.cur_soln[i + 1], values[i]);
}

void set_weight(int32_t c, int32_t w) {
    solver& s = test_solver();
    const formula& f = *s.f;
    // From weight 1 to 3, delta is 2: in an unsatisfied clause every literal adds 2 to its
    // variable's score, with one true literal that variable loses 2, and with more no score
    // changes.
    const int32_t delta = w - s.clause_weight[c];
    if (s.sat_count[c] == 0)
        for (int32_t k = 0; k < f.clause_lit_count[c]; ++k) s.score[f.clause_lit[c][k].var_index] += delta;
    else if (s.sat_count[c] == 1)
        s.score[s.sat_var[c]] -= delta;
    // Compares with the old weight, so it must come before the assignment below. Going from 1 to 3
    // lists the clause; going from 3 to 5 does not list it twice.
    if (s.clause_weight[c] < 2 && w >= 2) s.weights.large_weight_clauses[s.weights.large_weight_clauses_count++] = c;
    s.clause_weight[c] = w;
}

} // namespace test_support
