#include <cassert>
#include <cstdlib>

#include "search/dense_sets.hpp"
#include "search/long_clause/candidate_blocks.hpp"
#include "search/long_clause/strategy.hpp"
#include "search/random_source.hpp"
#include "search/solver.hpp"

namespace {

// Stamps lie in 0 .. max_flips - 1, so the difference fits in 32 bits.
inline bool within_window(solver& s, int32_t v, int32_t b) {
    int32_t d = s.time_stamp[v] - s.time_stamp[b];
    return (d < 0 ? -d : d) < s.long_clause.delta_age;
}

// Stages 1 and 2: score first; on equal scores, pscore inside the age
// window and age outside it. Not transitive, so the scan order matters.
inline bool wins_candidate(solver& s, int32_t v, int32_t b) {
    if (s.long_clause.score[v] != s.long_clause.score[b]) return s.long_clause.score[v] > s.long_clause.score[b];
    if (within_window(s, v, b)) return s.long_clause.pscore[v] > s.long_clause.pscore[b];
    return s.time_stamp[v] < s.time_stamp[b];
}

// Stage 3: age first outside the window; inside it, score then pscore.
inline bool wins_walk(solver& s, int32_t v, int32_t b) {
    if (!within_window(s, v, b)) return s.time_stamp[v] < s.time_stamp[b];
    return s.long_clause.score[v] > s.long_clause.score[b] ||
           (s.long_clause.score[v] == s.long_clause.score[b] && s.long_clause.pscore[v] > s.long_clause.pscore[b]);
}

} // namespace

int32_t pick_var_large(solver& s) {
    if (candidate_blocks_on(s) && s.goodvar_stack_fill_pointer > 0) return candidate_blocks_pick(s);
    if (s.goodvar_stack_fill_pointer > 0) {
        int32_t best = s.goodvar_stack[0];
        for (int32_t i = 1; i < s.goodvar_stack_fill_pointer; ++i)
            if (wins_candidate(s, s.goodvar_stack[i], best)) best = s.goodvar_stack[i];
        return best;
    }

    int32_t i = 0;
    while (i < s.unsatvar_stack_fill_pointer && s.long_clause.score[s.unsatvar_stack[i]] <= s.ave_weight) ++i;
    if (i < s.unsatvar_stack_fill_pointer) {
        int32_t best = s.unsatvar_stack[i];
        for (++i; i < s.unsatvar_stack_fill_pointer; ++i)
            if (wins_candidate(s, s.unsatvar_stack[i], best)) best = s.unsatvar_stack[i];
        return best;
    }

    s.update_clause_weights(s); // draws first; the clause draw comes after it
    const int32_t c = s.unsat_stack[next_random(s.random) % s.unsat_stack_fill_pointer];
    assert(s.f->clause_lit_count[c] > 0 && "formulas with an empty clause never reach the search");
    const lit_entry* lits = s.f->clause_lit[c];
    int32_t best = lits[0].var_index;
    for (int32_t k = 1; k < s.f->clause_lit_count[c]; ++k)
        if (wins_walk(s, lits[k].var_index, best)) best = lits[k].var_index;
    return best;
}
