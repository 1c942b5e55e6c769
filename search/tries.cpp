#include "search/tries.hpp"

#include "search/loop.hpp"
#include "search/race_bound.hpp"
#include "search/state.hpp"

int32_t run_tries(solver& s, int32_t tries_limit, int32_t flips_limit, const try_hooks& hooks) {
    int32_t i = 0;
    s.total_flips = 0;
    s.tries_made = 0;
    s.search_stopped = false;
    for (; i <= tries_limit; ++i) {
        // A limit may have passed before the try (while reading, or in init).
        if (stop_asked(s, s.search_poll) || (s.race != nullptr && race_lost_before_try(s))) {
            s.search_stopped = true;
            s.step = 0;
            break;
        }
        if (hooks.before_init != nullptr) hooks.before_init(s, i);
        s.init_poll = s.search_poll;
        init(s);
        s.init_poll = nullptr;
        if (s.init_stopped) { // the try never began
            s.search_stopped = true;
            s.step = 0;
            break;
        }
        ++s.tries_made;
        if (hooks.after_init != nullptr) hooks.after_init(s, i);
        local_search(s, flips_limit);
        s.total_flips += s.step;
        if (s.unsat_stack_fill_pointer == 0 || s.search_stopped) break;
    }
    return i;
}
