#include "tests/support.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <random>

#include "instance/formula.hpp"
#include "instance/reader.hpp"
#include "instance/source.hpp"
#include "search/accelerators.hpp"
#include "search/binding.hpp"
#include "search/check.hpp"
#include "search/long_clause/probabilistic_weighting.hpp"
#include "search/loop.hpp"
#include "search/neighbor_rows.hpp"
#include "search/random_source.hpp"
#include "search/solver.hpp"
#include "search/state.hpp"

namespace test_support {

read_status load(solver& s, const std::string& text, std::string* message) {
    formula& f = *s.f;
    free_memory(f);
    free_neighbor_rows(s);
    // Until the strategies are bound again, no accelerator of the previous
    // formula may be used on this one.
    s.accelerators_chosen = {};
    s.accelerators_on = {};
    input_source src;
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

std::string cnfcheck(const std::string& formula_path, const std::string& report) {
    const scratch_file out(report, ".out");
    const std::string command = std::string("'") + BRENNIK_CNFCHECK + "' '" + formula_path + "' '" + out.path + "'";
    FILE* p = popen(command.c_str(), "r");
    std::string verdict;
    char buf[256];
    while (p != nullptr && fgets(buf, sizeof buf, p) != nullptr) verdict += buf;
    const int status = p != nullptr ? pclose(p) : -1;
    return status == 0 ? "" : verdict + " (status " + std::to_string(status) + ")";
}

run_result run_brennik(const std::vector<std::string>& args, int cpus) {
    std::string out_path = temp_file("", ".out"), err_path = temp_file("", ".err");
    run_result result;
    pid_t pid = fork();
    if (pid == 0) {
        cpu_set_t allowed, kept;
        if (cpus > 0 && sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
            CPU_ZERO(&kept);
            for (int cpu = 0, left = cpus; cpu < CPU_SETSIZE && left > 0; ++cpu)
                if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &kept), --left;
            sched_setaffinity(0, sizeof kept, &kept);
        }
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

void load_and_bind(solver& s, const std::string& text) {
    ASSERT_EQ(load(s, text), read_status::ok);
    set_functions(s);
}

void bind(solver& s) { set_functions(s); }

int32_t next_pick(solver& s) {
    while (s.unsat_stack_fill_pointer == 0) {
        init(s);
        s.step = 0;
    }
    return s.pick_var(s);
}

void flip_and_stamp(solver& s, int32_t v) {
    s.flip(s, v);
    s.time_stamp[v] = s.step++;
}

std::vector<step_snapshot> traced_search(solver& s, unsigned seed, int steps, const trace_options& options) {
    std::mt19937 rng(seed);
    std::vector<step_snapshot> trace;
    seed_random(s.random, seed);
    init(s);
    s.step = 0;
    for (int i = 0; i < steps; ++i) {
        int32_t v = next_pick(s);
        if (options.block_steps != nullptr) *options.block_steps += s.long_clause.blocks_on;
        if (i % 3 == 2) v = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(s.f->num_vars));
        if (options.forget_changes && i % 4 == 3)
            for (int32_t x = 1; x <= s.f->num_vars; ++x)
                if (!s.long_clause.already_in_goodvar_stack[x]) s.long_clause.conf_change[x] = false;
        flip_and_stamp(s, v);
        if (i % 50 == 0) {
            EXPECT_EQ(check_search_state(s, {.scores = options.scores, .candidates_positive = true}), "")
                << "step " << i;
        }
        trace.push_back({v,
                         {s.goodvar_stack, s.goodvar_stack + s.goodvar_stack_fill_pointer},
                         {s.unsat_stack, s.unsat_stack + s.unsat_stack_fill_pointer}});
    }
    return trace;
}

void init_with(solver& s, const std::vector<int>& values) {
    unsigned seed = 1;
    for (;; ++seed) {
        seed_random(s.random, seed);
        bool match = true;
        for (int v : values) match = match && next_random(s.random) % 2 == v;
        if (match) break;
    }
    seed_random(s.random, seed);
    init(s);
    for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(s.cur_soln[i + 1], values[i]);
}

void set_weight(solver& s, int32_t c, int32_t w) {
    const formula& f = *s.f;
    const int32_t delta = w - clause_weight_of(s, c);
    if (sat_count_of(s, c) == 0)
        for (int32_t k = 0; k < f.clause_lit_count[c]; ++k) score_of(s, f.clause_lit[c][k].var_index) += delta;
    else if (sat_count_of(s, c) == 1)
        score_of(s, sat_var_of(s, c)) -= delta;
    probabilistic_weights& heavy = s.long_clause.weights;
    if (clause_weight_of(s, c) < 2 && w >= 2) heavy.large_weight_clauses[heavy.large_weight_clauses_count++] = c;
    clause_weight_of(s, c) = w;
}

namespace {
bool three_sat(const solver& s) { return s.three_sat.var_records != nullptr; }
} // namespace

int32_t& score_of(solver& s, int32_t v) {
    return three_sat(s) ? s.three_sat.var_records[v].score : s.long_clause.score[v];
}
int32_t& unsat_app_count_of(solver& s, int32_t v) {
    return three_sat(s) ? s.three_sat.unsat_var_records[v].unsat_app_count : s.long_clause.unsat_app_count[v];
}
int32_t& unsatvar_position_of(solver& s, int32_t v) {
    return three_sat(s) ? s.three_sat.unsat_var_records[v].unsat_pos : s.long_clause.index_in_unsatvar_stack[v];
}
bool& conf_change_of(solver& s, int32_t v) {
    return three_sat(s) ? s.three_sat.var_records[v].conf_change : s.long_clause.conf_change[v];
}
bool& in_goodvar_of(solver& s, int32_t v) {
    return three_sat(s) ? s.three_sat.var_records[v].in_goodvar : s.long_clause.already_in_goodvar_stack[v];
}
int32_t& sat_count_of(solver& s, int32_t c) {
    return three_sat(s) ? s.three_sat.clause_records[c].sat_count : s.long_clause.sat_count_of(c);
}
int32_t& sat_var_of(solver& s, int32_t c) {
    return three_sat(s) ? s.three_sat.clause_records[c].sat_var : s.long_clause.sat_var_of(c);
}
int32_t& clause_weight_of(solver& s, int32_t c) {
    return three_sat(s) ? s.three_sat.clause_records[c].weight : s.long_clause.clause_weight_of(c);
}
int32_t& unsat_position_of(solver& s, int32_t c) {
    return three_sat(s) ? s.three_sat.clause_records[c].unsat_pos : s.long_clause.clause_unsat_pos(c);
}

} // namespace test_support
