// The formula in memory: sizes, clause lists, occurrence lists, neighbour
// lists, clause-length bounds and the instance class. Written by the reader
// and the neighbourhood builder only; read-only during the search, whose
// step reads these arrays directly.
#pragma once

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

// Sized to the formula when its problem line is read (var_slots and
// clause_slots entries, instance/arrays.hpp).
extern int32_t* clause_lit_count;  // literals of the clause, repeats counted
extern lit_entry** clause_lit;     // clause_lit_count + 1 entries, file order
extern int32_t* var_lit_count;     // occurrences of the variable
extern occ_entry** var_lit;        // its occurrences, ascending clause; see below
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
