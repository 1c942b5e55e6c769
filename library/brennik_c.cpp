// The C interface over the solver. Each handle keeps its formula as numbers
// in DIMACS order and builds its formula in memory from them through the
// reader's own builder, so that the formula, the errors and the run are the
// program's on the same clauses in a file. The built formula is kept while
// the numbers stay as they are: a later solve builds nothing. Every handle
// has a formula and a search of its own, so that any number of them can be
// used at once, each from one thread at a time.
#include "brennik.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "instance/builder.hpp"
#include "instance/file_source.hpp"
#include "instance/formula.hpp"
#include "instance/read_poll.hpp"
#include "instance/reader.hpp"
#include "search/check.hpp"
#include "search/loop.hpp"
#include "search/race.hpp"
#include "search/random_source.hpp"
#include "search/solver.hpp"
#include "search/state.hpp"
#include "search/tries.hpp"
#include "weighting/binding.hpp"

#ifndef BRENNIK_VERSION
#define BRENNIK_VERSION "unknown"
#endif

struct brennik_solver {
    // Closed clauses, each ended by 0, then the literals of the open one.
    std::vector<int32_t> numbers;
    int64_t open_literals = 0;
    int64_t clauses = 0;
    int32_t vars = 0;     // largest variable, or a file's announced count if more
    uint64_t version = 0; // grows with every change of the formula
    std::vector<int32_t> assumptions;
    bool assumption_lost = false; // an assumption that could not be kept: the next solve fails
    std::vector<int32_t> phases;
    int broken = BRENNIK_OK; // a literal that could not be kept
    std::string broken_message;
    std::string warning; // the reader's on the last file read
    int open_errno = 0;  // why the last file could not be opened; 0 when it was

    int32_t seed = 1;
    int32_t threads = 1; // seeds raced, from seed on
    int64_t tries = 10000001;
    int64_t steps = 2000000000;
    double time_limit = 0;
    int (*terminate)(void*) = nullptr;
    void* terminate_state = nullptr;
    std::atomic<bool> interrupted{false};
    std::atomic<bool> solving{false};
    std::thread::id solving_thread; // valid while solving

    // The last solve.
    std::vector<int8_t> model; // values of 1 .. n at 1 .. n; empty without a model
    std::vector<int32_t> best; // as cur_soln: 0 unused, then 0 or 1
    int64_t best_unsat = -1;
    int64_t tries_made = 0;
    int64_t last_steps = 0;
    int64_t flips = 0;
    double cpu_seconds = 0;

    std::string error;

    // The formula built from numbers (valid while built_version is version
    // and it holds no assumption), and the search over it.
    formula built;
    uint64_t built_version = 0;
    bool built_valid = false;
    solver search{&built};
    double solve_started = 0; // the calling thread's CPU seconds
    std::chrono::steady_clock::time_point solve_started_wall;
    double lane_cpu_seconds = 0; // of a race's lanes
};

