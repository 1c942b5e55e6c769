#include "search/state.hpp"

#include <algorithm>
#include <cstdlib>

#include "instance/arrays.hpp"
#include "instance/occurrences.hpp"
#include "search/accelerators.hpp"
#include "search/random_source.hpp"

int32_t* cur_soln = nullptr;
int32_t* pscore = nullptr;
int32_t* time_stamp = nullptr;
flip_record* flip_records = nullptr;
var_record* var_records = nullptr;
unsat_var_record* unsat_var_records = nullptr;
int32_t* large_score = nullptr;
int32_t* large_unsat_app_count = nullptr;
int32_t* large_index_in_unsatvar_stack = nullptr;
bool* large_conf_change = nullptr;
bool* large_in_goodvar = nullptr;
int32_t* unsatvar_stack = nullptr;
int32_t* goodvar_stack = nullptr;

clause_record* clause_records = nullptr;
int32_t* large_sat_count = nullptr;
int32_t* large_sat_var = nullptr;
int32_t* large_clause_weight = nullptr;
int32_t* large_index_in_unsat_stack = nullptr;
int32_t* sat_var2 = nullptr;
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
bool (*init_poll)() = nullptr;
bool init_stopped = false;

namespace {
int64_t state_vars = -1, state_clauses = -1;
bool state_records = false;

// A sweep's rows hold at most one entry per occurrence of the flipped
// variable: a few cache lines, where rows as long as the clauses took a
// page each.
void allocate_flip_rows() {
    int64_t longest = 1;
    for (int32_t v = 1; v <= num_vars; ++v) longest = std::max<int64_t>(longest, var_lit_count[v]);
    if (flip_rows != nullptr && static_cast<size_t>(longest) <= flip_row_stride) return;
    flip_row_stride = 0;
    allocate_array(flip_rows, longest * flip_row_count);
    flip_row_stride = static_cast<size_t>(longest);
}

// Each strategy's own arrays; only the running strategy's are allocated.
void release_variable_state() {
    release_array(flip_records);
    release_array(var_records);
    release_array(unsat_var_records);
    release_array(large_score);
    release_array(large_unsat_app_count);
    release_array(large_index_in_unsatvar_stack);
    release_array(large_conf_change);
    release_array(large_in_goodvar);
}

void release_clause_state() {
    release_array(clause_records);
    release_array(large_sat_count);
    release_array(large_sat_var);
    release_array(large_clause_weight);
    release_array(large_index_in_unsat_stack);
    release_array(sat_var2);
    release_array(true_mask);
    release_array(large_weight_clauses);
}

} // namespace

void allocate_search_state() {
    allocate_flip_rows(); // the formula may have changed while its counts stayed
    const bool records = !uses_long_clause_strategy(probtype);
    if (state_vars == num_vars && state_clauses == num_clauses && state_records == records) return;
    state_vars = state_clauses = -1;
    const int64_t vars = var_slots(num_vars), clauses = clause_slots(num_clauses);
    allocate_array(cur_soln, vars);
    allocate_array(pscore, vars);
    allocate_array(time_stamp, vars);
    release_variable_state();
    if (records) {
        allocate_array(flip_records, vars);
        allocate_array(var_records, vars);
        allocate_array(unsat_var_records, vars);
    } else {
        allocate_array(large_score, vars);
        allocate_array(large_unsat_app_count, vars);
        allocate_array(large_index_in_unsatvar_stack, vars);
        allocate_array(large_conf_change, vars);
        allocate_array(large_in_goodvar, vars);
    }
    allocate_array(unsatvar_stack, vars);
    allocate_array(goodvar_stack, vars);
    // Only one strategy's clause state exists: the other's would be read
    // by nothing.
    release_clause_state();
    if (records) {
        allocate_array(clause_records, clauses);
    } else {
        allocate_array(large_sat_count, clauses);
        allocate_array(large_sat_var, clauses);
        allocate_array(large_clause_weight, clauses);
        allocate_array(large_index_in_unsat_stack, clauses);
        allocate_array(sat_var2, clauses);
        allocate_array(true_mask, clauses);
        allocate_array(large_weight_clauses, clauses);
    }
    allocate_array(unsat_stack, clauses);
    state_vars = num_vars;
    state_clauses = num_clauses;
    state_records = records;
}

void release_search_state() {
    release_array(cur_soln);
    release_array(pscore);
    release_array(time_stamp);
    release_variable_state();
    release_array(unsatvar_stack);
    release_array(goodvar_stack);
    release_clause_state();
    release_array(unsat_stack);
    release_array(flip_rows);
    flip_row_stride = 0;
    state_vars = state_clauses = -1;
    state_records = false;
}

