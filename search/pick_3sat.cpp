#include <cassert>
#include <cstdlib>

#include "search/accelerators.hpp"
#include "search/aspiration_tree.hpp"
#include "search/candidate_tree.hpp"
#include "search/order.hpp"
#include "search/pick.hpp"
#include "search/random_source.hpp"
#include "search/slots.hpp"
#include "search/state.hpp"

namespace {

// Aspiration: only a variable scoring above ave_weight qualifies, and a later
// entry can win only with a score at least that high. 0 when none does.
int32_t aspiration_walk() {
    int32_t i = 0;
    while (i < unsatvar_stack_fill_pointer && var_records[unsatvar_stack[i]].score <= ave_weight) ++i;
    if (i == unsatvar_stack_fill_pointer) return 0;
    int32_t best = unsatvar_stack[i];
    for (++i; i < unsatvar_stack_fill_pointer; ++i)
        if (candidate_better(unsatvar_stack[i], best)) best = unsatvar_stack[i];
    return best;
}

} // namespace

int32_t pick_var_3SAT() {
    if (accelerators_chosen.candidate_tree &&
        (accelerators_on.candidate_tree || goodvar_stack_fill_pointer >= candidate_tree_enter_size))
        if (const int32_t best = candidate_tree_pick()) return best;
    if (goodvar_stack_fill_pointer > 0) {
        int32_t best = goodvar_stack[0];
        for (int32_t i = 1; i < goodvar_stack_fill_pointer; ++i)
            if (candidate_better(goodvar_stack[i], best)) best = goodvar_stack[i];
        return best;
    }

    int32_t aspirant = 0;
    const bool answered = accelerators_chosen.aspiration_tree &&
                          (accelerators_on.aspiration_tree ||
                           unsatvar_stack_fill_pointer >= aspiration_tree_enter_size) &&
                          aspiration_tree_pick(aspirant);
    if (!answered) aspirant = aspiration_walk();
    if (aspirant != 0) return aspirant;

    update_clause_weights();
    aspiration_tree_invalidate(); // the step changed every member's score
    const int32_t c = unsat_stack[next_random(search_random) % unsat_stack_fill_pointer];
    assert(clause_lit_count[c] > 0 && "formulas with an empty clause never reach the search");
    const lit_entry* lits = clause_lit[c];
    int32_t best = lits[0].var_index;
    for (int32_t k = 1; k < clause_lit_count[c]; ++k)
        if (time_stamp[lits[k].var_index] < time_stamp[best]) best = lits[k].var_index;
    return best;
}
