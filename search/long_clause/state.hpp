// The long-clause strategy's search state: one array per variable field, as
// its neighbour rows set the flags and test the scores many at a time, one
// record per clause, and the probabilistic weighting's bookkeeping. The solver holds one (search/solver.hpp); only the
// strategy's own files and the run's set-up write it.
//
// Secondary identity: pscore[x] = x's false entries in clauses with
// sat_count 1, minus x's true entries in clauses with sat_count 2; exact
// for clauses without repeated variables.
#pragma once

#include <cstddef>
#include <cstdint>

#include "instance/formula.hpp"

// The probabilistic scheme's bookkeeping (probabilistic_weighting.hpp):
// the list is emptied at every try start, the parameters are set once per
// run by the binding.
struct probabilistic_weights {
    int32_t* large_weight_clauses = nullptr; // clauses of weight 2 or more ("heavy"), each once
    int32_t large_weight_clauses_count = 0;
    float smooth_probability = 0.0f;          // 0.75f, 0.725f or 0.92f
    int32_t large_clause_count_threshold = 0; // smoothing needs strictly more heavy clauses
};

// The smallest sizes of the candidate set at which its blocks take over and
// give back (candidate_blocks.hpp); the binding raises them with the
// neighbour lists' length.
inline constexpr int32_t candidate_blocks_min_enter = 512;
inline constexpr int32_t candidate_blocks_min_leave = 128;

// A clause's fields together, on large formulas (records_wanted): the sweep
// reads the count and the mask of every clause of the flipped variable and
// the rest of those whose count crosses 0 to 3, at random in an array far
// larger than the caches, so one line holds them all (two records to a
// line; the arrays start on a line). On smaller formulas the fields' arrays
// stay in cache, and an index into each costs the flip fewer instructions
// than one into records.
struct long_clause_record {
    uint64_t true_mask; // bit k set while literal k is true (clauses of at most 64 literals)
    int32_t sat_count;
    int32_t clause_weight;
    int32_t sat_var;  // exact when sat_count is 1 or 2
    int32_t sat_var2; // the other true variable when sat_count is 2
    int32_t index_in_unsat_stack;
    int32_t unused;
};
static_assert(sizeof(long_clause_record) == 32);

// Records where the formula is large enough to go without neighbour lists.
inline bool long_clause_records_wanted(const formula& f) { return !neighbor_lists_wanted(f); }

struct long_clause_state {
    // Per variable (index 1 to num_vars; entry 0 stays 0).
    int32_t* score = nullptr;
    int32_t* pscore = nullptr; // the secondary, unweighted score
    int32_t* unsat_app_count = nullptr;
    int32_t* index_in_unsatvar_stack = nullptr;
    bool* conf_change = nullptr;
    bool* already_in_goodvar_stack = nullptr;

    // Per clause (index 0 to num_clauses - 1): the records, or else one
    // array per field. records_forced: records and the neighbour walk over
    // the clauses whatever the formula's size, for tests (set before the
    // state is sized).
    long_clause_record* clauses = nullptr;
    bool records_forced = false;
    int32_t* sat_count = nullptr;
    int32_t* sat_var = nullptr;  // exact when sat_count is 1 or 2
    int32_t* sat_var2 = nullptr; // the other true variable when sat_count is 2
    int32_t* clause_weight = nullptr;
    int32_t* index_in_unsat_stack = nullptr;
    uint64_t* true_mask = nullptr; // bit k set while literal k is true (clauses of at most 64 literals)

    probabilistic_weights weights;
    int32_t delta_age = 0; // the rule's age window, set by the binding

    // While the candidate set is large (candidate_blocks.hpp): each member's
    // position, the flip's scratch for its clean-up and neighbour pass (one
    // entry per variable), and each block of positions' highest score.
    bool blocks_on = false;
    int32_t blocks_enter_size = candidate_blocks_min_enter; // sizes at which the blocks take over and give back:
    int32_t blocks_leave_size = candidate_blocks_min_leave; // raised by the binding, settable for tests
    int32_t* candidate_position = nullptr;                  // valid for members while blocks_on
    int32_t* doomed = nullptr;
    int32_t* joining = nullptr;
    int32_t* key_score = nullptr; // per position: its member's score, pscore and stamp
    int32_t* key_pscore = nullptr;
    int32_t* key_stamp = nullptr;
    int32_t* block_max = nullptr;
    int32_t* block_oldest = nullptr; // of its members of that score: the smallest stamp
    int32_t* block_pscore = nullptr; // and the highest pscore
    uint8_t* block_stale = nullptr;
    int32_t* stale_blocks = nullptr;
    int32_t stale_block_count = 0;

    // The fields as the parts both strategies share see them
    // (search/flip_parts.hpp, search/dense_sets.hpp).
    int32_t& var_score(size_t x) { return score[x]; }
    bool& var_conf_change(size_t x) { return conf_change[x]; }
    bool& var_in_goodvar(size_t x) { return already_in_goodvar_stack[x]; }
    int32_t& var_unsat_app_count(size_t x) { return unsat_app_count[x]; }
    int32_t& var_unsat_pos(size_t x) { return index_in_unsatvar_stack[x]; }
    int32_t& clause_unsat_pos(size_t c) {
        return clauses != nullptr ? clauses[c].index_in_unsat_stack : index_in_unsat_stack[c];
    }
    void set_in_unsatvar(size_t, bool) {}   // no such flag
    void note_unsatvar_position(int32_t) {} // no tree over the set
    // The candidates' positions, kept for the blocks (candidate_blocks.hpp).
    void took_position(int32_t x, int32_t p) { candidate_position[x] = p; }

    // A clause's fields in either layout, for all but the flip, which knows
    // the layout when it is compiled (long_clause/clause_fields.hpp).
    int32_t& sat_count_of(size_t c) { return clauses != nullptr ? clauses[c].sat_count : sat_count[c]; }
    int32_t& sat_var_of(size_t c) { return clauses != nullptr ? clauses[c].sat_var : sat_var[c]; }
    int32_t& sat_var2_of(size_t c) { return clauses != nullptr ? clauses[c].sat_var2 : sat_var2[c]; }
    int32_t& clause_weight_of(size_t c) { return clauses != nullptr ? clauses[c].clause_weight : clause_weight[c]; }
    uint64_t& true_mask_of(size_t c) { return clauses != nullptr ? clauses[c].true_mask : true_mask[c]; }
    int32_t sat_count_of(size_t c) const { return clauses != nullptr ? clauses[c].sat_count : sat_count[c]; }
    int32_t sat_var_of(size_t c) const { return clauses != nullptr ? clauses[c].sat_var : sat_var[c]; }
    int32_t sat_var2_of(size_t c) const { return clauses != nullptr ? clauses[c].sat_var2 : sat_var2[c]; }
    int32_t clause_weight_of(size_t c) const {
        return clauses != nullptr ? clauses[c].clause_weight : clause_weight[c];
    }
    uint64_t true_mask_of(size_t c) const { return clauses != nullptr ? clauses[c].true_mask : true_mask[c]; }
};
