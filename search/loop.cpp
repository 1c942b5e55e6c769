#include "search/loop.hpp"

#include "instance/store.hpp"
#include "search/aspiration_tree.hpp"
#include "search/candidate_tree.hpp"
#include "search/flip.hpp"
#include "search/pick.hpp"
#include "search/state.hpp"
#include "weighting/select.hpp"

void (*flip)(int32_t v) = nullptr;
int32_t (*pick_var)() = nullptr;
void (*update_clause_weights)() = nullptr;
int32_t delta_age = 0;
int32_t step = 0;

void set_functions() {
    set_clause_weighting();
    if (probtype == 1 || probtype == 2) {
        flip = flip_large;
        pick_var = pick_var_large;
        if (probtype == 1)
            delta_age = 2 * num_vars <= 2000 ? 2 * num_vars : 2000;
        else
            delta_age = 20 * num_vars <= 2500 ? 20 * num_vars : 2500;
    } else {
        flip = flip_3SAT;
        pick_var = pick_var_3SAT;
        prepare_candidate_tree();
        prepare_aspiration_tree();
    }
}

void local_search(int32_t max_steps) {
    step = 0;
    if (max_steps <= 0) return;
    while (unsat_stack_fill_pointer != 0) {
        int32_t v = pick_var();
        flip(v);
        time_stamp[v] = step; // after the flip: the flip still sees the old stamp
        if (++step >= max_steps) return;
    }
}
