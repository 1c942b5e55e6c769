#include "search/state.hpp"

#include <algorithm>
#include <cstdlib>

#include "instance/arrays.hpp"
#include "instance/occurrences.hpp"
#include "search/accelerators.hpp"
#include "search/dense_sets.hpp"
#include "search/long_clause/strategy.hpp"
#include "search/neighbor_rows.hpp"
#include "search/random_source.hpp"
#include "search/three_sat/strategy.hpp"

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

// Only the running strategy's state exists: the other's would be read by
// nothing.
void size_search_state(solver& s) {
    const bool three_sat = !uses_long_clause_strategy(s.f->probtype);
    const bool records = !three_sat && (long_clause_records_wanted(*s.f) || s.long_clause.records_forced);
    if (s.state_vars == s.f->num_vars && s.state_clauses == s.f->num_clauses && s.state_three_sat == three_sat &&
        (s.long_clause.clauses != nullptr) == records)
        return;
    s.state_vars = s.state_clauses = -1;
    const int64_t vars = var_slots(s.f->num_vars), clauses = clause_slots(s.f->num_clauses);
    allocate_array(s.cur_soln, vars);
    allocate_array(s.time_stamp, vars);
    release_three_sat_state(s);
    release_long_clause_state(s);
    if (three_sat)
        allocate_three_sat_state(s, vars, clauses);
    else
        allocate_long_clause_state(s, vars, clauses);
    allocate_array(s.unsatvar_stack, vars);
    allocate_array(s.goodvar_stack, vars);
    allocate_array(s.unsat_stack, clauses);
    s.state_vars = s.f->num_vars;
    s.state_clauses = s.f->num_clauses;
    s.state_three_sat = three_sat;
}

} // namespace

void allocate_search_state(solver& s) {
    allocate_flip_rows(s); // the formula may have changed while its counts stayed
    size_search_state(s);
    refresh_three_sat_state(s);
}

int64_t search_state_bytes(const formula& f) {
    const int64_t vars = var_slots(f.num_vars), clauses = clause_slots(f.num_clauses);
    // Values, stamps and the two variable sets, then the two trees' nodes
    // (one per leaf, leaves a power of two, search/three_sat/position_tree.hpp)
    // and positions.
    int64_t per_var = 2 * 4 + 2 * 4 + 2 * 2 * static_cast<int64_t>(sizeof(position_tree::node)) + 2 * 4 + 1;
    int64_t per_clause = 4; // the unsatisfied set
    if (uses_long_clause_strategy(f.probtype)) {
        per_var += long_clause_bytes_per_var();
        per_clause += long_clause_bytes_per_clause(f);
    } else {
        per_var += three_sat_bytes_per_var();
        per_clause += three_sat_bytes_per_clause();
    }
    return vars * per_var + clauses * per_clause;
}

solver::~solver() { release_search_state(*this); }

void release_search_state(solver& s) {
    return_borrowed_records(s);
    release_array(s.cur_soln);
    release_array(s.time_stamp);
    release_three_sat_state(s);
    release_long_clause_state(s);
    release_array(s.unsatvar_stack);
    release_array(s.goodvar_stack);
    release_array(s.unsat_stack);
    release_array(s.flip_rows);
    s.flip_row_stride = 0;
    free_neighbor_rows(s);
    s.state_vars = s.state_clauses = -1;
    s.state_three_sat = false;
}

namespace {

// The part of a try's start that both strategies share once the clause pass
// is done: the makes summed, then the candidate set.
template <class St>
void finish_start(solver& s, St& st) {
    // Every entry in an unsatisfied clause makes it: +1 each. Summed clause
    // by clause, so the clauses are read in order rather than per variable.
    for (int32_t v = 1; v <= s.f->num_vars; ++v) st.var_score(v) += st.var_unsat_app_count(v);
    if constexpr (std::is_same_v<St, long_clause_state>) start_secondary_scores(s);

    s.goodvar_stack_fill_pointer = 0;
    for (int32_t v = 1; v <= s.f->num_vars; ++v) {
        if (st.var_score(v) > 0)
            push_goodvar(s, st, v);
        else
            st.var_in_goodvar(v) = 0;
    }
}

} // namespace

void init(solver& s) {
    s.init_stopped = false;
    allocate_search_state(s);
    s.ave_weight = 1;
    // The trees go on again when their sets are large; the rows stay.
    s.accelerators_on.candidate_tree = false;
    s.accelerators_on.aspiration_tree = false;

    s.unsat_stack_fill_pointer = 0;
    s.unsatvar_stack_fill_pointer = 0;

    const bool three_sat = !uses_long_clause_strategy(s.f->probtype);
    if (three_sat)
        start_three_sat_variables(s);
    else
        start_long_clause_variables(s);

    // Exactly one draw per variable, in ascending order: a run is
    // reproduced from its seed only if this count and order hold.
    const int8_t* phases = s.initial_phases;
    s.initial_phases = nullptr;
    for (int32_t v = 1; v <= s.f->num_vars; ++v) {
        if (init_should_stop(s, v)) return;
        if (phases != nullptr && (phases[v] == 0 || phases[v] == 1))
            s.cur_soln[v] = phases[v];
        else
            s.cur_soln[v] = next_random(s.random) % 2 == 1 ? 1 : 0;
        s.time_stamp[v] = 0;
    }

    if (three_sat) {
        start_three_sat_clauses(s);
        if (!s.init_stopped) finish_start(s, s.three_sat);
    } else {
        start_long_clause_clauses(s);
        if (!s.init_stopped) finish_start(s, s.long_clause);
    }
    s.time_stamp[0] = 0;
}