namespace {

// The handles made and not yet deleted: what brennik_delete and
// brennik_interrupt accept. It holds addresses only, no state of a solve.
std::mutex handles_lock;
std::unordered_set<const brennik_solver*>& live_handles() {
    static auto* handles = new std::unordered_set<const brennik_solver*>; // never destroyed: used until exit
    return *handles;
}
bool is_live(const brennik_solver* s) {
    std::lock_guard<std::mutex> hold(handles_lock);
    return live_handles().count(s) != 0;
}
// Why the last brennik_new failed; static text, so that no state is needed.
std::atomic<const char*> creation_error{""};

constexpr const char* memory_message = "out of memory";
constexpr int32_t poll_interval = 1000;
constexpr int32_t max_race_threads = 4096;

int fail(brennik_solver* s, int code, std::string message) {
    s->error = std::move(message);
    return code;
}

// Runs a call's body so that nothing is thrown into the caller: a failed
// allocation is the out-of-memory error ("out of memory" fits the string
// without an allocation).
template <typename Body>
int guarded(brennik_solver* s, Body body) noexcept {
    if (s == nullptr) return BRENNIK_ERROR_USAGE;
    try {
        return body();
    } catch (const std::bad_alloc&) {
        s->error = memory_message;
        return BRENNIK_ERROR_MEMORY;
    } catch (...) {
        s->error = "an exception";
        return BRENNIK_ERROR_INTERNAL;
    }
}

int refuse_during_solve(brennik_solver* s) {
    return fail(s, BRENNIK_ERROR_USAGE, "not allowed while the solver is solving");
}

double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int32_t formula_vars(const brennik_solver* s) {
    int32_t vars = s->vars;
    for (int32_t a : s->assumptions) vars = std::max(vars, a < 0 ? -a : a);
    return vars;
}

// The reader's status as a return code.
int read_code(read_status status) {
    switch (status) {
    case read_status::ok: return BRENNIK_OK;
    case read_status::over_capacity: return BRENNIK_ERROR_CAPACITY;
    case read_status::malformed: return BRENNIK_ERROR_INPUT;
    case read_status::out_of_memory: return BRENNIK_ERROR_MEMORY;
    case read_status::stopped: return BRENNIK_UNKNOWN;
    }
    return BRENNIK_ERROR_INTERNAL;
}

// What the search and the reading look at while a solve runs.
bool solve_should_stop(brennik_solver* s) {
    if (s->interrupted.load(std::memory_order_relaxed)) return true;
    if (s->terminate != nullptr && s->terminate(s->terminate_state) != 0) return true;
    if (s->time_limit <= 0) return false;
    // A race's calling thread waits while the seeds search: its own CPU
    // time would hardly move, so a race counts wall seconds.
    if (s->threads > 1)
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - s->solve_started_wall).count() >=
               s->time_limit;
    return thread_cpu_seconds() - s->solve_started >= s->time_limit;
}
bool poll_reading(void* context) { return solve_should_stop(static_cast<brennik_solver*>(context)); }

void drop_store(brennik_solver* s) {
    free_memory(s->built);
    s->built_valid = false;
}

// The formula built from the handle's clauses and then one unit clause per
// assumption, as the reader builds it from the same clauses in a file
// (clause c on line c + 2, behind the problem line), with its errors.
read_status build_clauses(brennik_solver* s, std::string& message) {
    const int32_t vars = formula_vars(s);
    const int64_t clauses = s->clauses + static_cast<int64_t>(s->assumptions.size());
    if (!within_capacity(vars, clauses)) {
        message = capacity_message;
        return read_status::over_capacity;
    }
    formula_builder builder;
    begin_formula(builder, s->built, vars, static_cast<int32_t>(clauses));
    const int32_t* at = s->numbers.data();
    for (int32_t c = 0; c < static_cast<int32_t>(s->clauses); ++c) {
        poll_reading_at(s->built, c);
        const int32_t* end = at;
        while (*end != 0) ++end;
        if (end - at > MAX_VARS) {
            free_memory(s->built);
            message = "error: formula:" + std::to_string(int64_t{c} + 2) + ": clause " + std::to_string(c) +
                      " has more than " + std::to_string(MAX_VARS) + " literals";
            return read_status::malformed;
        }
        store_clause(builder, at, static_cast<int32_t>(end - at), int64_t{c} + 2);
        at = end + 1;
    }
    for (size_t i = 0; i < s->assumptions.size(); ++i)
        store_clause(builder, &s->assumptions[i], 1, s->clauses + static_cast<int64_t>(i) + 2);
    finish_formula(builder);
    return read_status::ok;
}

// The formula for the next solve: the kept one while the formula is
// unchanged and nothing is assumed, else built anew. Assumptions' units
// make a formula for one solve only.
read_status prepare_store(brennik_solver* s, std::string& message) {
    if (s->built_valid && s->built_version == s->version && s->assumptions.empty()) return read_status::ok;
    drop_store(s);
    read_status status;
    try {
        status = build_clauses(s, message);
    } catch (const std::bad_alloc&) {
        free_memory(s->built);
        message = "error: formula: out of memory";
        status = read_status::out_of_memory;
    } catch (const read_stopped&) {
        free_memory(s->built);
        message.clear();
        status = read_status::stopped;
    }
    if (status == read_status::ok && s->assumptions.empty()) {
        s->built_valid = true;
        s->built_version = s->version;
    }
    return status;
}

