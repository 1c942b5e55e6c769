#include "instance/storage.hpp"

#include <cstdlib>

#include "instance/arrays.hpp"

namespace {

// A variable that occurs nowhere shares these one-entry lists instead of
// getting blocks of its own, so an announced count costs no memory.
occ_entry empty_var_list[1] = {make_occ_entry(-1, 0)};
int32_t empty_neighbor_list[1] = {0};

// Clause lists live in chunks that never move once handed out, so the
// pointers stay valid while the file is still being read. Chunks grow
// geometrically, which keeps small formulas small and large ones contiguous.
struct chunk {
    chunk* next;
    int64_t capacity;
    int64_t used;
    lit_entry entries[1];
};
chunk* arena_head = nullptr;
constexpr int64_t first_chunk_entries = 1 << 12;
constexpr int64_t max_chunk_entries = 1 << 22;

occ_entry* var_pool = nullptr;
int32_t* neighbor_pool = nullptr;

chunk* new_chunk(int64_t capacity) {
    void* raw = nullptr;
    try {
        raw = allocate_zeroed(sizeof(chunk) + sizeof(lit_entry) * (capacity - 1));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    chunk* c = static_cast<chunk*>(raw);
    c->next = arena_head;
    c->capacity = capacity;
    c->used = 0;
    arena_head = c;
    return c;
}

} // namespace

void allocate_store_arrays(int32_t vars, int32_t clauses) {
    allocate_array(clause_lit_count, clause_slots(clauses));
    allocate_array(clause_lit, clause_slots(clauses));
    allocate_array(var_lit_count, var_slots(vars));
    allocate_array(var_lit, var_slots(vars));
    allocate_array(var_neighbor_count, var_slots(vars));
    allocate_array(var_neighbor, var_slots(vars));
}

lit_entry* store_clause_block(int32_t entries) {
    chunk* c = arena_head;
    if (c == nullptr || c->capacity - c->used < entries) {
        int64_t capacity = c == nullptr ? first_chunk_entries : c->capacity * 2;
        if (capacity > max_chunk_entries) capacity = max_chunk_entries;
        if (capacity < entries) capacity = entries;
        c = new_chunk(capacity);
        if (c == nullptr) return nullptr;
    }
    lit_entry* block = c->entries + c->used;
    c->used += entries;
    return block;
}

bool store_var_blocks(int64_t total_entries, const uint8_t* listed) {
    if (total_entries > 0) {
        try {
            allocate_array(var_pool, total_entries);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    int64_t offset = 0;
    for (int32_t v = 1; v <= num_vars; ++v) {
        if (listed[v] == 0) {
            var_lit[v] = empty_var_list;
        } else {
            var_lit[v] = var_pool + offset;
            offset += var_lit_count[v] + 1;
        }
    }
    return true;
}

int32_t* store_neighbor_block(int64_t total_entries) {
    release_array(neighbor_pool);
    if (!fits_in_memory(sizeof(int32_t) * static_cast<uint64_t>(total_entries))) return nullptr;
    try {
        allocate_array(neighbor_pool, total_entries > 0 ? total_entries : 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return neighbor_pool;
}

int32_t* empty_neighbors() { return empty_neighbor_list; }

void release_store_blocks() {
    while (arena_head != nullptr) {
        chunk* next = arena_head->next;
        release_zeroed(arena_head);
        arena_head = next;
    }
    release_array(var_pool);
    release_array(neighbor_pool);
    release_array(clause_lit_count);
    release_array(clause_lit);
    release_array(var_lit_count);
    release_array(var_lit);
    release_array(var_neighbor_count);
    release_array(var_neighbor);
}
