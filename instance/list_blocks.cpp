#include "instance/list_blocks.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "instance/arrays.hpp"

namespace {

void grow_pool(formula& f, int64_t entries) {
    // Doubling keeps the number of moves small. The first growth takes the estimate instead: 1000
    // clauses give 4000 entries, exactly enough for three literals and a closing entry each, while
    // 100 clauses get the minimum of 1024.
    int64_t capacity = std::max({f.pool_capacity * 2, f.pool_used + entries, f.first_pool_entries, int64_t{1024}});
    if (static_cast<uint64_t>(capacity) > SIZE_MAX / sizeof(lit_entry)) throw std::bad_alloc();
    f.clause_lit.pool = static_cast<lit_entry*>(grow_zeroed(f.clause_lit.pool, sizeof(lit_entry) * f.pool_capacity,
                                                            sizeof(lit_entry) * static_cast<size_t>(capacity)));
    f.pool_capacity = capacity;
}

// Clause c is the first whose length differs from the ones before it: from
// here on each clause has its count and its list's offset.
void keep_per_clause(formula& f, int32_t c) {
    int32_t* counts = nullptr;
    int64_t* offsets = nullptr;
    try {
        allocate_array(counts, clause_slots(f.num_clauses));
        allocate_array(offsets, clause_slots(f.num_clauses));
    } catch (const std::bad_alloc&) {
        release_array(counts);
        throw;
    }
    for (int32_t i = 0; i < c; ++i) {
        counts[i] = f.clause_lit_count.uniform;
        offsets[i] = i * f.clause_lit.stride;
    }
    f.clause_lit_count.counts = counts;
    f.clause_lit.offsets = offsets;
    f.clause_table_slots = clause_slots(f.num_clauses);
}

} // namespace

void allocate_store_arrays(formula& f, int32_t vars, int32_t clauses) {
    release_store_blocks(f);
    allocate_array(f.occurrence_count, 2 * var_slots(vars));
    allocate_array(f.repeated_in_clause, var_slots(vars));
    allocate_array(f.var_neighbor_count, var_slots(vars));
    allocate_array(f.var_neighbor, var_slots(vars));
    // Set after the release above, which zeroes it.
    f.first_pool_entries = 4 * int64_t{clauses};
}

void release_occurrence_count(formula& f) { release_array(f.occurrence_count); }

lit_entry* append_clause_list(formula& f, int32_t c, int32_t count) {
    const int64_t entries = int64_t{count} + 1;
    if (f.pool_capacity - f.pool_used < entries) grow_pool(f, entries);
    if (c == 0) {
        f.clause_lit_count.uniform = count;
        f.clause_lit.stride = entries;
    } else if (f.clause_lit_count.counts == nullptr && count != f.clause_lit_count.uniform) {
        keep_per_clause(f, c);
    }
    if (f.clause_lit_count.counts != nullptr) {
        f.clause_lit_count.counts[c] = count;
        f.clause_lit.offsets[c] = f.pool_used;
    }
    // Taken only after any growth, since the pool may have moved.
    lit_entry* list = f.clause_lit.pool + f.pool_used;
    f.pool_used += entries;
    return list;
}

// Returns false when memory runs out. total_entries must equal the sum of count + 1 over the
// listed variables, as nothing here checks it: listed variables with 2 and 3 occurrences start at
// 0 and 3 and need 7 entries.
bool store_var_blocks(formula& f, int64_t total_entries, const uint8_t* listed) {
    f.var_lit.none = f.empty_var_list;
    if (total_entries == 0) return true; // every variable has the empty list
    try {
        allocate_array(f.var_pool, total_entries);
        allocate_array(f.var_lit.lists, var_slots(f.num_vars));
    } catch (const std::bad_alloc&) {
        return false;
    }
    int64_t offset = 0;
    for (int32_t v = 0; v <= f.num_vars; ++v) {
        if (listed[v] == 0) {
            f.var_lit.lists[v] = f.empty_var_list;
        } else {
            f.var_lit.lists[v] = f.var_pool + offset;
            offset += f.var_lit_count[v] + 1;
        }
    }
    return true;
}

int32_t* store_neighbor_block(formula& f, int64_t total_entries) {
    release_array(f.neighbor_pool);
    f.neighbor_pool_entries = 0;
    if (!fits_in_memory(sizeof(int32_t) * static_cast<uint64_t>(total_entries))) return nullptr;
    try {
        // At least one entry, so that a null result can only mean failure.
        allocate_array(f.neighbor_pool, total_entries > 0 ? total_entries : 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    f.neighbor_pool_entries = total_entries > 0 ? total_entries : 1;
    return f.neighbor_pool;
}

void shrink_neighbor_block(formula& f, int64_t used) {
    if (f.neighbor_pool == nullptr || used >= f.neighbor_pool_entries) return;
    shrink_zeroed(f.neighbor_pool, sizeof(int32_t) * static_cast<size_t>(std::max<int64_t>(used, 1)));
}

int32_t* empty_neighbors(formula& f) { return f.empty_neighbor_list; }

void release_neighbor_lists(formula& f) {
    release_array(f.neighbor_pool);
    f.neighbor_pool_entries = 0;
    release_array(f.var_neighbor_count);
    release_array(f.var_neighbor);
}

void release_store_blocks(formula& f) {
    release_zeroed(f.clause_lit.pool);
    release_array(f.clause_lit.offsets);
    release_array(f.clause_lit_count.counts);
    f.clause_table_slots = 0;
    f.clause_lit = clause_list_table{};
    f.clause_lit_count = clause_count_table{};
    f.pool_used = f.pool_capacity = f.first_pool_entries = 0;
    release_array(f.var_pool);
    release_array(f.var_lit.lists);
    f.var_lit.none = f.empty_var_list;
    release_neighbor_lists(f);
    release_array(f.occurrence_count);
    release_array(f.repeated_in_clause);
}

void settle_clause_lists(formula& f) {
    lit_entry* settled = nullptr;
    allocate_array(settled, f.pool_used > 0 ? f.pool_used : 1);
    std::memcpy(settled, f.clause_lit.pool, sizeof(lit_entry) * static_cast<size_t>(f.pool_used));
    release_zeroed(f.clause_lit.pool);
    f.clause_lit.pool = settled;
    f.pool_capacity = f.pool_used > 0 ? f.pool_used : 1;
}
