// The formula in memory: sizes, clause lists, occurrence lists, neighbour
// lists, clause-length bounds and the instance class. Written by the reader
// and the builders only; read-only during the search, whose step reads
// these arrays directly.
#pragma once

#include <cstddef>
#include <cstdint>

// The capacities: the largest formula accepted has MAX_VARS - 1 variables
// and MAX_CLAUSES - 1 clauses.
inline constexpr int MAX_VARS = 2000010;
inline constexpr int MAX_CLAUSES = 10000000;

// A literal of a clause list, four bytes; a clause list ends with one whose
// var_index is 0. polarity is 1 for a positive literal, 0 for a negative
// one: the value that makes it true.
struct lit_entry {
    uint32_t polarity : 1;
    int32_t var_index : 31;
};
inline lit_entry make_lit_entry(int32_t var, int32_t polarity) {
    return lit_entry{static_cast<uint32_t>(polarity), var};
}

// An occurrence of a variable in its list, four bytes: the clause, and the
// polarity of the literal there. A variable list ends with clause_index -1.
struct occ_entry {
    uint32_t polarity : 1;
    int32_t clause_index : 31;
};
inline occ_entry make_occ_entry(int32_t clause, int32_t polarity) {
    return occ_entry{static_cast<uint32_t>(polarity), clause};
}

// The instance class, from the clause lengths; probtype holds one.
enum instance_class : int32_t {
    class_short_uniform = 0, // one clause length, at most 3
    class_uniform_4_5 = 1,   // one clause length, 4 or 5
    class_uniform_6_up = 2,  // one clause length, 6 or more
    class_mixed = 3,         // clauses of different lengths
};

// The clause lists stand one after another in one pool, each with its
// closing entry. With one clause length (the common case) nothing per
// clause is kept beside them: clause c's list starts at c times that
// length plus one, and its count is that length. Only where lengths differ
// are the counts and the lists' offsets held per clause. Read as arrays:
// clause_lit_count[c] and clause_lit[c].
struct clause_count_table {
    int32_t uniform = 0;       // every clause's count, while counts is null
    int32_t* counts = nullptr; // clause_slots entries where lengths differ
    int32_t operator[](size_t c) const { return counts == nullptr ? uniform : counts[c]; }
};
struct clause_list_table {
    lit_entry* pool = nullptr;  // every list, in clause order
    int64_t* offsets = nullptr; // where lengths differ: each list's start in pool
    int64_t stride = 0;         // else: the length plus the closing entry
    int64_t offset(size_t c) const { return offsets == nullptr ? static_cast<int64_t>(c) * stride : offsets[c]; }
    lit_entry* operator[](size_t c) const { return pool + offset(c); }
    bool empty() const { return pool == nullptr; } // nothing held
};

// A variable's list, where it has one (see below); the shared empty list
// of every other variable.
struct var_list_table {
    occ_entry** lists = nullptr; // var_slots entries, only once some variable repeats
    occ_entry* none = nullptr;   // the shared list of the closing entry alone
    occ_entry* operator[](size_t v) const { return lists == nullptr ? none : lists[v]; }
};

// A variable's count of occurrences, from its occurrence list
// (instance/occurrences.hpp, which defines it); nothing is kept for it.
struct formula;
struct var_count_table {
    const formula* owner;
    int32_t operator[](size_t v) const;
};

// One formula in memory. The search only reads it, so that any number of
// searches can share one.
struct formula {
    formula() = default;
    formula(const formula&) = delete; // its tables point into it
    formula& operator=(const formula&) = delete;
    ~formula(); // releases what it holds (free_memory, instance/reader.hpp)

    int32_t num_vars = 0;       // from the problem line
    int32_t num_clauses = 0;    // from the problem line
    int32_t min_clause_len = 0; // starts at num_vars, so it may exceed every length
    int32_t max_clause_len = 0;
    int32_t probtype = class_short_uniform; // an instance_class

