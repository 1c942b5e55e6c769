// Checks from scratch, apart from the search's bookkeeping: the model check
// that the program and the library both make after a search that says
// solved, and the debug check of the whole search state.
#pragma once

#include <cstdint>
#include <string>

#include "search/solver.hpp"

// The first clause, in file order, that cur_soln leaves unsatisfied; -1
// when it satisfies every clause. A clause without literals is never
// satisfied.
int32_t first_unsatisfied_clause(solver& s);

// The debug check recomputes every count, satisfier, score, secondary
// score and set membership from the assignment and the weights alone, and
// compares with what the incremental updates kept. The score identities are
// exact only for formulas without a repeated variable in a clause; for
// others, turn scores off. Slow: unit tests call it, and the checked
// build's search loop every so many steps.
struct state_check_options {
    bool scores = true;              // score, pscore and the satisfier pairs (exact without repeats)
    bool candidates_positive = true; // every candidate has score > 0 (true right after a flip)
    bool weight_sum = false;         // sum of weights = num_clauses * ave_weight + delta_total_weight
};

// Empty when everything agrees, else a description of the first mismatch.
std::string check_search_state(solver& s, const state_check_options& options = {});
