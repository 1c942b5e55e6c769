#include <cassert>
#include <cstdlib>

#include "search/pick.hpp"
#include "search/random_source.hpp"
#include "search/slots.hpp"
#include "search/state.hpp"

namespace {

// Stamps lie in 0 .. max_flips - 1, so the difference fits in 32 bits.
inline bool within_window(int32_t v, int32_t b) {
    int32_t d = time_stamp[v] - time_stamp[b];
    return (d < 0 ? -d : d) < delta_age;
}

// Stages 1 and 2: score first; on equal scores, pscore inside the age
// window and age outside it. Not transitive, so the scan order matters.
inline bool wins_candidate(int32_t v, int32_t b) {
    if (large_score[v] != large_score[b]) return large_score[v] > large_score[b];
    if (within_window(v, b)) return pscore[v] > pscore[b];
    return time_stamp[v] < time_stamp[b];
}

// Stage 3: age first outside the window; inside it, score then pscore.
inline bool wins_walk(int32_t v, int32_t b) {
    if (!within_window(v, b)) return time_stamp[v] < time_stamp[b];
    return large_score[v] > large_score[b] || (large_score[v] == large_score[b] && pscore[v] > pscore[b]);
}

} // namespace

int32_t pick_var_large() {
    if (goodvar_stack_fill_pointer > 0) {
        int32_t best = goodvar_stack[0];
        for (int32_t i = 1; i < goodvar_stack_fill_pointer; ++i)
            if (wins_candidate(goodvar_stack[i], best)) best = goodvar_stack[i];
        return best;
    }

    int32_t i = 0;
    while (i < unsatvar_stack_fill_pointer && large_score[unsatvar_stack[i]] <= ave_weight) ++i;
    if (i < unsatvar_stack_fill_pointer) {
        int32_t best = unsatvar_stack[i];
        for (++i; i < unsatvar_stack_fill_pointer; ++i)
            if (wins_candidate(unsatvar_stack[i], best)) best = unsatvar_stack[i];
        return best;
    }

    update_clause_weights(); // draws first; the clause draw comes after it
    const int32_t c = unsat_stack[next_random(search_random) % unsat_stack_fill_pointer];
    assert(clause_lit_count[c] > 0 && "formulas with an empty clause never reach the search");
    const lit_entry* lits = clause_lit[c];
    int32_t best = lits[0].var_index;
    for (int32_t k = 1; k < clause_lit_count[c]; ++k)
        if (wins_walk(lits[k].var_index, best)) best = lits[k].var_index;
    return best;
}