    clause_count_table clause_lit_count; // literals of the clause, repeats counted
    clause_list_table clause_lit;        // clause_lit_count + 1 entries, file order
    var_count_table var_lit_count{this}; // occurrences of the variable
    var_list_table var_lit;              // its occurrences, ascending clause; see below
    // Sized to the formula when its problem line is read (var_slots
    // entries, instance/arrays.hpp).
    int32_t* var_neighbor_count = nullptr; // distinct other variables sharing a clause
    int32_t** var_neighbor = nullptr;      // those variables ascending, then 0
    // Both stay null where the formula has no neighbour lists
    // (neighbor_lists_wanted, below).
    // var_lit holds the list only for a variable that stands twice in some
    // clause (var_has_repeat, instance/occurrences.hpp), whose flips must take
    // its entries in this order; every other variable's is the empty list, and
    // its occurrences are read off the two parts of its occurrence list.

    // The occurrence lists and the clauses' variables (instance/occurrences.hpp).
    uint32_t** occ_begin = nullptr;
    uint32_t** occ_split = nullptr; // first negative occurrence
    uint32_t** occ_end = nullptr;
    uint8_t* var_has_repeat = nullptr;
    int32_t* clause_var_pool = nullptr; // see instance/occurrences.hpp
    int32_t uniform_clause_len = 0;
    uint32_t* occ_pool = nullptr;
    int64_t occ_pool_entries = 0; // its size: the occurrences, and room after each variable's (instance/append.hpp)

    // The first empty clause, which no assignment satisfies.
    int32_t first_empty_clause = -1;     // its number, -1 if none
    int64_t first_empty_clause_line = 0; // the line that ends it

    // The reader's scratch and the blocks behind the lists (instance/list_blocks.hpp).
    int32_t* occurrence_count = nullptr;
    uint8_t* repeated_in_clause = nullptr;
    int64_t pool_used = 0;
    int64_t pool_capacity = 0;
    int64_t clause_table_slots = 0; // of clause_lit_count.counts and clause_lit.offsets, where they are held
    int64_t first_pool_entries = 0;
    occ_entry* var_pool = nullptr;
    int32_t* neighbor_pool = nullptr;
    int64_t neighbor_pool_entries = 0;
    // A variable that occurs nowhere shares these one-entry lists instead
    // of getting blocks of its own, so an announced count costs no memory.
    occ_entry empty_var_list[1] = {{0, -1}};
    int32_t empty_neighbor_list[1] = {0};

    // Asked while the formula is read and built (instance/read_poll.hpp),
    // with read_poll_context; null: never.
    bool (*read_poll)(void* context) = nullptr;
    void* read_poll_context = nullptr;
};

// Large formulas get no neighbour lists (var_neighbor stays null) where
// their clauses are all of one length of three or more, or all of three
// literals at most: the search reads a variable's neighbours off the
// clauses its flip has just read (the 3-SAT records, the long clauses'
// lists, the short clauses' variables), and the lists would be the largest
// part of the formula and of its reading time; a 7-SAT variable of ratio 85
// has thousands of neighbours, and a few unit clauses (a library solve's
// assumptions) make uniform 3-SAT mixed. Smaller formulas, and those that
// mix long clauses, whose variables may share many of them, keep the lists:
// there a list costs fewer instructions than the clauses.
inline constexpr int32_t clause_neighbors_min_clauses = 1 << 18;
inline bool neighbor_lists_wanted(const formula& f) {
    if (f.num_clauses < clause_neighbors_min_clauses) return true;
    return !(f.uniform_clause_len >= 3 || f.max_clause_len <= 3);
}

// Instance class from the two length bounds.
int32_t classify(int32_t min_len, int32_t max_len);

// Uniform formulas of four literals and more take the long-clause strategy
// (secondary scores, probabilistic weighting); all others the 3-SAT one.
inline bool uses_long_clause_strategy(int32_t type) { return type == class_uniform_4_5 || type == class_uniform_6_up; }
