// Storage behind the formula's lists, for the reader and the builders: the
// clause lists go into one pool that grows as the file is read, the
// variable lists into one block laid out from their counts, the neighbour
// lists into one more.
#pragma once

#include <cstdint>

#include "instance/formula.hpp"

// The formula's per-variable arrays for the counts of the problem line,
// zeroed, and empty clause tables; throws std::bad_alloc.
void allocate_store_arrays(formula& f, int32_t vars, int32_t clauses);

// Each variable's occurrences, counted while the clauses are read: entry
// 2 v + polarity counts those of that polarity (2 var_slots entries,
// zeroed). The reader's scratch, released once the variable lists are built
// (var_lit_count then reads them off the lists).
// (formula::occurrence_count)
void release_occurrence_count(formula& f);
// 1 for each variable that the reader found twice in some clause
// (var_slots entries, zeroed); the variable lists take it over as
// var_has_repeat (instance/occurrences.hpp).
// (formula::repeated_in_clause)

// Room for the list of clause c (clauses come in order, from 0) of count
// literals and its closing entry, at the end of the pool; the pointer holds
// until the next call, which may move the pool. Throws std::bad_alloc.
lit_entry* append_clause_list(formula& f, int32_t c, int32_t count);

// Points var_lit of each variable with listed[v] set into one block laid out
// from its occurrence count (total_entries entries with the closing ones);
// every other variable's is the shared empty list.
bool store_var_blocks(formula& f, int64_t total_entries, const uint8_t* listed);
int32_t* store_neighbor_block(formula& f, int64_t total_entries); // nullptr when out of memory
// Gives back the pool's entries from used on (the lists were moved down).
void shrink_neighbor_block(formula& f, int64_t used);
int32_t* empty_neighbors(formula& f); // the shared list {0}
// Drops the neighbour lists and their tables: the formula then has none.
void release_neighbor_lists(formula& f);

// Releases the blocks above and the formula's arrays.
void release_store_blocks(formula& f);

// Moves the clause lists, read at random by the long clauses' flips where
// there are no neighbour lists, into a block with huge pages.
void settle_clause_lists(formula& f);