// The best assignment over the tries. A copy of the whole assignment at
// each improvement would cost more than the search itself while the first
// try descends on a large formula, so the step lists the variables flipped
// since the best assignment last equalled the current one, and an
// improvement copies just those. A try starts from a fresh assignment: its
// first improvement copies the whole, once a try, as init does.
struct best_keeper {
    void (*bound_flip)(solver&, int32_t) = nullptr;
    int32_t* best = nullptr; // num_vars + 1 entries, as cur_soln
    int32_t best_unsat = INT32_MAX;
    std::vector<int32_t> changed; // the listed variables
    int32_t changed_count = 0;
    std::vector<uint8_t> listed;
    bool in_step = false; // best equals cur_soln but for the listed variables
};

// The search's owner while a solve runs: what its hooks need.
struct solve_context {
    brennik_solver* handle;
    best_keeper keeper;
};
solve_context& context_of(solver& s) { return *static_cast<solve_context*>(s.owner); }

bool poll_search(solver& s) { return solve_should_stop(context_of(s).handle); }

// Lays out keeper for a solve of s that keeps its best assignment in best.
void begin_keeping(solver& s, best_keeper& keeper, std::vector<int32_t>& best) {
    const size_t entries = static_cast<size_t>(s.f->num_vars) + 1;
    best.assign(entries, 0);
    keeper.best = best.data();
    keeper.changed.assign(entries, 0);
    keeper.listed.assign(entries, 0);
}

void take_whole_assignment(solver& s, best_keeper& keeper) {
    std::copy(s.cur_soln, s.cur_soln + s.f->num_vars + 1, keeper.best);
    for (int32_t i = 0; i < keeper.changed_count; ++i) keeper.listed[keeper.changed[i]] = 0;
    keeper.changed_count = 0;
    keeper.in_step = true;
}

void take_improvement(solver& s, best_keeper& keeper) {
    keeper.best_unsat = s.unsat_stack_fill_pointer;
    if (!keeper.in_step) return take_whole_assignment(s, keeper);
    for (int32_t i = 0; i < keeper.changed_count; ++i) {
        const int32_t x = keeper.changed[i];
        keeper.best[x] = s.cur_soln[x];
        keeper.listed[x] = 0;
    }
    keeper.changed_count = 0;
}

// In the flip slot while a solve runs: the bound flip, then the bookkeeping.
void flip_keeping_best(solver& s, int32_t v) {
    best_keeper& keeper = context_of(s).keeper;
    keeper.bound_flip(s, v);
    if (keeper.listed[v] == 0) {
        keeper.listed[v] = 1;
        keeper.changed[keeper.changed_count++] = v;
    }
    if (s.unsat_stack_fill_pointer < keeper.best_unsat) [[unlikely]]
        take_improvement(s, keeper);
}

// After init(), before the try's first step.
void keep_best_at_try_start(solver& s, int32_t) {
    best_keeper& keeper = context_of(s).keeper;
    if (s.unsat_stack_fill_pointer < keeper.best_unsat) {
        keeper.best_unsat = s.unsat_stack_fill_pointer;
        take_whole_assignment(s, keeper);
    } else {
        keeper.in_step = false;
    }
}

// Puts back what a solve changed in the search, whatever way it ends: its
// hooks and the formula built for it; and hands the tries' statistics to the
// handle once the tries have begun.
struct solve_scope {
    brennik_solver* s;
    solve_context& context;
    bool tried = false;
    ~solve_scope() {
        solver& search = s->search;
        if (tried) {
            s->tries_made = search.tries_made;
            s->flips = search.total_flips;
        }
        if (context.keeper.bound_flip != nullptr) search.flip = context.keeper.bound_flip;
        search.search_poll = nullptr;
        search.poll_every = 0;
        search.initial_phases = nullptr;
        search.owner = nullptr;
        s->built.read_poll = nullptr;
        s->built.read_poll_context = nullptr;
        // The formula stays for the next solve, unless it holds assumptions.
        if (!s->built_valid) free_memory(s->built);
        release_search_state(search);
        s->assumptions.clear();
        s->phases.clear();
    }
};

