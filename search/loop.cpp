#include "search/loop.hpp"

#include <algorithm>

#include "instance/arrays.hpp"
#include "instance/formula.hpp"
#include "instance/occurrences.hpp"
#include "search/accelerators.hpp"
#include "search/aspiration_tree.hpp"
#include "search/candidate_tree.hpp"
#include "search/flip.hpp"
#include "search/neighbor_rows.hpp"
#include "search/pick.hpp"
#include "search/state.hpp"

#ifdef BRENNIK_CHECK
#include <cstdio>
#include <cstdlib>
#include <string>

#include "instance/occurrences.hpp"
#include "search/check.hpp"
#endif

namespace {

// The long-clause rule's age window: twice (class 4-5) or twenty times
// (class 6 and up) the number of variables, at most these.
constexpr int32_t max_age_window_4_5 = 2000;
constexpr int32_t max_age_window_6_up = 2500;

// 8 MB of clause records: beyond what the caches of one core hold.
constexpr int32_t prefetch_min_clauses = 1 << 18;

} // namespace

void bind_search_strategy(solver& s) {
    allocate_search_state(s); // before the accelerators, which hold its sets
    if (uses_long_clause_strategy(s.f->probtype)) {
        s.flip = flip_large;
        s.pick_var = pick_var_large;
        if (s.f->probtype == class_uniform_4_5)
            s.delta_age = 2 * s.f->num_vars <= max_age_window_4_5 ? 2 * s.f->num_vars : max_age_window_4_5;
        else
            s.delta_age = 20 * s.f->num_vars <= max_age_window_6_up ? 20 * s.f->num_vars : max_age_window_6_up;
    } else {
        s.flip = flip_3SAT;
        s.pick_var = pick_var_3SAT;
        // The clause records hold uniform 3-SAT clauses' variables (init()
        // writes them), and nothing else reads the pool once the neighbour
        // lists are built.
        if (s.f->uniform_clause_len == 3) release_array(s.f->clause_var_pool);
    }
    choose_accelerators(s);
}

// Every accelerator leaves each choice, draw and position as it is; one that
// cannot get its memory is simply not used.
void choose_accelerators(solver& s) {
    s.accelerators_chosen = {};
    s.accelerators_on = {};
    free_neighbor_rows(s);

    // Rows: where a variable shares clauses with a good part of all others
    // (long clauses over few variables), the neighbour pass visits nearly
    // every variable anyway, and a row in variable order is cheaper than a
    // list. Both strategies' flips use them.
    s.accelerators_chosen.neighbor_rows = neighbor_rows_pay_off(s) && build_neighbor_rows(s);

    // Trees: only the 3-SAT rule walks its candidate and aspiration sets in
    // the order the trees keep, and only a formula with thousands of
    // variables makes those sets large enough to be worth a tree.
    if (!uses_long_clause_strategy(s.f->probtype)) {
        s.accelerators_chosen.candidate_tree = candidate_tree_pays_off(s) && prepare_candidate_tree(s);
        s.accelerators_chosen.aspiration_tree = aspiration_tree_pays_off(s) && prepare_aspiration_tree(s);
        // Below some megabytes of records the caches hold them, and the
        // requests would only cost instructions.
        s.accelerators_chosen.prefetch = s.f->num_clauses >= prefetch_min_clauses;
        // Only uniform 3-SAT formulas go without lists (instance/formula.hpp).
        s.accelerators_chosen.clause_neighbors = s.f->uniform_clause_len == 3 &&
                                                 (s.f->var_neighbor == nullptr || s.clause_neighbors_forced);
    }
    s.accelerators_on.neighbor_rows = s.accelerators_chosen.neighbor_rows;
    s.accelerators_on.prefetch = s.accelerators_chosen.prefetch;
    s.accelerators_on.clause_neighbors = s.accelerators_chosen.clause_neighbors;
}

#ifdef BRENNIK_CHECK
namespace {

// The checked build recomputes the search state from scratch every so many
// steps and stops at the first difference from what the flips kept.
void check_or_stop(solver& s) {
    // The score identities are exact only while no clause repeats a variable.
    state_check_options options;
    for (int32_t v = 1; v <= s.f->num_vars && options.scores; ++v) options.scores = s.f->var_has_repeat[v] == 0;
    const std::string mismatch = check_search_state(s, options);
    if (mismatch.empty()) return;
    std::fprintf(stderr, "brennik: search state check failed at step %d: %s\n", s.step, mismatch.c_str());
    std::abort();
}

} // namespace
#endif

namespace {

int32_t next_budget(solver& s, int32_t max_steps) {
    if (s.poll_every > 0 && max_steps - s.step > s.poll_every) return s.step + s.poll_every;
    return max_steps;
}

template <bool Track>
void run_try(solver& s, int32_t max_steps) {
    while (s.unsat_stack_fill_pointer != 0) {
        int32_t v = s.pick_var(s);
        s.flip(s, v);
        s.time_stamp[v] = s.step; // after the flip: the flip still sees the old stamp
        if constexpr (Track) s.fewest_unsat = std::min(s.fewest_unsat, s.unsat_stack_fill_pointer);
#ifdef BRENNIK_CHECK
        if (s.step % BRENNIK_CHECK_INTERVAL == 0) check_or_stop(s);
#endif
        if (++s.step >= s.step_budget.load(std::memory_order_relaxed)) [[unlikely]] {
            if (s.step >= max_steps) return;
            s.step_budget.store(next_budget(s, max_steps), std::memory_order_relaxed);
            if (s.stop_flag != nullptr) std::atomic_thread_fence(std::memory_order_seq_cst); // as in local_search
            // A step that satisfied the formula ends the try as solved.
            if (s.unsat_stack_fill_pointer != 0 && stop_asked(s, s.search_poll)) {
                s.search_stopped = true;
                return;
            }
        }
    }
}

} // namespace

void local_search(solver& s, int32_t max_steps) {
    s.step = 0;
    s.search_stopped = false;
    s.fewest_unsat = s.unsat_stack_fill_pointer;
    if (max_steps <= 0) return;
    s.step_budget.store(next_budget(s, max_steps), std::memory_order_relaxed);
    // Another thread may have lowered the budget just before that store
    // (stop_race): its flag is then seen here, and the try polls at once.
    if (s.stop_flag != nullptr) {
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (s.stop_flag->load(std::memory_order_relaxed)) s.step_budget.store(0, std::memory_order_relaxed);
    }
    if (s.track_fewest)
        run_try<true>(s, max_steps);
    else
        run_try<false>(s, max_steps);
}
