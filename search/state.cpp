#include "search/state.hpp"

#include <algorithm>
#include <cstdlib>

#include "instance/arrays.hpp"
#include "instance/occurrences.hpp"
#include "search/accelerators.hpp"
#include "search/neighbor_rows.hpp"
#include "search/random_source.hpp"

namespace {

// A sweep's rows hold at most one entry per occurrence of the flipped
// variable: a few cache lines, where rows as long as the clauses took a
// page each.
void allocate_flip_rows(solver& s) {
    int64_t longest = 1;
    for (int32_t v = 1; v <= s.f->num_vars; ++v) longest = std::max<int64_t>(longest, s.f->var_lit_count[v]);
    if (s.flip_rows != nullptr && static_cast<size_t>(longest) <= s.flip_row_stride) return;
    s.flip_row_stride = 0;
    allocate_array(s.flip_rows, longest * flip_row_count);
    s.flip_row_stride = static_cast<size_t>(longest);
}

// Each strategy's own arrays; only the running strategy's are allocated.
void release_variable_state(solver& s) {
    if (s.flip_records_sharing != solver::sharing::borrowed) release_array(s.flip_records);
    release_array(s.var_records);
    release_array(s.unsat_var_records);
    release_array(s.large_score);
    release_array(s.large_unsat_app_count);
    release_array(s.large_index_in_unsatvar_stack);
    release_array(s.large_conf_change);
    release_array(s.large_in_goodvar);
}

void release_clause_state(solver& s) {
    release_array(s.clause_records);
    release_array(s.large_sat_count);
    release_array(s.large_sat_var);
    release_array(s.large_clause_weight);
    release_array(s.large_index_in_unsat_stack);
    release_array(s.sat_var2);
    release_array(s.true_mask);
    release_array(s.weights.large_weight_clauses);
}

// From the occurrence and neighbour lists as they stand: the formula may
// have changed while its counts stayed.
void fill_flip_records(solver& s) {
    const formula& f = *s.f;
    for (int32_t v = 1; v <= f.num_vars; ++v) {
        const uint32_t entries = static_cast<uint32_t>(f.occ_end[v] - f.occ_begin[v]);
        s.flip_records[v] = {f.occ_begin[v], f.var_neighbor != nullptr ? f.var_neighbor[v] : nullptr,
                             static_cast<uint32_t>(f.occ_split[v] - f.occ_begin[v]),
                             entries | (f.var_has_repeat[v] ? repeat_bit : 0), 0};
    }
}

void size_search_state(solver& s);

} // namespace

void allocate_search_state(solver& s) {
    allocate_flip_rows(s); // the formula may have changed while its counts stayed
    size_search_state(s);
    if (s.var_records != nullptr && s.flip_records_sharing == solver::sharing::own) fill_flip_records(s);
}

namespace {

void size_search_state(solver& s) {
    const bool records = !uses_long_clause_strategy(s.f->probtype);
    if (s.state_vars == s.f->num_vars && s.state_clauses == s.f->num_clauses && s.state_records == records) return;
    s.state_vars = s.state_clauses = -1;
    const int64_t vars = var_slots(s.f->num_vars), clauses = clause_slots(s.f->num_clauses);
    allocate_array(s.cur_soln, vars);
    allocate_array(s.pscore, vars);
    allocate_array(s.time_stamp, vars);
    release_variable_state(s);
    if (records) {
        if (s.flip_records_sharing != solver::sharing::borrowed) allocate_array(s.flip_records, vars);
        allocate_array(s.var_records, vars);
        allocate_array(s.unsat_var_records, vars);
    } else {
        allocate_array(s.large_score, vars);
        allocate_array(s.large_unsat_app_count, vars);
        allocate_array(s.large_index_in_unsatvar_stack, vars);
        allocate_array(s.large_conf_change, vars);
        allocate_array(s.large_in_goodvar, vars);
    }
    allocate_array(s.unsatvar_stack, vars);
    allocate_array(s.goodvar_stack, vars);
    // Only one strategy's clause state exists: the other's would be read
    // by nothing.
    release_clause_state(s);
    if (records) {
        allocate_array(s.clause_records, clauses);
    } else {
        allocate_array(s.large_sat_count, clauses);
        allocate_array(s.large_sat_var, clauses);
        allocate_array(s.large_clause_weight, clauses);
        allocate_array(s.large_index_in_unsat_stack, clauses);
        allocate_array(s.sat_var2, clauses);
        allocate_array(s.true_mask, clauses);
        allocate_array(s.weights.large_weight_clauses, clauses);
    }
    allocate_array(s.unsat_stack, clauses);
    s.state_vars = s.f->num_vars;
    s.state_clauses = s.f->num_clauses;
    s.state_records = records;
}

} // namespace

