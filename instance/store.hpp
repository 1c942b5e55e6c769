// The formula in memory: sizes, clause lists, occurrence lists, neighbour
// lists, clause-length bounds and the instance class. Written by the reader
// and the neighbourhood builder only; read-only during the search, whose
// step reads these arrays directly.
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

extern int32_t num_vars;       // from the problem line
extern int32_t num_clauses;    // from the problem line
extern int32_t min_clause_len; // starts at num_vars, so it may exceed every length
extern int32_t max_clause_len;
extern int32_t probtype; // an instance_class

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
    lit_entry* pool = nullptr;   // every list, in clause order
    int64_t* offsets = nullptr;  // where lengths differ: each list's start in pool
    int64_t stride = 0;          // else: the length plus the closing entry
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
struct var_count_table {
    int32_t operator[](size_t v) const;
};

extern clause_count_table clause_lit_count; // literals of the clause, repeats counted
extern clause_list_table clause_lit;        // clause_lit_count + 1 entries, file order
extern var_count_table var_lit_count;       // occurrences of the variable
extern var_list_table var_lit;              // its occurrences, ascending clause; see below
// Sized to the formula when its problem line is read (var_slots entries,
// instance/arrays.hpp).
extern int32_t* var_neighbor_count; // distinct other variables sharing a clause
extern int32_t** var_neighbor;      // those variables ascending, then 0
// var_lit holds the list only for a variable that stands twice in some
// clause (var_has_repeat, instance/occurrences.hpp), whose flips must take
// its entries in this order; every other variable's is the empty list, and
// its occurrences are read off the two parts of its occurrence list.

// Instance class from the two length bounds.
int32_t classify(int32_t min_len, int32_t max_len);

// Uniform formulas of four literals and more take the long-clause strategy
// (secondary scores, probabilistic weighting); all others the 3-SAT one.
inline bool uses_long_clause_strategy(int32_t type) { return type == class_uniform_4_5 || type == class_uniform_6_up; }
