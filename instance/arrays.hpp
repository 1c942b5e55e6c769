// The large arrays of the formula and of the search state, allocated once
// their counts are known. Their pages come zeroed from the kernel and cost
// nothing until touched, so a set that stays small stays cheap; large
// arrays ask for huge pages, since the step reads them at random positions.
// Blocks of a few kilobytes come from the heap instead, zeroed there, so
// that solving a small formula again and again makes no system call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

// When set, asked before every allocation below; true makes it fail as if
// memory had run out. The fuzz target uses it to reach every failure path.
extern bool (*allocation_fails)();

// Zeroed storage of bytes; throws std::bad_alloc when it cannot be had.
void* allocate_zeroed(size_t bytes);
// Takes what allocate_zeroed gave (nullptr is ignored).
void release_zeroed(void* p);
// What grow_zeroed gave (or nullptr), grown from old_bytes to new_bytes,
// the new ones zeroed; it may move. Throws std::bad_alloc, and then p is as
// it was. Released by release_zeroed. Small pages only: for blocks written
// in order and read seldom.
void* grow_zeroed(void* p, size_t old_bytes, size_t new_bytes);
// Gives back what lies past the first bytes of p, where the system lets
// it go without moving p (whole pages); else nothing.
void shrink_zeroed(void* p, size_t bytes);

// False when bytes, all of them to be written, exceed the memory this
// process can still get (the system's available memory and swap, and the
// control group's limit where one is set). Lazily touched arrays need not
// ask; a block that will be filled whole, and whose size the formula's
// shape can make quadratic, does: refused, it ends the run as out of memory
// instead of having the kernel kill the process halfway through.
bool fits_in_memory(uint64_t bytes);

// Entries of the per-variable arrays (index 0 unused, and slack past
// num_vars for reads a vector wide) and of the per-clause ones.
int64_t var_slots(int64_t vars);
int64_t clause_slots(int64_t clauses);

template <typename T>
void release_array(T*& p) {
    release_zeroed(const_cast<void*>(static_cast<const void*>(p)));
    p = nullptr;
}

// Replaces p by n zeroed entries.
template <typename T>
void allocate_array(T*& p, int64_t n) {
    release_array(p);
    if (n < 0 || static_cast<uint64_t>(n) > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    p = static_cast<T*>(allocate_zeroed(sizeof(T) * static_cast<size_t>(n)));
}