namespace {

// The 3-SAT strategy's clause pass: counts, satisfier and XOR of the true
// variables in each record, and for uniform 3-SAT the variables, since the
// formula may have changed since the last try.
// Every 65,536 items of a pass: whether init() must stop there.
inline bool init_should_stop(int32_t i) {
    if (i == 0 || (i & 0xffff) != 0 || init_poll == nullptr || !init_poll()) return false;
    init_stopped = true;
    return true;
}

void init_clause_records() {
    const bool three = uniform_clause_len == 3;
    for (int32_t c = 0; c < num_clauses; ++c) {
        if (init_should_stop(c)) return;
        clause_record& r = clause_records[c];
        const lit_entry* lits = clause_lit[c];
        int32_t count = 0, xor_of_true = 0;
        r.weight = 1;
        for (int32_t k = 0; k < clause_lit_count[c]; ++k) {
            const int32_t x = lits[k].var_index;
            if (three) r.vars[k] = x;
            if (cur_soln[x] == lits[k].polarity) {
                ++count;
                r.sat_var = x;
                xor_of_true ^= x;
            }
        }
        r.sat_count = count;
        r.true_var_xor = xor_of_true;
        if (count == 0) {
            push_unsat_clause<true>(c);
            for (int32_t k = 0; k < clause_lit_count[c]; ++k) {
                int32_t x = lits[k].var_index;
                if (++unsat_var_records[x].unsat_app_count == 1) {
                    push_unsat_var<true>(x);
                    var_records[x].in_unsatvar = true;
                }
            }
        } else if (count == 1) {
            --var_records[r.sat_var].score; // its only true literal breaks c
        }
    }
}

// The long-clause strategy's: counts and truth masks, then the secondary
// scores and the satisfier pairs.
void init_clause_arrays() {
    for (int32_t c = 0; c < num_clauses; ++c) large_clause_weight[c] = 1;
    for (int32_t c = 0; c < num_clauses; ++c) {
        if (init_should_stop(c)) return;
        const lit_entry* lits = clause_lit[c];
        int32_t count = 0;
        uint64_t mask = 0;
        for (int32_t k = 0; k < clause_lit_count[c]; ++k) {
            if (cur_soln[lits[k].var_index] == lits[k].polarity) {
                ++count;
                large_sat_var[c] = lits[k].var_index;
                mask |= uint64_t{1} << (k & 63);
            }
        }
        large_sat_count[c] = count;
        true_mask[c] = mask;
        if (count == 0) {
            push_unsat_clause<false>(c);
            for (int32_t k = 0; k < clause_lit_count[c]; ++k) {
                int32_t x = lits[k].var_index;
                if (++large_unsat_app_count[x] == 1) push_unsat_var<false>(x);
            }
        } else if (count == 1) {
            --large_score[large_sat_var[c]]; // its only true literal breaks c
        }
    }
}

void init_secondary_scores() {
    for (int32_t c = 0; c < num_clauses; ++c) {
        const lit_entry* lits = clause_lit[c];
        if (large_sat_count[c] == 1) {
            for (int32_t k = 0; k < clause_lit_count[c]; ++k)
                if (lits[k].var_index != large_sat_var[c]) ++pscore[lits[k].var_index];
        } else if (large_sat_count[c] == 2) {
            bool first = true;
            for (int32_t k = 0; k < clause_lit_count[c]; ++k) {
                int32_t x = lits[k].var_index;
                if (cur_soln[x] != lits[k].polarity) continue;
                --pscore[x];
                if (first) {
                    large_sat_var[c] = x;
                    first = false;
                } else {
                    sat_var2[c] = x;
                    break;
                }
            }
        }
    }
}

} // namespace

void init() {
    init_stopped = false;
    allocate_search_state();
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
    const bool large = uses_long_clause_strategy(probtype);
    const int8_t* phases = initial_phases;
    initial_phases = nullptr;
    for (int32_t v = 1; v <= num_vars; ++v) {
        if (init_should_stop(v)) return;
        if (phases != nullptr && (phases[v] == 0 || phases[v] == 1))
            cur_soln[v] = phases[v];
        else
            cur_soln[v] = next_random(search_random) % 2 == 1 ? 1 : 0;
        time_stamp[v] = 0;
        conf_change[v] = true;
        unsat_app_count[v] = 0;
        score[v] = 0;
        pscore[v] = 0;
        if (!large) {
            var_records[v].in_unsatvar = false;
            // From the occurrence lists as they stand: the formula may have
            // changed since the last try.
            const uint32_t entries = static_cast<uint32_t>(occ_end[v] - occ_begin[v]);
            flip_records[v] = {occ_begin[v], var_neighbor[v], static_cast<uint32_t>(occ_split[v] - occ_begin[v]),
                               entries | (var_has_repeat[v] ? repeat_bit : 0), 0};
        }
    }

    if (large)
        init_clause_arrays();
    else
        init_clause_records();
    if (init_stopped) return;
    // Every entry in an unsatisfied clause makes it: +1 each. Summed clause
    // by clause, so the clauses are read in order rather than per variable.
    for (int32_t v = 1; v <= num_vars; ++v) score[v] += unsat_app_count[v];
    if (large) init_secondary_scores();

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