// The model of a search that satisfied the formula, checked clause by clause.
int take_model(brennik_solver* s, solver& search) {
    const int32_t failed = first_unsatisfied_clause(search);
    if (failed >= 0)
        return fail(s, BRENNIK_ERROR_INTERNAL,
                    "the assignment found leaves clause " + std::to_string(failed) + " unsatisfied");
    s->model.assign(static_cast<size_t>(search.f->num_vars) + 1, 0);
    for (int32_t v = 1; v <= search.f->num_vars; ++v) s->model[v] = static_cast<int8_t>(search.cur_soln[v]);
    return BRENNIK_SATISFIABLE;
}

// The calling thread's look at the handle while the seeds race.
void watch_handle(race_track& race, void* context) {
    if (solve_should_stop(static_cast<brennik_solver*>(context))) stop_race(race);
}

// The seeds seed .. seed + threads - 1 raced, the first of them in the
// handle's own search (bound and seeded already); the winner's model and
// statistics, the best assignment of the lane that came closest.
int solve_in_race(brennik_solver* s, solver& first, const std::vector<int8_t>& phases) {
    const int32_t n = s->threads;
    if (int64_t{s->seed} + n - 1 > INT32_MAX)
        return fail(s, BRENNIK_ERROR_USAGE,
                    "seeds " + std::to_string(s->seed) + " to " + std::to_string(int64_t{s->seed} + n - 1) +
                        " leave the 32-bit signed range");
    if (!seeds_fit_in_memory(s->built, n)) throw std::bad_alloc();
    std::vector<std::unique_ptr<solver>> others;
    std::vector<std::unique_ptr<solve_context>> contexts;
    std::vector<std::vector<int32_t>> bests(static_cast<size_t>(n));
    std::vector<race_lane> lanes(static_cast<size_t>(n));
    // The handle's own search gets back its flip whatever happens next.
    struct restore_first {
        solver& first;
        std::vector<std::unique_ptr<solve_context>>& contexts;
        ~restore_first() {
            if (!contexts.empty() && contexts.front()->keeper.bound_flip != nullptr)
                first.flip = contexts.front()->keeper.bound_flip;
            first.owner = nullptr;
        }
    } restore{first, contexts};
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) others.push_back(std::make_unique<solver>(&s->built));
        solver& lane = i == 0 ? first : *others.back();
        contexts.push_back(std::make_unique<solve_context>(solve_context{s, {}}));
        lane.owner = contexts.back().get();
        if (i > 0) {
            seed_random(lane.random, static_cast<unsigned>(int64_t{s->seed} + i));
            share_records(first, lane);
            set_functions(lane);
        }
        best_keeper& keeper = contexts.back()->keeper;
        begin_keeping(lane, keeper, bests[static_cast<size_t>(i)]);
        keeper.bound_flip = lane.flip;
        lane.flip = flip_keeping_best;
        lane.search_poll = nullptr; // the calling thread looks for them
        if (!phases.empty()) lane.initial_phases = phases.data();
        lanes[static_cast<size_t>(i)].s = &lane;
    }
    race_track race;
    race.lanes = lanes.data();
    race.count = n;
    int32_t winner = -1;
    if (!run_race(race, static_cast<int32_t>(s->tries - 1), static_cast<int32_t>(s->steps),
                  try_hooks{nullptr, keep_best_at_try_start}, watch_handle, s, 0.005, winner))
        throw std::bad_alloc();
    for (const race_lane& lane : lanes)
        if (lane.out_of_memory) throw std::bad_alloc();

    int32_t closest = -1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t unsat = contexts[static_cast<size_t>(i)]->keeper.best_unsat;
        if (unsat != INT32_MAX && (closest < 0 || unsat < contexts[static_cast<size_t>(closest)]->keeper.best_unsat))
            closest = i;
    }
    if (winner >= 0) closest = winner;
    if (closest >= 0) {
        s->best.swap(bests[static_cast<size_t>(closest)]);
        s->best_unsat = contexts[static_cast<size_t>(closest)]->keeper.best_unsat;
    }
    const solver& shown = *lanes[static_cast<size_t>(winner >= 0 ? winner : 0)].s;
    s->tries_made = shown.tries_made;
    s->flips = shown.total_flips;
    s->last_steps = shown.step;
    for (const race_lane& lane : lanes) s->lane_cpu_seconds += lane.cpu_seconds;
    if (winner < 0) return BRENNIK_UNKNOWN;
    return take_model(s, *lanes[static_cast<size_t>(winner)].s);
}

