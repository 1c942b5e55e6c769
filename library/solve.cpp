// A handle's solve: the formula built or kept, then the program's tries over
// it, or a race of seeds (library/race_solve.cpp).
#include <chrono>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "library/best_keeping.hpp"
#include "library/handle.hpp"
#include "search/binding.hpp"
#include "search/check.hpp"
#include "search/random_source.hpp"
#include "search/state.hpp"
#include "search/tries.hpp"

namespace {

constexpr int32_t poll_interval = 1000;

double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool poll_reading(void* context) { return static_cast<brennik_solver*>(context)->should_stop(); }

bool poll_search(solver& s) { return context_of(s).handle->should_stop(); }

} // namespace

int brennik_solver::fail(int code, std::string message) {
    error_ = std::move(message);
    return code;
}

int brennik_solver::refuse_during_solve() {
    return fail(BRENNIK_ERROR_USAGE, "not allowed while the solver is solving");
}

int brennik_solver::out_of_memory() noexcept {
    error_ = memory_message;
    return BRENNIK_ERROR_MEMORY;
}

int brennik_solver::exception_caught() noexcept {
    error_ = "an exception";
    return BRENNIK_ERROR_INTERNAL;
}

bool brennik_solver::should_stop() {
    if (interrupted_.load(std::memory_order_relaxed)) return true;
    if (terminate_ != nullptr && terminate_(terminate_state_) != 0) return true;
    if (time_limit_ <= 0) return false;
    // A race's calling thread waits while the seeds search: its own CPU
    // time would hardly move, so a race counts wall seconds.
    if (threads_ > 1)
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - solve_started_wall_).count() >=
               time_limit_;
    return thread_cpu_seconds() - solve_started_ >= time_limit_;
}

// Puts back what a solve changed in the search, whatever way it ends: its
// hooks and the formula built for it; and hands the tries' statistics to the
// handle once the tries have begun.
struct brennik_solver::solve_scope {
    brennik_solver& h;
    bool tried = false;
    ~solve_scope() {
        solver& search = h.search_;
        if (tried) {
            h.tries_made_ = search.tries_made;
            h.flips_ = search.total_flips;
        }
        best_keeper::end(search);
        search.search_poll = nullptr;
        search.poll_every = 0;
        search.initial_phases = nullptr;
        search.owner = nullptr;
        formula& built = h.built_.get();
        built.read_poll = nullptr;
        built.read_poll_context = nullptr;
        // The formula stays for the next solve, unless it holds assumptions.
        h.built_.end_solve();
        release_search_state(search);
        h.store_.clear_assumptions();
        h.phases_.clear();
    }
};

// The model of a search that satisfied the formula, checked clause by clause.
int brennik_solver::take_model(solver& search) {
    const int32_t failed = first_unsatisfied_clause(search);
    if (failed >= 0)
        return fail(BRENNIK_ERROR_INTERNAL,
                    "the assignment found leaves clause " + std::to_string(failed) + " unsatisfied");
    model_.assign(static_cast<size_t>(search.f->num_vars) + 1, 0);
    for (int32_t v = 1; v <= search.f->num_vars; ++v) model_[v] = static_cast<int8_t>(search.cur_soln[v]);
    return BRENNIK_SATISFIABLE;
}

int brennik_solver::solve_fresh() {
    lane_context context{this, {}};
    solve_scope scope{*this};
    solver& search = search_;
    interrupted_.store(false, std::memory_order_relaxed);

    // From zeroed state, as the program's run: some entries carry from a
    // try to the next.
    release_search_state(search);
    search.owner = &context;
    std::string message;
    // The limits and the interrupt hold while the formula is built, too.
    formula& built = built_.get();
    built.read_poll = poll_reading;
    built.read_poll_context = this;
    const read_status status = built_.prepare(store_, message);
    built.read_poll = nullptr;
    if (status == read_status::stopped) return BRENNIK_UNKNOWN;
    if (status != read_status::ok) return fail(read_code(status), message);
    const formula& f = built;
    if (f.first_empty_clause >= 0) return BRENNIK_UNSATISFIABLE;

    seed_random(search.random, static_cast<unsigned>(seed_));
    set_functions(search);

    std::vector<int8_t> phases;
    if (!phases_.empty()) {
        phases.assign(static_cast<size_t>(f.num_vars) + 1, -1);
        for (int32_t lit : phases_) {
            const int32_t var = lit < 0 ? -lit : lit;
            if (var <= f.num_vars) phases[var] = lit > 0 ? 1 : 0;
        }
    }
    if (threads_ > 1) return solve_in_race(search, phases);
    best_keeper& keeper = context.keeper;
    keeper.begin(search, best_);
    search.search_poll = poll_search;
    search.poll_every = poll_interval;

    // The program's tries; init() of the first takes the phases.
    if (!phases.empty()) search.initial_phases = phases.data();
    scope.tried = true;
    run_tries(search, static_cast<int32_t>(tries_ - 1), static_cast<int32_t>(steps_),
              try_hooks{nullptr, best_keeper::at_try_start});
    last_steps_ = search.step;
    if (keeper.best_unsat() != INT32_MAX) best_unsat_ = keeper.best_unsat();
    if (search.unsat_stack_fill_pointer != 0 || search.tries_made == 0) return BRENNIK_UNKNOWN;

    return take_model(search);
}

int brennik_solver::solve_now() {
    solve_started_ = thread_cpu_seconds();
    solve_started_wall_ = std::chrono::steady_clock::now();
    error_.clear();
    model_.clear();
    best_.clear();
    best_unsat_ = -1;
    tries_made_ = 0;
    last_steps_ = 0;
    flips_ = 0;
    cpu_seconds_ = 0;
    lane_cpu_seconds_ = 0;
    if (store_.broken() != BRENNIK_OK || store_.assumption_lost()) {
        const bool lost = store_.broken() == BRENNIK_OK;
        store_.clear_assumptions();
        phases_.clear();
        if (lost) return out_of_memory();
        return fail(store_.broken(), store_.broken_message());
    }
    int result;
    try {
        result = solve_fresh();
    } catch (const std::bad_alloc&) {
        result = out_of_memory();
    } catch (...) {
        // From the caller's terminate callback, say; the search throws nothing else.
        result = BRENNIK_ERROR_INTERNAL;
        error_ = "the solve ended by an exception";
    }
    if (result < 0) model_.clear();
    if (best_unsat_ < 0) best_.clear();
    cpu_seconds_ = thread_cpu_seconds() - solve_started_ + lane_cpu_seconds_;
    return result;
}

int brennik_solver::solve() {
    if (solving_) return refuse_during_solve();
    if (store_.clause_open()) return fail(BRENNIK_ERROR_USAGE, "the last clause added is not closed by 0");
    solving_thread_ = std::this_thread::get_id();
    solving_ = true;
    int result;
    try {
        result = solve_now();
    } catch (...) {
        // Only a message that could not be kept gets here.
        error_ = memory_message;
        result = BRENNIK_ERROR_MEMORY;
    }
    // The last touch of the solver: brennik_delete in another thread may
    // free it from here on.
    solving_ = false;
    return result;
}
