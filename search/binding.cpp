#include "search/binding.hpp"

#include <algorithm>

#include "instance/formula.hpp"
#include "instance/neighbors.hpp"
#include "search/accelerators.hpp"
#include "search/long_clause/candidate_blocks.hpp"
#include "search/long_clause/probabilistic_weighting.hpp"
#include "search/long_clause/strategy.hpp"
#include "search/neighbor_rows.hpp"
#include "search/state.hpp"
#include "search/three_sat/aspiration_tree.hpp"
#include "search/three_sat/candidate_tree.hpp"
#include "search/three_sat/strategy.hpp"
#include "search/three_sat/threshold_weighting.hpp"

namespace {

// 8 MB of 3-SAT clause records, 2 MB of long-clause counts: beyond what the
// caches of one core hold.
constexpr int32_t prefetch_min_clauses = 1 << 18;

void threshold_for_short_uniform(solver& s) {
    s.three_sat.weights.threshold = short_uniform_threshold_base + (s.f->num_vars + 250) / 500;
    s.three_sat.weights.scale_ave = scale_ave_for(s.three_sat.weights.threshold);
}
void threshold_for_mixed(solver& s) {
    s.three_sat.weights.threshold = mixed_threshold;
    s.three_sat.weights.scale_ave = scale_ave_for(s.three_sat.weights.threshold);
}
void probabilistic_for_4_5(solver& s) {
    long_clause_state& l = s.long_clause;
    l.weights.smooth_probability = s.f->num_vars <= smooth_probability_small_vars ? smooth_probability_4_5_small
                                                                                  : smooth_probability_4_5_large;
    l.weights.large_clause_count_threshold = heavy_clauses_to_smooth;
    l.delta_age = 2 * s.f->num_vars <= max_age_window_4_5 ? 2 * s.f->num_vars : max_age_window_4_5;
}
void probabilistic_for_6_up(solver& s) {
    long_clause_state& l = s.long_clause;
    l.weights.smooth_probability = smooth_probability_6_up;
    l.weights.large_clause_count_threshold = heavy_clauses_to_smooth;
    l.delta_age = 20 * s.f->num_vars <= max_age_window_6_up ? 20 * s.f->num_vars : max_age_window_6_up;
}

// The 3-SAT flip's variant (three_sat/strategy.hpp) for the run's choices.
void choose_three_sat_flip(solver& s) {
    const accelerator_set& a = s.accelerators_chosen;
    s.flip = three_sat_flip_variant(s.f->uniform_clause_len == 3, a.clause_neighbors, a.prefetch);
}

// The candidate blocks replace a walk over the set by a walk over the
// flipped variable's neighbours (long_clause/candidate_blocks.hpp): they pay
// once the set is larger than the neighbour lists, or where there are none,
// than the other entries of a variable's clauses.
void choose_long_clause_flip(solver& s) {
    s.flip = flip_large;
    const int64_t entries = s.f->var_neighbor != nullptr
                                ? neighbor_list_entries(*s.f)
                                : int64_t{s.f->num_clauses} * s.f->uniform_clause_len * (s.f->uniform_clause_len - 1);
    const int64_t average = s.f->num_vars > 0 ? entries / s.f->num_vars : 0;
    s.long_clause.blocks_enter_size = static_cast<int32_t>(std::max<int64_t>(candidate_blocks_min_enter, 2 * average));
    s.long_clause.blocks_leave_size = static_cast<int32_t>(std::max<int64_t>(candidate_blocks_min_leave, average / 2));
}

// One row per instance class, in the order of instance_class.
struct class_binding {
    void (*choose_flip)(solver& s);
    int32_t (*pick_var)(solver& s);
    void (*update_clause_weights)(solver& s);
    void (*set_parameters)(solver& s);
};
constexpr class_binding bindings[] = {
    {choose_three_sat_flip, pick_var_3SAT, update_clause_weights_3sat, threshold_for_short_uniform},    // short
    {choose_long_clause_flip, pick_var_large, update_clause_weights_large_sat, probabilistic_for_4_5},  // 4-5
    {choose_long_clause_flip, pick_var_large, update_clause_weights_large_sat, probabilistic_for_6_up}, // 6 up
    {choose_three_sat_flip, pick_var_3SAT, update_clause_weights_3sat, threshold_for_mixed},            // mixed
};
static_assert(class_short_uniform == 0 && class_uniform_4_5 == 1 && class_uniform_6_up == 2 && class_mixed == 3);

} // namespace

void set_functions(solver& s) {
    set_clause_weighting(s);
    allocate_search_state(s); // before the accelerators, which hold its sets
    choose_accelerators(s);
    const class_binding& b = bindings[s.f->probtype];
    b.choose_flip(s);
    s.pick_var = b.pick_var;
}

void set_clause_weighting(solver& s) {
    const class_binding& b = bindings[s.f->probtype];
    s.update_clause_weights = b.update_clause_weights;
    b.set_parameters(s);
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
        // Formulas without lists (instance/formula.hpp) have clauses of
        // three literals at most, whose pass holds at most four entries per
        // occurrence in the flip's rows; tests may force it on those.
        s.accelerators_chosen.clause_neighbors = s.f->var_neighbor == nullptr ||
                                                 (s.three_sat.clause_neighbors_forced && s.f->max_clause_len <= 3);
    }
    // The long-clause flip's requests ahead: for as many clauses.
    if (uses_long_clause_strategy(s.f->probtype))
        s.accelerators_chosen.prefetch = s.f->num_clauses >= prefetch_min_clauses;
    s.accelerators_on.neighbor_rows = s.accelerators_chosen.neighbor_rows;
    s.accelerators_on.prefetch = s.accelerators_chosen.prefetch;
    s.accelerators_on.clause_neighbors = s.accelerators_chosen.clause_neighbors;
}
