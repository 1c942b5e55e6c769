// Clauses added to a built formula in place, as the reader would have built
// them after the others, so that a library solve after a few added clauses,
// or under assumptions, does not build the whole formula again.
#pragma once

#include <cstdint>

struct formula;

// Appends the clause of count literals to f, the next clause after its
// last, where that needs nothing rebuilt: f has no neighbour lists
// (neighbor_lists_wanted) and keeps none with the clause, that is, the
// clause has f's one length (three or more) or f's clauses and it have at
// most three literals; and the clause's variables are f's, each once in it
// and none in a clause twice. The class follows the lengths. Else false,
// and f is as it was: the caller builds the formula anew. Throws
// std::bad_alloc when memory runs out (f is then as it was, or holds the
// clause).
bool append_clause(formula& f, const int32_t* lits, int32_t count);

// Gives f the variables up to vars (none of them in a clause yet), as a
// read of a problem line that announces them would, where f has no
// neighbour lists nor variables listed for their repeats. Else false, and
// f is as it was. Throws std::bad_alloc when memory runs out (f is then as
// it was, with room for more).
bool grow_variables(formula& f, int32_t vars);

// What a removal of appended clauses puts back.
struct formula_end {
    int32_t num_clauses;
    int64_t pool_used;
    int32_t min_clause_len, max_clause_len, uniform_clause_len, probtype;
    bool per_clause; // the clauses' counts and offsets were held
};
formula_end end_of(const formula& f);

// Takes the clauses appended since end back out: f is then as it was then,
// but for room in its blocks.
void remove_appended(formula& f, const formula_end& end);
