// DIMACS CNF reader: fills the instance store from a file.
#pragma once

#include <cstdint>
#include <string>

#include "instance/source.hpp"
#include "instance/store.hpp"

extern int32_t temp_lit[MAX_VARS]; // literals of the clause being read, signed

extern int32_t first_empty_clause;      // number of the first empty clause, -1 if none
extern int64_t first_empty_clause_line; // the line that ends it

enum class read_status { ok, over_capacity, malformed };

// Reads a whole formula from src into the store. name is what messages call
// the file. On failure the store's lists are released and message holds the
// one line to print; nothing is printed here.
read_status read_formula(input_source& src, const char* name, std::string& message);

// Returns false when path cannot be opened. On any other failure it prints
// the reason and ends the process with status 255.
bool build_instance(const char* path);

// Releases every list block of the current instance (clause, variable and
// neighbour lists, their compact copies, the neighbour rows). Counts and
// scalars keep their values; nothing may read the lists afterwards.
void free_memory();

inline constexpr const char* capacity_message =
    "the size of instance exceeds out limitation, please enlarge MAX_VARS and (or) MAX_CLAUSES.";
