// The long-clause strategy's state arrays: allocation, release and what one
// more seed of a race costs (strategy.hpp).
#include "instance/arrays.hpp"
#include "search/long_clause/candidate_blocks.hpp"
#include "search/long_clause/strategy.hpp"

void allocate_long_clause_state(solver& s, int64_t vars, int64_t clauses) {
    long_clause_state& l = s.long_clause;
    allocate_array(l.score, vars);
    allocate_array(l.pscore, vars);
    allocate_array(l.unsat_app_count, vars);
    allocate_array(l.index_in_unsatvar_stack, vars);
    allocate_array(l.conf_change, vars);
    allocate_array(l.already_in_goodvar_stack, vars);
    if (long_clause_records_wanted(*s.f) || l.records_forced) {
        allocate_array(l.clauses, clauses);
    } else {
        allocate_array(l.sat_count, clauses);
        allocate_array(l.sat_var, clauses);
        allocate_array(l.clause_weight, clauses);
        allocate_array(l.index_in_unsat_stack, clauses);
        allocate_array(l.sat_var2, clauses);
        allocate_array(l.true_mask, clauses);
    }
    allocate_array(l.weights.large_weight_clauses, clauses);
    allocate_array(l.candidate_position, vars);
    allocate_array(l.doomed, vars);
    allocate_array(l.joining, vars);
    const int64_t blocks = vars / candidate_block_size + 1;
    // Whole blocks of keys, so that the choice reads a block's sixteen at once.
    allocate_array(l.key_score, blocks * candidate_block_size);
    allocate_array(l.key_pscore, blocks * candidate_block_size);
    allocate_array(l.key_stamp, blocks * candidate_block_size);
    allocate_array(l.block_max, blocks);
    allocate_array(l.block_oldest, blocks);
    allocate_array(l.block_pscore, blocks);
    allocate_array(l.block_stale, blocks);
    allocate_array(l.stale_blocks, blocks);
    l.blocks_on = false;
    l.stale_block_count = 0;
}

void release_long_clause_state(solver& s) {
    long_clause_state& l = s.long_clause;
    release_array(l.score);
    release_array(l.pscore);
    release_array(l.unsat_app_count);
    release_array(l.index_in_unsatvar_stack);
    release_array(l.conf_change);
    release_array(l.already_in_goodvar_stack);
    release_array(l.clauses);
    release_array(l.sat_count);
    release_array(l.sat_var);
    release_array(l.clause_weight);
    release_array(l.index_in_unsat_stack);
    release_array(l.sat_var2);
    release_array(l.true_mask);
    release_array(l.weights.large_weight_clauses);
    release_array(l.candidate_position);
    release_array(l.doomed);
    release_array(l.joining);
    release_array(l.key_score);
    release_array(l.key_pscore);
    release_array(l.key_stamp);
    release_array(l.block_max);
    release_array(l.block_oldest);
    release_array(l.block_pscore);
    release_array(l.block_stale);
    release_array(l.stale_blocks);
    l.blocks_on = false;
    l.stale_block_count = 0;
}

// Score, secondary score, unsatisfied count, index and flag per variable;
// the fields (a record or one entry of each array) and the heavy list per
// clause.
int64_t long_clause_bytes_per_var() { return 4 * 4 + 2; }
int64_t long_clause_bytes_per_clause(const formula& f) {
    return (long_clause_records_wanted(f) ? int64_t{sizeof(long_clause_record)} : 5 * 4 + 8) + 4;
}
