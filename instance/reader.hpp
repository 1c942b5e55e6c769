// DIMACS CNF reader: fills a formula from a file.
#pragma once

#include <cstdint>
#include <string>

#include "instance/builder.hpp" // first_empty_clause
#include "instance/formula.hpp"
#include "instance/read_poll.hpp"
#include "instance/source.hpp"

enum class read_status { ok, over_capacity, malformed, out_of_memory, stopped };

// The formula's read_poll is asked now and then while it is read and built
// (at every buffer of input, and every so many clauses or variables of
// each building pass); true stops the reading there: read_formula releases
// the lists and returns read_status::stopped with an empty message. A time
// limit or an interrupt so need not wait for a large formula to be read. It
// must not touch the formula.

// The reading takes what the algorithm defines: a problem line read as
// "%s %s %d %d" would, exactly the announced clauses, anything after them
// ignored. strict refuses a problem line that is not "p cnf V C" and
// anything but comments and a SATLIB trailer ("%" then "0") after the
// announced clauses.
struct read_options {
    bool strict = false;
};

// Reads a whole formula from src into f, and the source to its end:
// a read failure anywhere (compressed data that fails its check, say) is an
// error, even behind the announced clauses. name is what messages call the
// file. On failure f's lists are released and message holds the
// one line to print; nothing is printed here. Where the file holds what the
// reading lets pass (without strict), warning (if given) gets one line that
// says so, else it is left empty.
read_status read_formula(formula& f, input_source& src, const char* name, std::string& message,
                         const read_options& options = {}, std::string* warning = nullptr);

// Releases f's storage (its arrays, the clause, variable
// and neighbour lists and their compact copies). The
// scalars (num_vars, num_clauses, ...) keep their values.
void free_memory(formula& f);

inline constexpr const char* capacity_message =
    "the size of instance exceeds out limitation, please enlarge MAX_VARS and (or) MAX_CLAUSES.";
