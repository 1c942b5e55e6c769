// The 3-SAT strategy's records: what one step reads together, in one
// place (state.hpp holds them).
#pragma once

#include <cstddef>
#include <cstdint>

// What a neighbour's visit and a change of its score read and write, and
// apart what a move into or out of the unsatisfied-variable set does. The
// 3-SAT strategy keeps each in a record of eight bytes per variable, which
// the addressing mode scales; the long-clause strategy keeps one array per
// field (search/long_clause/state.hpp).
struct var_record {
    int32_t score;    // weighted make minus break
    bool conf_change; // 1 after init and after a neighbour's flip, 0 after its own
    bool in_goodvar;  // 1 exactly while in goodvar_stack
    bool in_unsatvar; // 1 exactly while in unsatvar_stack (unsat_app_count > 0), for a neighbour's visit
    uint8_t unused;
};
struct unsat_var_record {
    int32_t unsat_app_count; // entries in clauses with sat_count 0
    int32_t unsat_pos;       // position in unsatvar_stack while a member
};
static_assert(sizeof(var_record) == 8 && sizeof(unsat_var_record) == 8, "in the addressing mode");
// What the 3-SAT flip of a variable reads of the variable itself before it
// reaches its clauses and neighbours: where its occurrences are
// (instance/occurrences.hpp) and its neighbour list, in one line rather
// than one line of each of five arrays.
struct flip_record {
    const uint32_t* occurrences; // positive ones first
    const int32_t* neighbors;    // var_neighbor; null where the formula has no lists
    uint32_t positives;
    uint32_t entries; // repeat_bit set when the variable stands twice in some clause
    uint64_t unused;
};
inline constexpr uint32_t repeat_bit = uint32_t{1} << 31;
static_assert(sizeof(flip_record) == 32, "two records to a cache line");
// Per clause (index 0 to num_clauses - 1). The 3-SAT strategy keeps each
// clause's state in one record of half a cache line: a change of the
// clause's count reads and writes only there. The long-clause strategy keeps
// its own layouts (search/long_clause/state.hpp).
struct clause_record {
    int32_t sat_count;    // true literals, repeats counted
    int32_t sat_var;      // exact when sat_count is 1
    int32_t weight;       // at least 1; 1 at the start of every try
    int32_t unsat_pos;    // position in unsat_stack while a member
    int32_t true_var_xor; // XOR of its true variables: sat_var at sat_count 1
    int32_t vars[3];      // its variables, in clause order, when none has more than three (0 past its end)
};
static_assert(sizeof(clause_record) == 32, "two records to a cache line");
// The flip names a record by the index of its first word, four bytes a
// unit, so that it is reached in the addressing mode.
inline constexpr int record_words = sizeof(clause_record) / sizeof(int32_t);
