#include "search/state.hpp"

#include <cstdlib>

#include "instance/arrays.hpp"
#include "search/accelerators.hpp"
#include "search/random_source.hpp"

int32_t* cur_soln = nullptr;
int32_t* score = nullptr;
int32_t* pscore = nullptr;
int32_t* time_stamp = nullptr;
bool* conf_change = nullptr;
int32_t* unsat_app_count = nullptr;
int32_t* index_in_unsatvar_stack = nullptr;
int32_t* already_in_goodvar_stack = nullptr;
int32_t* unsatvar_stack = nullptr;
int32_t* goodvar_stack = nullptr;

int32_t* sat_var2 = nullptr;
int32_t* sat_count = nullptr;
int32_t* sat_var = nullptr;
int32_t* clause_weight = nullptr;
int32_t* true_var_xor = nullptr;
int32_t* index_in_unsat_stack = nullptr;
int32_t* unsat_stack = nullptr;
uint64_t* true_mask = nullptr;

int32_t* flip_rows = nullptr;
size_t flip_row_stride = 0;

int32_t unsat_stack_fill_pointer = 0;
int32_t unsatvar_stack_fill_pointer = 0;
int32_t goodvar_stack_fill_pointer = 0;
int32_t ave_weight = 1;
int32_t delta_total_weight = 0;
int32_t* large_weight_clauses = nullptr;
int32_t large_weight_clauses_count = 0;
const int8_t* initial_phases = nullptr;

namespace {
int64_t state_vars = -1, state_clauses = -1;
} // namespace

void allocate_search_state() {
    if (state_vars == num_vars && state_clauses == num_clauses) return;
    state_vars = state_clauses = -1;
    const int64_t vars = var_slots(num_vars), clauses = clause_slots(num_clauses);
    allocate_array(cur_soln, vars);
    allocate_array(score, vars);
    allocate_array(pscore, vars);
    allocate_array(time_stamp, vars);
    allocate_array(conf_change, vars);
    allocate_array(unsat_app_count, vars);
    allocate_array(index_in_unsatvar_stack, vars);
    allocate_array(already_in_goodvar_stack, vars);
    allocate_array(unsatvar_stack, vars);
    allocate_array(goodvar_stack, vars);
    allocate_array(sat_var2, clauses);
    allocate_array(sat_count, clauses);
    allocate_array(sat_var, clauses);
    allocate_array(clause_weight, clauses);
    allocate_array(true_var_xor, clauses);
    allocate_array(index_in_unsat_stack, clauses);
    allocate_array(unsat_stack, clauses);
    allocate_array(true_mask, clauses);
    allocate_array(large_weight_clauses, clauses);
    // A sweep's rows hold at most one entry per clause: a variable that
    // stands twice in a clause takes the ordered path instead.
    allocate_array(flip_rows, clauses * flip_row_count);
    flip_row_stride = static_cast<size_t>(clauses);
    state_vars = num_vars;
    state_clauses = num_clauses;
}

void release_search_state() {
    release_array(cur_soln);
    release_array(score);
    release_array(pscore);
    release_array(time_stamp);
    release_array(conf_change);
    release_array(unsat_app_count);
    release_array(index_in_unsatvar_stack);
    release_array(already_in_goodvar_stack);
    release_array(unsatvar_stack);
    release_array(goodvar_stack);
    release_array(sat_var2);
    release_array(sat_count);
    release_array(sat_var);
    release_array(clause_weight);
    release_array(true_var_xor);
    release_array(index_in_unsat_stack);
    release_array(unsat_stack);
    release_array(true_mask);
    release_array(large_weight_clauses);
    release_array(flip_rows);
    flip_row_stride = 0;
    state_vars = state_clauses = -1;
}

void init() {
    allocate_search_state();
    for (int32_t c = 0; c < num_clauses; ++c) clause_weight[c] = 1;
    ave_weight = 1;
    delta_total_weight = 0;
    large_weight_clauses_count = 0;
    // The trees go on again when their sets are large; the rows stay.
    accelerators_on.candidate_tree = false;
    accelerators_on.aspiration_tree = false;

    unsat_stack_fill_pointer = 0;
    unsatvar_stack_fill_pointer = 0;

    // Exactly one draw per variable, in ascending order: a run is
    // reproduced from its seed only if this count and order hold.
    const int8_t* phases = initial_phases;
    initial_phases = nullptr;
    for (int32_t v = 1; v <= num_vars; ++v) {
        if (phases != nullptr && (phases[v] == 0 || phases[v] == 1))
            cur_soln[v] = phases[v];
        else
            cur_soln[v] = next_random(search_random) % 2 == 1 ? 1 : 0;
        time_stamp[v] = 0;
        conf_change[v] = true;
        unsat_app_count[v] = 0;
        score[v] = 0;
        pscore[v] = 0;
    }

    // Each strategy keeps one summary of a clause's true literals; the
    // other's array is never touched, and costs no memory.
    const bool masks = uses_long_clause_strategy(probtype);
    for (int32_t c = 0; c < num_clauses; ++c) {
        const lit_entry* lits = clause_lit[c];
        int32_t count = 0;
        uint64_t mask = 0;
        int32_t xor_of_true = 0;
        for (int32_t k = 0; k < clause_lit_count[c]; ++k) {
            if (cur_soln[lits[k].var_index] == lits[k].polarity) {
                ++count;
                sat_var[c] = lits[k].var_index;
                mask |= uint64_t{1} << (k & 63);
                xor_of_true ^= lits[k].var_index;
            }
        }
        sat_count[c] = count;
        if (masks)
            true_mask[c] = mask;
        else
            true_var_xor[c] = xor_of_true;
        if (count == 0) {
            push_unsat_clause(c);
            for (int32_t k = 0; k < clause_lit_count[c]; ++k) {
                int32_t x = lits[k].var_index;
                if (++unsat_app_count[x] == 1) push_unsat_var(x);
            }
        } else if (count == 1) {
            --score[sat_var[c]]; // its only true literal breaks c
        }
    }
    // Every entry in an unsatisfied clause makes it: +1 each. Summed clause
    // by clause, so the clauses are read in order rather than per variable.
    for (int32_t v = 1; v <= num_vars; ++v) score[v] += unsat_app_count[v];

    if (masks) {
        for (int32_t c = 0; c < num_clauses; ++c) {
            const lit_entry* lits = clause_lit[c];
            if (sat_count[c] == 1) {
                for (int32_t k = 0; k < clause_lit_count[c]; ++k)
                    if (lits[k].var_index != sat_var[c]) ++pscore[lits[k].var_index];
            } else if (sat_count[c] == 2) {
                bool first = true;
                for (int32_t k = 0; k < clause_lit_count[c]; ++k) {
                    int32_t x = lits[k].var_index;
                    if (cur_soln[x] != lits[k].polarity) continue;
                    --pscore[x];
                    if (first) {
                        sat_var[c] = x;
                        first = false;
                    } else {
                        sat_var2[c] = x;
                        break;
                    }
                }
            }
        }
    }

    goodvar_stack_fill_pointer = 0;
    for (int32_t v = 1; v <= num_vars; ++v) {
        if (score[v] > 0)
            push_goodvar(v);
        else
            already_in_goodvar_stack[v] = 0;
    }
    time_stamp[0] = 0;
    pscore[0] = 0;
}
