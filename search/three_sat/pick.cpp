#include <cassert>
#include <cstdlib>

#include "search/accelerators.hpp"

#include "search/dense_sets.hpp"
#include "search/random_source.hpp"
#include "search/solver.hpp"
#include "search/three_sat/aspiration_tree.hpp"
#include "search/three_sat/candidate_tree.hpp"
#include "search/three_sat/order.hpp"
#include "search/three_sat/strategy.hpp"

namespace {

// Aspiration: only a variable scoring above ave_weight qualifies, and a later
// entry can win only with a score at least that high. 0 when none does.
int32_t aspiration_walk(solver& s) {
    int32_t i = 0;
    while (i < s.unsatvar_stack_fill_pointer && s.three_sat.var_records[s.unsatvar_stack[i]].score <= s.ave_weight) ++i;
    if (i == s.unsatvar_stack_fill_pointer) return 0;
    int32_t best = s.unsatvar_stack[i];
    for (++i; i < s.unsatvar_stack_fill_pointer; ++i)
        if (candidate_better(s.three_sat.var_records, s.time_stamp, s.unsatvar_stack[i], best))
            best = s.unsatvar_stack[i];
    return best;
}

} // namespace

int32_t pick_var_3SAT(solver& s) {
    if (s.accelerators_chosen.candidate_tree &&
        (s.accelerators_on.candidate_tree || s.goodvar_stack_fill_pointer >= s.three_sat.candidate_tree_enter_size))
        if (const int32_t best = candidate_tree_pick(s)) return best;
    if (s.goodvar_stack_fill_pointer > 0) {
        int32_t best = s.goodvar_stack[0];
        for (int32_t i = 1; i < s.goodvar_stack_fill_pointer; ++i)
            if (candidate_better(s.three_sat.var_records, s.time_stamp, s.goodvar_stack[i], best))
                best = s.goodvar_stack[i];
        return best;
    }

    int32_t aspirant = 0;
    const bool answered = s.accelerators_chosen.aspiration_tree &&
                          (s.accelerators_on.aspiration_tree ||
                           s.unsatvar_stack_fill_pointer >= s.three_sat.aspiration_tree_enter_size) &&
                          aspiration_tree_pick(s, aspirant);
    if (!answered) aspirant = aspiration_walk(s);
    if (aspirant != 0) return aspirant;

    s.update_clause_weights(s);
    aspiration_tree_invalidate(s); // the step changed every member's score
    const int32_t c = s.unsat_stack[next_random(s.random) % s.unsat_stack_fill_pointer];
    assert(s.f->clause_lit_count[c] > 0 && "formulas with an empty clause never reach the search");
    const lit_entry* lits = s.f->clause_lit[c];
    int32_t best = lits[0].var_index;
    for (int32_t k = 1; k < s.f->clause_lit_count[c]; ++k)
        if (s.time_stamp[lits[k].var_index] < s.time_stamp[best]) best = lits[k].var_index;
    return best;
}
