/*
 * Owns the memory behind the global formula's lists. allocate_store_arrays comes first and drops
 * any earlier formula; append_clause_list then takes the clauses in order from 0, and the variable
 * and neighbour blocks are laid out once their sizes are known. The tables in the store point into
 * these pools, so release_store_blocks ends the life of every list handed out from them.
 */
#include "instance/storage.hpp"

#include <algorithm>
#include <cstdlib>

#include "instance/arrays.hpp"

int32_t* occurrence_count = nullptr;
uint8_t* repeated_in_clause = nullptr;

namespace {

// A variable that occurs nowhere shares these one-entry lists instead of
// getting blocks of its own, so an announced count costs no memory.
occ_entry empty_var_list[1] = {make_occ_entry(-1, 0)};
int32_t empty_neighbor_list[1] = {0};

// The clause pool: entries in use and room. Its first size is four entries
// per announced clause (3-SAT exactly); it doubles when it must, and the
// pages of room never written cost nothing.
int64_t pool_used = 0;
int64_t pool_capacity = 0;
int64_t first_pool_entries = 0;

occ_entry* var_pool = nullptr;
int32_t* neighbor_pool = nullptr;
int64_t neighbor_pool_entries = 0;

void grow_pool(int64_t entries) {
    // The largest need wins: 100 announced clauses ask for 400 entries and get 1024, while 1000
    // get 4000.
    int64_t capacity = std::max({pool_capacity * 2, pool_used + entries, first_pool_entries, int64_t{1024}});
    if (static_cast<uint64_t>(capacity) > SIZE_MAX / sizeof(lit_entry)) throw std::bad_alloc();
    clause_lit.pool = static_cast<lit_entry*>(grow_zeroed(clause_lit.pool, sizeof(lit_entry) * pool_capacity,
                                                          sizeof(lit_entry) * static_cast<size_t>(capacity)));
    pool_capacity = capacity;
}

// Clause c is the first whose length differs from the ones before it: from
// here on each clause has its count and its list's offset.
void keep_per_clause(int32_t c) {
    int32_t* counts = nullptr;
    int64_t* offsets = nullptr;
    try {
        allocate_array(counts, clause_slots(num_clauses));
        allocate_array(offsets, clause_slots(num_clauses));
    } catch (const std::bad_alloc&) {
        // The tables are still untouched here, so the uniform layout stays valid when the second
        // allocation fails.
        release_array(counts);
        throw;
    }
    for (int32_t i = 0; i < c; ++i) {
        counts[i] = clause_lit_count.uniform;
        // With three literals per clause the stride is 4, so clauses 0, 1 and 2 start at 0, 4 and
        // 8.
        offsets[i] = i * clause_lit.stride;
    }
    clause_lit_count.counts = counts;
    clause_lit.offsets = offsets;
}

} // namespace

void allocate_store_arrays(int32_t vars, int32_t clauses) {
    // This zeroes first_pool_entries, so the new value has to be set after it.
    release_store_blocks();
    allocate_array(occurrence_count, 2 * var_slots(vars));
    allocate_array(repeated_in_clause, var_slots(vars));
    allocate_array(var_neighbor_count, var_slots(vars));
    allocate_array(var_neighbor, var_slots(vars));
    first_pool_entries = 4 * int64_t{clauses};
}

void release_occurrence_count() { release_array(occurrence_count); }

// Reserves room for count literals and the closing entry. The returned pointer is good only until
// the next append, since growing may move the pool.
lit_entry* append_clause_list(int32_t c, int32_t count) {
    const int64_t entries = int64_t{count} + 1;
    if (pool_capacity - pool_used < entries) grow_pool(entries);
    if (c == 0) {
        clause_lit_count.uniform = count;
        clause_lit.stride = entries;
    } else if (clause_lit_count.counts == nullptr && count != clause_lit_count.uniform) {
        keep_per_clause(c);
    }
    if (clause_lit_count.counts != nullptr) {
        clause_lit_count.counts[c] = count;
        clause_lit.offsets[c] = pool_used;
    }
    lit_entry* list = clause_lit.pool + pool_used;
    pool_used += entries;
    return list;
}

// Expects total_entries to be the sum of count plus one over the listed variables. Listed
// variables with 3 and 2 occurrences need 7 entries and start at 0 and 4. On false, a block
// already allocated stays held until release_store_blocks.
bool store_var_blocks(int64_t total_entries, const uint8_t* listed) {
    var_lit.none = empty_var_list;
    if (total_entries == 0) return true; // every variable has the empty list
    try {
        allocate_array(var_pool, total_entries);
        allocate_array(var_lit.lists, var_slots(num_vars));
    } catch (const std::bad_alloc&) {
        return false;
    }
    int64_t offset = 0;
    for (int32_t v = 0; v <= num_vars; ++v) {
        if (listed[v] == 0) {
            var_lit.lists[v] = empty_var_list;
        } else {
            var_lit.lists[v] = var_pool + offset;
            offset += var_lit_count[v] + 1;
        }
    }
    return true;
}

int32_t* store_neighbor_block(int64_t total_entries) {
    release_array(neighbor_pool);
    neighbor_pool_entries = 0;
    if (!fits_in_memory(sizeof(int32_t) * static_cast<uint64_t>(total_entries))) return nullptr;
    try {
        // At least one entry is requested, so a null result means failure and not an empty
        // formula.
        allocate_array(neighbor_pool, total_entries > 0 ? total_entries : 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    neighbor_pool_entries = total_entries > 0 ? total_entries : 1;
    return neighbor_pool;
}

void shrink_neighbor_block(int64_t used) {
    if (neighbor_pool == nullptr || used >= neighbor_pool_entries) return;
    // One entry is kept even when used is 0.
    shrink_zeroed(neighbor_pool, sizeof(int32_t) * static_cast<size_t>(std::max<int64_t>(used, 1)));
}

int32_t* empty_neighbors() { return empty_neighbor_list; }

void release_store_blocks() {
    release_zeroed(clause_lit.pool);
    release_array(clause_lit.offsets);
    release_array(clause_lit_count.counts);
    clause_lit = clause_list_table{};
    clause_lit_count = clause_count_table{};
    pool_used = pool_capacity = first_pool_entries = 0;
    release_array(var_pool);
    release_array(var_lit.lists);
    // The shared list is static, so it remains readable after the blocks are gone.
    var_lit.none = empty_var_list;
    release_array(neighbor_pool);
    neighbor_pool_entries = 0;
    release_array(occurrence_count);
    release_array(repeated_in_clause);
    release_array(var_neighbor_count);
    release_array(var_neighbor);
}
