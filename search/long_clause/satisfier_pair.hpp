// The satisfier pair of a clause with two true entries, which the secondary
// score needs: taken afresh at a try's start and where a flip cannot tell
// it from the truth mask.
#pragma once

#include <cstdint>

#include "search/solver.hpp"

// Clause c holds two true entries: its first two in clause order become the
// pair, each losing one unit of pscore (a variable true twice is both).
inline void take_true_pair(solver& s, int32_t c) {
    long_clause_state& l = s.long_clause;
    bool first = true;
    for (const lit_entry* e = s.f->clause_lit[c]; e->var_index != 0; ++e) {
        const int32_t x = e->var_index;
        if (s.cur_soln[x] != e->polarity) continue;
        --l.pscore[x];
        if (!first) {
            l.sat_var2_of(c) = x;
            return;
        }
        l.sat_var_of(c) = x;
        first = false;
    }
}
