#include "search/tries.hpp"

#include "search/loop.hpp"
#include "search/state.hpp"

int64_t total_flips = 0;
int64_t tries_made = 0;

int32_t run_tries(int32_t tries_limit, int32_t flips_limit, const try_hooks& hooks) {
    int32_t i = 0;
    total_flips = 0;
    tries_made = 0;
    search_stopped = false;
    for (; i <= tries_limit; ++i) {
        // A limit may have passed before the try (while reading, or in init).
        if (search_poll != nullptr && search_poll()) {
            search_stopped = true;
            step = 0;
            break;
        }
        if (hooks.before_init != nullptr) hooks.before_init(i);
        init_poll = search_poll;
        init();
        init_poll = nullptr;
        if (init_stopped) { // the try never began
            search_stopped = true;
            step = 0;
            break;
        }
        ++tries_made;
        if (hooks.after_init != nullptr) hooks.after_init(i);
        local_search(flips_limit);
        total_flips += step;
        if (unsat_stack_fill_pointer == 0 || search_stopped) break;
    }
    return i;
}
