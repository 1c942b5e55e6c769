// The long-clause state as the flip sees it, with the clauses' layout
// (state.hpp) fixed when it is compiled: Records for one record per clause,
// else one array per field. It names the fields as the parts both
// strategies share expect them (search/dense_sets.hpp), so that moving a
// clause in or out of the unsatisfied set reads its position without a
// test of the layout.
#pragma once

#include <cstddef>
#include <cstdint>

#include "search/dense_sets.hpp"
#include "search/long_clause/state.hpp"

template <bool Records>
struct clause_fields {
    long_clause_state& l;

    // Clause c's field: the record's member R, or the array A's entry.
    template <auto R, auto A>
    auto& field(size_t c) const {
        if constexpr (Records)
            return l.clauses[c].*R;
        else
            return (l.*A)[c];
    }
    int32_t& sat_count_of(size_t c) const {
        return field<&long_clause_record::sat_count, &long_clause_state::sat_count>(c);
    }
    int32_t& sat_var_of(size_t c) const { return field<&long_clause_record::sat_var, &long_clause_state::sat_var>(c); }
    int32_t& sat_var2_of(size_t c) const {
        return field<&long_clause_record::sat_var2, &long_clause_state::sat_var2>(c);
    }
    int32_t& clause_weight_of(size_t c) const {
        return field<&long_clause_record::clause_weight, &long_clause_state::clause_weight>(c);
    }
    uint64_t& true_mask_of(size_t c) const {
        return field<&long_clause_record::true_mask, &long_clause_state::true_mask>(c);
    }
    int32_t& clause_unsat_pos(size_t c) const {
        return field<&long_clause_record::index_in_unsat_stack, &long_clause_state::index_in_unsat_stack>(c);
    }

    // One literal of clause c became true (delta 1) or false (-1): its bit
    // of the mask flips and the count follows. Returns the count before.
    int32_t count_change(size_t c, uint64_t bit, int32_t delta) const {
        if constexpr (Records) {
            long_clause_record& r = l.clauses[c];
            r.true_mask ^= bit;
            const int32_t old = r.sat_count;
            r.sat_count = old + delta;
            return old;
        } else {
            l.true_mask[c] ^= bit;
            const int32_t old = l.sat_count[separate_index(c)];
            l.sat_count[separate_index(c)] = old + delta;
            return old;
        }
    }

    // The variable fields, as the state names them.
    int32_t& var_score(size_t x) const { return l.score[x]; }
    bool& var_conf_change(size_t x) const { return l.conf_change[x]; }
    bool& var_in_goodvar(size_t x) const { return l.already_in_goodvar_stack[x]; }
    int32_t& var_unsat_app_count(size_t x) const { return l.unsat_app_count[x]; }
    int32_t& var_unsat_pos(size_t x) const { return l.index_in_unsatvar_stack[x]; }
    void set_in_unsatvar(size_t, bool) const {}
    void note_unsatvar_position(int32_t) const {}
    void took_position(int32_t x, int32_t p) const { l.candidate_position[x] = p; }
};
