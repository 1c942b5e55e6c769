/*
 * Defines the single global formula that the storage code fills, and derives its instance class
 * from the clause-length bounds.
 */
#include "instance/store.hpp"

int32_t num_vars = 0;
int32_t num_clauses = 0;
int32_t min_clause_len = 0;
int32_t max_clause_len = 0;
int32_t probtype = class_short_uniform;

clause_count_table clause_lit_count;
clause_list_table clause_lit;
var_count_table var_lit_count;
var_list_table var_lit;
int32_t* var_neighbor_count = nullptr;
int32_t** var_neighbor = nullptr;

int32_t classify(int32_t min_len, int32_t max_len) {
    // Tested first: bounds 3 and 5 give class_mixed, not class_uniform_4_5.
    if (min_len != max_len) return class_mixed;
    if (max_len <= 3) return class_short_uniform;
    if (max_len <= 5) return class_uniform_4_5;
    return class_uniform_6_up;
}