int solve(brennik_solver* s) {
    solve_context context{s, {}};
    solve_scope scope{s, context};
    solver& search = s->search;
    s->interrupted.store(false, std::memory_order_relaxed);

    // From zeroed state, as the program's run: some entries carry from a
    // try to the next.
    release_search_state(search);
    search.owner = &context;
    std::string message;
    // The limits and the interrupt hold while the formula is built, too.
    s->built.read_poll = poll_reading;
    s->built.read_poll_context = s;
    const read_status status = prepare_store(s, message);
    s->built.read_poll = nullptr;
    if (status == read_status::stopped) return BRENNIK_UNKNOWN;
    if (status != read_status::ok) return fail(s, read_code(status), message);
    const formula& f = s->built;
    if (f.first_empty_clause >= 0) return BRENNIK_UNSATISFIABLE;

    seed_random(search.random, static_cast<unsigned>(s->seed));
    set_functions(search);

    std::vector<int8_t> phases;
    if (!s->phases.empty()) {
        phases.assign(static_cast<size_t>(f.num_vars) + 1, -1);
        for (int32_t lit : s->phases) {
            const int32_t var = lit < 0 ? -lit : lit;
            if (var <= f.num_vars) phases[var] = lit > 0 ? 1 : 0;
        }
    }
    if (s->threads > 1) return solve_in_race(s, search, phases);
    best_keeper& keeper = context.keeper;
    begin_keeping(search, keeper, s->best);
    keeper.bound_flip = search.flip;
    search.flip = flip_keeping_best;
    search.search_poll = poll_search;
    search.poll_every = poll_interval;

    // The program's tries; init() of the first takes the phases.
    if (!phases.empty()) search.initial_phases = phases.data();
    scope.tried = true;
    run_tries(search, static_cast<int32_t>(s->tries - 1), static_cast<int32_t>(s->steps),
              try_hooks{nullptr, keep_best_at_try_start});
    s->last_steps = search.step;
    if (keeper.best_unsat != INT32_MAX) s->best_unsat = keeper.best_unsat;
    if (search.unsat_stack_fill_pointer != 0 || search.tries_made == 0) return BRENNIK_UNKNOWN;

    return take_model(s, search);
}

int32_t signed_value(const std::vector<int8_t>& values, int32_t var) {
    if (var <= 0 || static_cast<size_t>(var) >= values.size()) return 0;
    return values[var] != 0 ? var : -var;
}

int32_t signed_value(const std::vector<int32_t>& values, int32_t var) {
    if (var <= 0 || static_cast<size_t>(var) >= values.size()) return 0;
    return values[var] != 0 ? var : -var;
}

template <typename Values>
int32_t copy_values(const Values& values, int32_t* literals, int32_t capacity) {
    if (values.empty()) return 0;
    const int32_t n = static_cast<int32_t>(values.size() - 1);
    if (literals != nullptr)
        for (int32_t v = 1; v <= std::min(n, capacity); ++v) literals[v - 1] = signed_value(values, v);
    return n;
}

int add_number(brennik_solver* s, int32_t lit) {
    if (lit == INT32_MIN) {
        s->broken = BRENNIK_ERROR_USAGE;
        s->broken_message = "literal -2147483648 has no variable in the 32-bit range";
        return fail(s, s->broken, s->broken_message);
    }
    ++s->version;
    s->numbers.push_back(lit);
    if (lit == 0) {
        ++s->clauses;
        s->open_literals = 0;
    } else {
        ++s->open_literals;
        s->vars = std::max(s->vars, lit < 0 ? -lit : lit);
    }
    return BRENNIK_OK;
}

int out_of_memory(brennik_solver* s) { return fail(s, BRENNIK_ERROR_MEMORY, memory_message); }

int break_on_memory(brennik_solver* s) {
    // The formula lacks a literal now. The message fits the string without
    // an allocation.
    s->broken = BRENNIK_ERROR_MEMORY;
    s->broken_message = memory_message;
    s->error = memory_message;
    return BRENNIK_ERROR_MEMORY;
}

