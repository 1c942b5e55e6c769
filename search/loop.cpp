#include "search/loop.hpp"

#include <algorithm>

#include "instance/arrays.hpp"
#include "instance/neighbor_rows.hpp"
#include "instance/occurrences.hpp"
#include "instance/store.hpp"
#include "search/accelerators.hpp"
#include "search/aspiration_tree.hpp"
#include "search/candidate_tree.hpp"
#include "search/flip.hpp"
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

void bind_search_strategy() {
    allocate_search_state(); // before the accelerators, which hold its sets
    if (uses_long_clause_strategy(probtype)) {
        flip = flip_large;
        pick_var = pick_var_large;
        if (probtype == class_uniform_4_5)
            delta_age = 2 * num_vars <= max_age_window_4_5 ? 2 * num_vars : max_age_window_4_5;
        else
            delta_age = 20 * num_vars <= max_age_window_6_up ? 20 * num_vars : max_age_window_6_up;
    } else {
        flip = flip_3SAT;
        pick_var = pick_var_3SAT;
        // The clause records hold uniform 3-SAT clauses' variables (init()
        // writes them), and nothing else reads the pool once the neighbour
        // lists are built.
        if (uniform_clause_len == 3) release_array(clause_var_pool);
    }
    choose_accelerators();
}

// Every accelerator leaves each choice, draw and position as it is; one that
// cannot get its memory is simply not used.
void choose_accelerators() {
    accelerators_chosen = {};
    accelerators_on = {};
    free_neighbor_rows();

    // Rows: where a variable shares clauses with a good part of all others
    // (long clauses over few variables), the neighbour pass visits nearly
    // every variable anyway, and a row in variable order is cheaper than a
    // list. Both strategies' flips use them.
    accelerators_chosen.neighbor_rows = neighbor_rows_pay_off() && build_neighbor_rows();

    // Trees: only the 3-SAT rule walks its candidate and aspiration sets in
    // the order the trees keep, and only a formula with thousands of
    // variables makes those sets large enough to be worth a tree.
    if (!uses_long_clause_strategy(probtype)) {
        accelerators_chosen.candidate_tree = candidate_tree_pays_off() && prepare_candidate_tree();
        accelerators_chosen.aspiration_tree = aspiration_tree_pays_off() && prepare_aspiration_tree();
        // Below some megabytes of records the caches hold them, and the
        // requests would only cost instructions.
        accelerators_chosen.prefetch = num_clauses >= prefetch_min_clauses;
    }
    accelerators_on.neighbor_rows = accelerators_chosen.neighbor_rows;
    accelerators_on.prefetch = accelerators_chosen.prefetch;
}

#ifdef BRENNIK_CHECK
namespace {

// The checked build recomputes the search state from scratch every so many
// steps and stops at the first difference from what the flips kept.
void check_or_stop() {
    // The score identities are exact only while no clause repeats a variable.
    state_check_options options;
    for (int32_t v = 1; v <= num_vars && options.scores; ++v) options.scores = var_has_repeat[v] == 0;
    const std::string mismatch = check_search_state(options);
    if (mismatch.empty()) return;
    std::fprintf(stderr, "brennik: search state check failed at step %d: %s\n", step, mismatch.c_str());
    std::abort();
}

} // namespace
#endif

volatile std::sig_atomic_t step_budget = 0;
bool (*search_poll)() = nullptr;
bool search_stopped = false;
bool track_fewest = false;
int32_t fewest_unsat = 0;
int32_t poll_every = 0;

namespace {

int32_t next_budget(int32_t max_steps) {
    if (poll_every > 0 && max_steps - step > poll_every) return step + poll_every;
    return max_steps;
}

template <bool Track>
void run_try(int32_t max_steps) {
    while (unsat_stack_fill_pointer != 0) {
        int32_t v = pick_var();
        flip(v);
        time_stamp[v] = step; // after the flip: the flip still sees the old stamp
        if constexpr (Track) fewest_unsat = std::min(fewest_unsat, unsat_stack_fill_pointer);
#ifdef BRENNIK_CHECK
        if (step % BRENNIK_CHECK_INTERVAL == 0) check_or_stop();
#endif
        if (++step >= step_budget) [[unlikely]] {
            if (step >= max_steps) return;
            step_budget = next_budget(max_steps);
            // A step that satisfied the formula ends the try as solved.
            if (unsat_stack_fill_pointer != 0 && search_poll != nullptr && search_poll()) {
                search_stopped = true;
                return;
            }
        }
    }
}

} // namespace

void local_search(int32_t max_steps) {
    step = 0;
    search_stopped = false;
    fewest_unsat = unsat_stack_fill_pointer;
    if (max_steps <= 0) return;
    step_budget = next_budget(max_steps);
    if (track_fewest)
        run_try<true>(max_steps);
    else
        run_try<false>(max_steps);
}
