// The formula in memory: sizes, clause lists, occurrence lists, neighbour
// lists, clause-length bounds and the instance class. Written by the reader
// and the neighbourhood builder only; read-only during the search.
#pragma once

#include <cstdint>

inline constexpr int MAX_VARS = 2000010;     // per-variable array entries (index 0 unused)
inline constexpr int MAX_CLAUSES = 10000000; // per-clause array entries

// One literal occurrence. A clause list ends with {-1, 0, unset}; a variable
// list ends with {-1, unset, unset}.
struct lit_entry {
    int32_t clause_index; // clause holding the literal; -1 in a closing entry
    int32_t var_index;    // variable of the literal; 0 in a clause's closing entry
    int32_t polarity;     // 1 positive, 0 negative: the value that makes it true
};

extern int32_t num_vars;       // from the problem line
extern int32_t num_clauses;    // from the problem line
extern int32_t min_clause_len; // starts at num_vars, so it may exceed every length
extern int32_t max_clause_len;
extern int32_t probtype; // 0 short uniform, 1 uniform 4-5, 2 uniform 6+, 3 mixed

extern int32_t clause_lit_count[MAX_CLAUSES]; // literals of the clause, repeats counted
extern lit_entry* clause_lit[MAX_CLAUSES];    // clause_lit_count + 1 entries, file order
extern int32_t var_lit_count[MAX_VARS];       // occurrences of the variable
extern lit_entry* var_lit[MAX_VARS];          // copies of its occurrences, ascending clause
extern int32_t var_neighbor_count[MAX_VARS];  // distinct other variables sharing a clause
extern int32_t* var_neighbor[MAX_VARS];       // those variables ascending, then 0

// Builds var_neighbor and var_neighbor_count from the literal lists (through
// their compact copies, so build_variable_lists() must have run). Returns false
// when the lists would not fit in memory.
bool build_neighbor_relation();

// Releases every list block of the current instance. Counts and scalars keep
// their values; nothing may read the lists afterwards.
void free_memory();

// Instance class from the two length bounds.
int32_t classify(int32_t min_len, int32_t max_len);

// Storage behind the lists: the reader appends clause lists to an arena whose
// blocks never move, then lays out every variable list in one block.
lit_entry* store_clause_block(int32_t entries);       // nullptr when out of memory
bool store_var_blocks(int64_t total_entries);         // fills var_lit from var_lit_count
int32_t* store_neighbor_block(int64_t total_entries); // nullptr when out of memory
int32_t* empty_neighbors();                           // the shared list {0}
