#include "search/state.hpp"

#include <cstdlib>

#include "search/accelerators.hpp"

int32_t cur_soln[MAX_VARS];
int32_t score[MAX_VARS];
int32_t pscore[MAX_VARS];
int32_t time_stamp[MAX_VARS];
bool conf_change[MAX_VARS];
int32_t unsat_app_count[MAX_VARS];
int32_t index_in_unsatvar_stack[MAX_VARS];
int32_t already_in_goodvar_stack[MAX_VARS];
int32_t unsatvar_stack[MAX_VARS];
int32_t goodvar_stack[MAX_VARS];

int32_t sat_count[MAX_CLAUSES];
int32_t sat_var[MAX_CLAUSES];
int32_t sat_var2[MAX_CLAUSES];
int32_t clause_weight[MAX_CLAUSES];
int32_t index_in_unsat_stack[MAX_CLAUSES];
int32_t unsat_stack[MAX_CLAUSES];
uint64_t true_mask[MAX_CLAUSES];
int32_t true_var_xor[MAX_CLAUSES];

int32_t unsat_stack_fill_pointer = 0;
int32_t unsatvar_stack_fill_pointer = 0;
int32_t goodvar_stack_fill_pointer = 0;
int32_t ave_weight = 1;
int32_t delta_total_weight = 0;
int32_t large_weight_clauses[MAX_CLAUSES];
int32_t large_weight_clauses_count = 0;
const int8_t* initial_phases = nullptr;

void init() {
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
            cur_soln[v] = rand() % 2 == 1 ? 1 : 0;
        time_stamp[v] = 0;
        conf_change[v] = true;
        unsat_app_count[v] = 0;
        pscore[v] = 0;
    }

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
        true_mask[c] = mask;
        true_var_xor[c] = xor_of_true;
        if (count == 0) {
            push_unsat_clause(c);
            for (int32_t k = 0; k < clause_lit_count[c]; ++k) {
                int32_t x = lits[k].var_index;
                if (++unsat_app_count[x] == 1) push_unsat_var(x);
            }
        }
    }

    for (int32_t v = 1; v <= num_vars; ++v) {
        int32_t s = 0;
        const lit_entry* occ = var_lit[v];
        for (int32_t i = 0; i < var_lit_count[v]; ++i) {
            int32_t c = occ[i].clause_index;
            if (sat_count[c] == 0)
                ++s;
            else if (sat_count[c] == 1 && cur_soln[v] == occ[i].polarity)
                --s;
        }
        score[v] = s;
    }

    if (uses_long_clause_strategy(probtype)) {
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
