// Clauses added to a built formula in place, as the reader would have built
// them after the others, so that a library solve after a few added clauses
// does not build the whole formula again.
#pragma once

#include <cstdint>

struct formula;

// Appends the clause of count literals to f, the next clause after its
// last, where that needs nothing rebuilt: f has one clause length, of three
// or more, the same as this clause's, and no neighbour lists
// (neighbor_lists_wanted), and the clause's variables are f's, each once in
// it and none in a clause twice. Else false, and f is as it was: the caller
// builds the formula anew. Throws std::bad_alloc when memory runs out (f is
// then as it was, or holds the clause).
bool append_clause(formula& f, const int32_t* lits, int32_t count);