// The file's clauses after the handle's, read into its formula. Read into
// a handle without clauses, that formula is the handle's and stays.
int read_file(brennik_solver* s, const char* path) {
    drop_store(s);
    input_source src;
    if (!open_source(src, path)) {
        s->open_errno = errno != 0 ? errno : ENOENT;
        return fail(s, BRENNIK_ERROR_INPUT, std::string("Invalid filename: ") + path);
    }
    std::string message, warning;
    formula& f = s->built;
    const read_status status = read_formula(f, src, path, message, read_options{}, &warning);
    close_source(src);
    if (status != read_status::ok) return fail(s, read_code(status), message);
    int64_t total = 0;
    for (int32_t c = 0; c < f.num_clauses; ++c) total += f.clause_lit_count[c] + 1;
    s->numbers.reserve(s->numbers.size() + static_cast<size_t>(total));
    for (int32_t c = 0; c < f.num_clauses; ++c) {
        for (int32_t k = 0; k < f.clause_lit_count[c]; ++k) {
            const lit_entry& l = f.clause_lit[c][k];
            s->numbers.push_back(l.polarity != 0 ? l.var_index : -l.var_index);
        }
        s->numbers.push_back(0);
    }
    const bool whole = s->clauses == 0 && s->vars <= f.num_vars;
    s->clauses += f.num_clauses;
    s->vars = std::max(s->vars, f.num_vars);
    ++s->version;
    s->warning.swap(warning);
    if (whole) {
        s->built_valid = true;
        s->built_version = s->version;
    } else {
        free_memory(f);
    }
    return BRENNIK_OK;
}

} // namespace

