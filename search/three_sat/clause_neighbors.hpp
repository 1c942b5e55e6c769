// A variable's neighbours read off the records of its clauses, for uniform
// 3-SAT formulas without neighbour lists (accelerators clause_neighbors),
// or of formulas whose clauses have at most three literals, whose records
// hold their variables too. The flip has just read those records, so they
// cost no further miss, where a list is a line or two that only the
// neighbour pass reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "instance/occurrences.hpp"
#include "search/solver.hpp"

// The other two variables of every clause of v, in clause order and with
// repeats: a visit must be harmless the second time. An occurrence code
// holds v's position in the clause (0 to 2), which names the other two. If
// v stands twice in a clause, v itself is met too. Where the lengths differ
// (or are 1 or 2), every variable of each clause, v among them.
template <typename Visit>
[[gnu::always_inline]] inline void for_each_clause_neighbor(solver& s, int32_t v, Visit visit) {
    const flip_record& f = s.three_sat.flip_records[v];
    const uint32_t* const end = f.occurrences + (f.entries & ~repeat_bit);
    if (s.f->uniform_clause_len != 3) [[unlikely]] {
        for (const uint32_t* o = f.occurrences; o != end; ++o) {
            const int32_t* vars = s.three_sat.clause_records[*o >> occ_clause_shift].vars;
            for (int32_t k = 0; k < 3; ++k)
                if (vars[k] != 0) visit(vars[k]);
        }
        return;
    }
    for (const uint32_t* o = f.occurrences; o != end; ++o) {
        const int32_t* vars = s.three_sat.clause_records[*o >> occ_clause_shift].vars;
        const uint32_t p = *o & occ_position_mask;
        visit(vars[p == 0]);       // 1, 0, 0
        visit(vars[2 - (p >> 1)]); // 2, 2, 1
    }
}

// The walk of a neighbour pass. v, met where it stands twice in a clause,
// is no neighbour of its own: with its score at 0 for the walk it is taken
// for no candidate, and it ends with conf_change 0, as its flip left it.
template <typename Visit>
[[gnu::always_inline]] inline void walk_neighbor_pass(solver& s, int32_t v, Visit visit) {
    var_record& own = s.three_sat.var_records[v];
    const int32_t own_score = own.score;
    own.score = 0;
    for_each_clause_neighbor(s, v, visit);
    own.score = own_score;
    own.conf_change = false;
}

// The list passes append new candidates in ascending order, which decides
// their positions; here they come in clause order, repeats included. They
// are few, so a sort by insertion.
template <typename Push>
inline void push_ascending(int32_t* pending, size_t n, Push push) {
    for (size_t i = 1; i < n; ++i) {
        const int32_t x = pending[i];
        size_t j = i;
        for (; j > 0 && pending[j - 1] > x; --j) pending[j] = pending[j - 1];
        pending[j] = x;
    }
    for (size_t i = 0; i < n; ++i)
        if (i == 0 || pending[i] != pending[i - 1]) push(pending[i]);
}