int64_t search_state_bytes(const formula& f) {
    const int64_t vars = var_slots(f.num_vars), clauses = clause_slots(f.num_clauses);
    // Values, scores, stamps and the two variable sets, then the two trees'
    // nodes (one per leaf, leaves a power of two, search/position_tree.hpp)
    // and positions.
    int64_t per_var = 3 * 4 + 2 * 4 + 2 * 2 * static_cast<int64_t>(sizeof(position_tree::node)) + 2 * 4 + 1;
    int64_t per_clause = 4; // the unsatisfied set
    if (uses_long_clause_strategy(f.probtype)) {
        per_var += 3 * 4 + 2;
        per_clause += 5 * 4 + 8 + 4;
    } else {
        per_var += static_cast<int64_t>(sizeof(var_record) + sizeof(unsat_var_record));
        per_clause += static_cast<int64_t>(sizeof(clause_record));
    }
    return vars * per_var + clauses * per_clause;
}

solver::~solver() { release_search_state(*this); }

void release_search_state(solver& s) {
    // What was lent or borrowed goes back to being the solver's own.
    if (s.flip_records_sharing == solver::sharing::borrowed) s.flip_records = nullptr;
    s.flip_records_sharing = solver::sharing::own;
    release_array(s.cur_soln);
    release_array(s.pscore);
    release_array(s.time_stamp);
    release_variable_state(s);
    release_array(s.unsatvar_stack);
    release_array(s.goodvar_stack);
    release_clause_state(s);
    release_array(s.unsat_stack);
    release_array(s.flip_rows);
    s.flip_row_stride = 0;
    free_neighbor_rows(s);
    s.state_vars = s.state_clauses = -1;
    s.state_records = false;
}

namespace {

// The 3-SAT strategy's clause pass: counts, satisfier and XOR of the true
// variables in each record, and for uniform 3-SAT the variables, since the
// formula may have changed since the last try.
// Every 65,536 items of a pass: whether init() must stop there.
inline bool init_should_stop(solver& s, int32_t i) {
    if (i == 0 || (i & 0xffff) != 0 || !stop_asked(s, s.init_poll)) return false;
    s.init_stopped = true;
    return true;
}

void init_clause_records(solver& s) {
    const bool three = s.f->uniform_clause_len == 3;
    // The values and records of the variables of the clauses ahead are
    // requested first, so that their misses overlap.
    constexpr int32_t ahead = 16;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) {
        if (init_should_stop(s, c)) return;
        if (c + ahead < s.f->num_clauses)
            for (const lit_entry* l = s.f->clause_lit[c + ahead]; l->var_index != 0; ++l) {
                __builtin_prefetch(s.cur_soln + l->var_index);
                __builtin_prefetch(s.var_records + l->var_index, 1);
            }
        clause_record& r = s.clause_records[c];
        const lit_entry* lits = s.f->clause_lit[c];
        int32_t count = 0, xor_of_true = 0;
        r.weight = 1;
        for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
            const int32_t x = lits[k].var_index;
            if (three) r.vars[k] = x;
            if (s.cur_soln[x] == lits[k].polarity) {
                ++count;
                r.sat_var = x;
                xor_of_true ^= x;
            }
        }
        r.sat_count = count;
        r.true_var_xor = xor_of_true;
        if (count == 0) {
            push_unsat_clause<true>(s, c);
            for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
                int32_t x = lits[k].var_index;
                if (++s.unsat_var_records[x].unsat_app_count == 1) {
                    push_unsat_var<true>(s, x);
                    s.var_records[x].in_unsatvar = true;
                }
            }
        } else if (count == 1) {
            --s.var_records[r.sat_var].score; // its only true literal breaks c
        }
    }
}

