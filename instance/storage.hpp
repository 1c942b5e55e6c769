// Storage behind the store's lists, for the reader and the builders: clause
// lists go into an arena whose blocks never move while the file is read, the
// variable lists into one block laid out from their counts, the neighbour
// lists into one more.
#pragma once

#include <cstdint>

#include "instance/store.hpp"

// The store's per-variable and per-clause arrays for the counts of the
// problem line, zeroed; throws std::bad_alloc.
void allocate_store_arrays(int32_t vars, int32_t clauses);

lit_entry* store_clause_block(int32_t entries);       // nullptr when out of memory
// Points var_lit of each variable with listed[v] set into one block laid out
// from var_lit_count (total_entries entries with the closing ones), and of
// every other variable to a shared empty list.
bool store_var_blocks(int64_t total_entries, const uint8_t* listed);
int32_t* store_neighbor_block(int64_t total_entries); // nullptr when out of memory
int32_t* empty_neighbors();                           // the shared list {0}

// Releases the blocks above and the store's arrays.
void release_store_blocks();