extern "C" {

const char* brennik_version(void) { return "brennik " BRENNIK_VERSION; }

brennik_solver* brennik_new(void) {
    brennik_solver* s = nullptr;
    try {
        s = new brennik_solver;
        std::lock_guard<std::mutex> hold(handles_lock);
        live_handles().insert(s);
    } catch (const std::bad_alloc&) {
        delete s;
        creation_error.store(memory_message);
        return nullptr;
    }
    creation_error.store("");
    return s;
}

void brennik_delete(brennik_solver* solver) {
    // Anything but the live solver (NULL, one deleted before) is no solver.
    if (solver == nullptr || !is_live(solver)) return;
    // From the solve's own thread (its terminate callback), waiting would
    // never end: the solver stays.
    if (solver->solving.load() && solver->solving_thread == std::this_thread::get_id()) return;
    // A solve in another thread ends first: the search must not lose its
    // solver under it.
    while (solver->solving.load()) {
        brennik_interrupt(solver);
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    {
        std::lock_guard<std::mutex> hold(handles_lock);
        live_handles().erase(solver);
    }
    delete solver;
}

const char* brennik_error_message(const brennik_solver* solver) {
    return solver == nullptr ? creation_error.load() : solver->error.c_str();
}

int brennik_open_errno(const brennik_solver* solver) { return solver == nullptr ? 0 : solver->open_errno; }

const char* brennik_warning_message(const brennik_solver* solver) {
    return solver == nullptr ? "" : solver->warning.c_str();
}

int brennik_add(brennik_solver* s, int32_t literal) {
    return guarded(s, [&] {
        if (s->solving) return refuse_during_solve(s);
        try {
            return add_number(s, literal);
        } catch (const std::bad_alloc&) {
            return break_on_memory(s);
        }
    });
}

int brennik_add_clauses(brennik_solver* s, const int32_t* literals, size_t count) {
    return guarded(s, [&] {
        if (s->solving) return refuse_during_solve(s);
        if (literals == nullptr && count > 0) return fail(s, BRENNIK_ERROR_USAGE, "no literals (NULL) to add");
        // Wherever memory runs out, the clauses are not all there: the
        // formula is broken, as after a failed brennik_add.
        try {
            s->numbers.reserve(s->numbers.size() + count);
            for (size_t i = 0; i < count; ++i)
                if (const int code = add_number(s, literals[i]); code != BRENNIK_OK) return code;
            return BRENNIK_OK;
        } catch (const std::bad_alloc&) {
            return break_on_memory(s);
        } catch (const std::length_error&) {
            return break_on_memory(s);
        }
    });
}

int brennik_read_file(brennik_solver* s, const char* path) {
    return guarded(s, [&] {
        if (s->solving) return refuse_during_solve(s);
        if (path == nullptr) return fail(s, BRENNIK_ERROR_USAGE, "no path (NULL) to read");
        if (s->open_literals > 0) return fail(s, BRENNIK_ERROR_USAGE, "the last clause added is not closed by 0");
        s->warning.clear();
        s->open_errno = 0;
        errno = 0;
        const size_t before = s->numbers.size();
        try {
            return read_file(s, path);
        } catch (...) {
            drop_store(s);
            s->numbers.resize(before);
            throw;
        }
    });
}

int brennik_assume(brennik_solver* s, int32_t literal) {
    return guarded(s, [&] {
        if (s->solving) return refuse_during_solve(s);
        if (literal == 0 || literal == INT32_MIN)
            return fail(s, BRENNIK_ERROR_USAGE, "an assumption is a literal: not 0 nor -2147483648");
        try {
            s->assumptions.push_back(literal);
        } catch (const std::bad_alloc&) {
            s->assumption_lost = true;
            throw;
        }
        return BRENNIK_OK;
    });
}

int brennik_set_seed(brennik_solver* s, int32_t seed) {
    return guarded(s, [&] {
        if (s->solving) return refuse_during_solve(s);
        s->seed = seed;
        return BRENNIK_OK;
    });
}

namespace {

// A count limit from lowest to INT32_MAX, as the command line takes it.
int set_count_limit(brennik_solver* s, int64_t value, int64_t lowest, const char* name,
                    int64_t brennik_solver::*limit) {
    return guarded(s, [&] {
        if (s->solving) return refuse_during_solve(s);
        if (value < lowest || value > INT32_MAX)
            return fail(s, BRENNIK_ERROR_USAGE,
                        std::string(name) + " " + std::to_string(value) + " outside " + std::to_string(lowest) +
                            " to 2147483647");
        s->*limit = value;
        return BRENNIK_OK;
    });
}

} // namespace

int brennik_set_threads(brennik_solver* s, int32_t threads) {
    return guarded(s, [&] {
        if (s->solving) return refuse_during_solve(s);
        if (threads < 1 || threads > max_race_threads)
            return fail(s, BRENNIK_ERROR_USAGE,
                        "threads " + std::to_string(threads) + " outside 1 to " + std::to_string(max_race_threads));
        s->threads = threads;
        return BRENNIK_OK;
    });
}

int brennik_set_tries(brennik_solver* s, int64_t tries) {
    return set_count_limit(s, tries, 1, "tries", &brennik_solver::tries);
}

int brennik_set_steps(brennik_solver* s, int64_t steps) {
    return set_count_limit(s, steps, 0, "steps", &brennik_solver::steps);
}

int brennik_set_time_limit(brennik_solver* s, double seconds) {
    return guarded(s, [&] {
        if (s->solving) return refuse_during_solve(s);
        if (!(seconds >= 0))
            return fail(s, BRENNIK_ERROR_USAGE, "a time limit is positive seconds, or 0 or infinity for none");
        // Past 1e15 seconds (30 million years) the limit never ends a solve.
        s->time_limit = seconds > 1e15 ? 0 : seconds;
        return BRENNIK_OK;
    });
}

void brennik_set_terminate(brennik_solver* s, void* state, int (*terminate)(void* state)) {
    if (s == nullptr || s->solving) return;
    s->terminate = terminate;
    s->terminate_state = state;
}

void brennik_interrupt(brennik_solver* s) {
    // A deleted handle is not touched. The lock keeps a brennik_delete in
    // another thread from freeing it between the look-up and the store.
    if (s == nullptr) return;
    std::lock_guard<std::mutex> hold(handles_lock);
    if (live_handles().count(s) != 0) s->interrupted.store(true, std::memory_order_relaxed);
}

int brennik_set_phase(brennik_solver* s, int32_t literal) {
    return guarded(s, [&] {
        if (s->solving) return refuse_during_solve(s);
        if (literal == 0 || literal == INT32_MIN)
            return fail(s, BRENNIK_ERROR_USAGE, "a phase is a literal: not 0 nor -2147483648");
        s->phases.push_back(literal);
        return BRENNIK_OK;
    });
}

int brennik_set_phases(brennik_solver* s, const int32_t* literals, size_t count) {
    if (s == nullptr) return BRENNIK_ERROR_USAGE;
    if (literals == nullptr && count > 0)
        return guarded(s, [&] { return fail(s, BRENNIK_ERROR_USAGE, "no literals (NULL) to take as phases"); });
    for (size_t i = 0; i < count; ++i)
        if (const int code = brennik_set_phase(s, literals[i]); code != BRENNIK_OK) return code;
    return BRENNIK_OK;
}

namespace {

int solve_now(brennik_solver* s) {
    s->solve_started = thread_cpu_seconds();
    s->solve_started_wall = std::chrono::steady_clock::now();
    s->error.clear();
    s->model.clear();
    s->best.clear();
    s->best_unsat = -1;
    s->tries_made = 0;
    s->last_steps = 0;
    s->flips = 0;
    s->cpu_seconds = 0;
    s->lane_cpu_seconds = 0;
    if (s->broken != BRENNIK_OK || s->assumption_lost) {
        const bool lost = s->broken == BRENNIK_OK;
        s->assumptions.clear();
        s->phases.clear();
        s->assumption_lost = false;
        if (lost) return out_of_memory(s);
        return fail(s, s->broken, s->broken_message);
    }
    int result;
    try {
        result = solve(s);
    } catch (const std::bad_alloc&) {
        result = out_of_memory(s);
    } catch (...) {
        // From the caller's terminate callback, say; the search throws nothing else.
        result = BRENNIK_ERROR_INTERNAL;
        s->error = "the solve ended by an exception";
    }
    if (result < 0) s->model.clear();
    if (s->best_unsat < 0) s->best.clear();
    s->cpu_seconds = thread_cpu_seconds() - s->solve_started + s->lane_cpu_seconds;
    return result;
}

} // namespace

int brennik_solve(brennik_solver* s) {
    return guarded(s, [&] {
        if (s->solving) return refuse_during_solve(s);
        if (s->open_literals > 0) return fail(s, BRENNIK_ERROR_USAGE, "the last clause added is not closed by 0");
        s->solving_thread = std::this_thread::get_id();
        s->solving = true;
        int result;
        try {
            result = solve_now(s);
        } catch (...) {
            // Only a message that could not be kept gets here.
            s->error = memory_message;
            result = BRENNIK_ERROR_MEMORY;
        }
        // The last touch of the solver: brennik_delete in another thread
        // may free it from here on.
        s->solving = false;
        return result;
    });
}

// Without a solver: USAGE for a count, 0 (no value) for a variable's value.
int32_t brennik_num_vars(const brennik_solver* s) { return s == nullptr ? BRENNIK_ERROR_USAGE : s->vars; }
int64_t brennik_num_clauses(const brennik_solver* s) { return s == nullptr ? BRENNIK_ERROR_USAGE : s->clauses; }

int32_t brennik_value(const brennik_solver* s, int32_t var) { return s == nullptr ? 0 : signed_value(s->model, var); }
int32_t brennik_model(const brennik_solver* s, int32_t* literals, int32_t capacity) {
    if (s == nullptr || (literals == nullptr && capacity > 0)) return BRENNIK_ERROR_USAGE;
    return copy_values(s->model, literals, capacity);
}

int64_t brennik_best_unsat(const brennik_solver* s) { return s == nullptr ? BRENNIK_ERROR_USAGE : s->best_unsat; }
int32_t brennik_best_value(const brennik_solver* s, int32_t var) {
    return s == nullptr ? 0 : signed_value(s->best, var);
}
int32_t brennik_best(const brennik_solver* s, int32_t* literals, int32_t capacity) {
    if (s == nullptr || (literals == nullptr && capacity > 0)) return BRENNIK_ERROR_USAGE;
    return copy_values(s->best, literals, capacity);
}

int64_t brennik_tries(const brennik_solver* s) { return s == nullptr ? BRENNIK_ERROR_USAGE : s->tries_made; }
int64_t brennik_steps(const brennik_solver* s) { return s == nullptr ? BRENNIK_ERROR_USAGE : s->last_steps; }
int64_t brennik_flips(const brennik_solver* s) { return s == nullptr ? BRENNIK_ERROR_USAGE : s->flips; }
double brennik_cpu_time(const brennik_solver* s) { return s == nullptr ? BRENNIK_ERROR_USAGE : s->cpu_seconds; }

} // extern "C"
