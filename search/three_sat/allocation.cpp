// The 3-SAT strategy's state arrays: allocation, release and what one more seed
// of a race costs (strategy.hpp).
#include "instance/arrays.hpp"
#include "instance/occurrences.hpp"
#include "search/three_sat/strategy.hpp"

namespace {

// From the occurrence and neighbour lists as they stand: the formula may
// have changed while its counts stayed.
void fill_flip_records(solver& s) {
    const formula& f = *s.f;
    for (int32_t v = 1; v <= f.num_vars; ++v) {
        const uint32_t entries = static_cast<uint32_t>(f.occ_end[v] - f.occ_begin[v]);
        s.three_sat.flip_records[v] = {f.occ_begin[v], f.var_neighbor != nullptr ? f.var_neighbor[v] : nullptr,
                                       static_cast<uint32_t>(f.occ_split[v] - f.occ_begin[v]),
                                       entries | (f.var_has_repeat[v] ? repeat_bit : 0), 0};
    }
}

} // namespace

void allocate_three_sat_state(solver& s, int64_t vars, int64_t clauses) {
    three_sat_state& t = s.three_sat;
    if (t.flip_records_sharing != three_sat_state::sharing::borrowed) allocate_array(t.flip_records, vars);
    allocate_array(t.var_records, vars);
    allocate_array(t.unsat_var_records, vars);
    allocate_array(t.clause_records, clauses);
}

void refresh_three_sat_state(solver& s) {
    if (s.three_sat.var_records != nullptr && s.three_sat.flip_records_sharing == three_sat_state::sharing::own)
        fill_flip_records(s);
}

void release_three_sat_state(solver& s) {
    three_sat_state& t = s.three_sat;
    if (t.flip_records_sharing != three_sat_state::sharing::borrowed) release_array(t.flip_records);
    release_array(t.var_records);
    release_array(t.unsat_var_records);
    release_array(t.clause_records);
}

void return_borrowed_records(solver& s) {
    three_sat_state& t = s.three_sat;
    if (t.flip_records_sharing == three_sat_state::sharing::borrowed) t.flip_records = nullptr;
    t.flip_records_sharing = three_sat_state::sharing::own;
}

int64_t three_sat_bytes_per_var() { return static_cast<int64_t>(sizeof(var_record) + sizeof(unsat_var_record)); }
int64_t three_sat_bytes_per_clause() { return static_cast<int64_t>(sizeof(clause_record)); }
