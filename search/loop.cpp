#include "search/loop.hpp"

#include <algorithm>

#include "instance/formula.hpp"
#include "search/race_bound.hpp"
#include "search/state.hpp"

#ifdef BRENNIK_CHECK
#include <cstdio>
#include <cstdlib>
#include <string>

#include "instance/occurrences.hpp"
#include "search/check.hpp"
#endif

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
        if constexpr (Track) {
            if (s.flips_since_fewer < s.fewer_log_capacity) s.fewer_log[s.flips_since_fewer] = v;
            ++s.flips_since_fewer;
            if (s.unsat_stack_fill_pointer < s.fewest_unsat) {
                s.fewest_unsat = s.unsat_stack_fill_pointer;
                if (s.on_fewer != nullptr) s.on_fewer(s);
                s.flips_since_fewer = 0;
            }
        }
#ifdef BRENNIK_CHECK
        if (s.step % BRENNIK_CHECK_INTERVAL == 0) check_or_stop(s);
#endif
        if (++s.step >= s.step_budget.load(std::memory_order_relaxed)) [[unlikely]] {
            if (s.step >= max_steps) return;
            s.step_budget.store(next_budget(s, max_steps), std::memory_order_relaxed);
            if (s.stop_flag != nullptr) std::atomic_thread_fence(std::memory_order_seq_cst); // as in local_search
            // A step that satisfied the formula ends the try as solved.
            if (s.unsat_stack_fill_pointer != 0 &&
                (stop_asked(s, s.search_poll) || (s.race != nullptr && race_lost(s)))) {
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
    // In a race the budget also ends where the lane could no longer win.
    if (s.race != nullptr && s.unsat_stack_fill_pointer != 0 && race_lost(s)) {
        s.search_stopped = true;
        return;
    }
    if (s.track_fewest) {
        s.flips_since_fewer = 0;
        run_try<true>(s, max_steps);
    } else {
        run_try<false>(s, max_steps);
    }
}