// The long-clause strategy's: counts and truth masks, then the secondary
// scores and the satisfier pairs.
void init_clause_arrays(solver& s) {
    for (int32_t c = 0; c < s.f->num_clauses; ++c) s.large_clause_weight[c] = 1;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) {
        if (init_should_stop(s, c)) return;
        const lit_entry* lits = s.f->clause_lit[c];
        int32_t count = 0;
        uint64_t mask = 0;
        for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
            if (s.cur_soln[lits[k].var_index] == lits[k].polarity) {
                ++count;
                s.large_sat_var[c] = lits[k].var_index;
                mask |= uint64_t{1} << (k & 63);
            }
        }
        s.large_sat_count[c] = count;
        s.true_mask[c] = mask;
        if (count == 0) {
            push_unsat_clause<false>(s, c);
            for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
                int32_t x = lits[k].var_index;
                if (++s.large_unsat_app_count[x] == 1) push_unsat_var<false>(s, x);
            }
        } else if (count == 1) {
            --s.large_score[s.large_sat_var[c]]; // its only true literal breaks c
        }
    }
}

void init_secondary_scores(solver& s) {
    for (int32_t c = 0; c < s.f->num_clauses; ++c) {
        const lit_entry* lits = s.f->clause_lit[c];
        if (s.large_sat_count[c] == 1) {
            for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k)
                if (lits[k].var_index != s.large_sat_var[c]) ++s.pscore[lits[k].var_index];
        } else if (s.large_sat_count[c] == 2) {
            take_true_pair(s, c);
        }
    }
}

} // namespace

void init(solver& s) {
    s.init_stopped = false;
    allocate_search_state(s);
    s.weights.ave_weight = 1;
    s.weights.delta_total_weight = 0;
    s.weights.large_weight_clauses_count = 0;
    // The trees go on again when their sets are large; the rows stay.
    s.accelerators_on.candidate_tree = false;
    s.accelerators_on.aspiration_tree = false;

    s.unsat_stack_fill_pointer = 0;
    s.unsatvar_stack_fill_pointer = 0;

    // Exactly one draw per variable, in ascending order: a run is
    // reproduced from its seed only if this count and order hold.
    const bool large = uses_long_clause_strategy(s.f->probtype);
    const int8_t* phases = s.initial_phases;
    s.initial_phases = nullptr;
    for (int32_t v = 1; v <= s.f->num_vars; ++v) {
        if (init_should_stop(s, v)) return;
        if (phases != nullptr && (phases[v] == 0 || phases[v] == 1))
            s.cur_soln[v] = phases[v];
        else
            s.cur_soln[v] = next_random(s.random) % 2 == 1 ? 1 : 0;
        s.time_stamp[v] = 0;
        s.conf_change[v] = true;
        s.unsat_app_count[v] = 0;
        s.score[v] = 0;
        s.pscore[v] = 0;
        if (!large) s.var_records[v].in_unsatvar = false;
    }

    if (large)
        init_clause_arrays(s);
    else
        init_clause_records(s);
    if (s.init_stopped) return;
    // Every entry in an unsatisfied clause makes it: +1 each. Summed clause
    // by clause, so the clauses are read in order rather than per variable.
    for (int32_t v = 1; v <= s.f->num_vars; ++v) s.score[v] += s.unsat_app_count[v];
    if (large) init_secondary_scores(s);

    s.goodvar_stack_fill_pointer = 0;
    for (int32_t v = 1; v <= s.f->num_vars; ++v) {
        if (s.score[v] > 0)
            push_goodvar(s, v);
        else
            s.already_in_goodvar_stack[v] = 0;
    }
    s.time_stamp[0] = 0;
    s.pscore[0] = 0;
}
