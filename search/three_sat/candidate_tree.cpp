#include "search/three_sat/candidate_tree.hpp"

#include <algorithm>
#include <cassert>
#include <functional>
#include <new>
#include <vector>

#include "instance/formula.hpp"
#include "search/accelerators.hpp"
#include "search/dense_sets.hpp"
#include "search/three_sat/aspiration_tree.hpp"
#include "search/three_sat/clause_neighbors.hpp"
#include "search/three_sat/position_tree.hpp"

// A walk over the set costs about as much as the tree's upkeep at some 128
// members: on a 100,000-variable 3-SAT formula, entering at 2,048 left
// walks of a thousand members at every step for most of the first million.

namespace {

void push_member(solver& s, int32_t x) {
    s.three_sat.candidate_position[x] = s.goodvar_stack_fill_pointer;
    push_goodvar(s, s.three_sat, x);
    s.three_sat.candidate_tree.refresh(static_cast<size_t>(s.three_sat.candidate_position[x]));
}

void enter(solver& s) {
    for (int32_t p = 0; p < s.goodvar_stack_fill_pointer; ++p) {
        const int32_t x = s.goodvar_stack[p];
        s.three_sat.candidate_position[x] = p;
        assert(s.three_sat.var_records[x].score > 0 && "a flip's full clean-up ran since the last weighting step");
    }
    s.three_sat.candidate_tree.rebuild();
    s.accelerators_on.candidate_tree = true;
}

// The clean-up's removals, highest position first.
void remove_doomed(solver& s) {
    std::sort(s.three_sat.candidate_doomed.begin(), s.three_sat.candidate_doomed.end(), std::greater<>());
    for (int32_t p : s.three_sat.candidate_doomed) {
        const int32_t x = s.goodvar_stack[p];
        const int32_t top = --s.goodvar_stack_fill_pointer;
        s.three_sat.var_records[x].in_goodvar = 0;
        if (p != top) {
            const int32_t moved = s.goodvar_stack[top];
            s.goodvar_stack[p] = moved;
            s.three_sat.candidate_position[moved] = p;
        }
        s.three_sat.candidate_tree.refresh(static_cast<size_t>(top));
        if (p != top) s.three_sat.candidate_tree.refresh(static_cast<size_t>(p));
    }
}

} // namespace

bool candidate_tree_pays_off(solver& s) {
    return s.f->num_vars >= std::max(s.three_sat.candidate_tree_min_vars, s.three_sat.candidate_tree_enter_size);
}

bool prepare_candidate_tree(solver& s) {
    try {
        const size_t capacity = static_cast<size_t>(s.f->num_vars);
        s.three_sat.candidate_tree.reserve(capacity, s.goodvar_stack);
        s.three_sat.candidate_position.assign(capacity + 1, 0);
        s.three_sat.candidate_doomed.reserve(s.three_sat.candidate_position.size());
    } catch (const std::bad_alloc&) {
        s.three_sat.candidate_tree.reserve(0, nullptr);
        return false;
    }
    return true;
}

int32_t candidate_tree_pick(solver& s) {
    const int32_t fill = s.goodvar_stack_fill_pointer;
    if (s.accelerators_on.candidate_tree && fill < s.three_sat.candidate_tree_leave_size)
        s.accelerators_on.candidate_tree = false;
    if (!s.accelerators_on.candidate_tree) {
        if (fill < s.three_sat.candidate_tree_enter_size) return 0;
        enter(s);
    }
    return s.three_sat.candidate_tree.best();
}

// The walk from the top drops every member without a positive score and
// moves the top member into its slot. A member that is examined is always
// the one first there, and the top member moved down always one that stays,
// so it is enough to visit the members that can have lost their score by
// descending s.three_sat.candidate_position. While the tree is on, no weighting step runs (they
// run only when the set is empty), so those are v and its neighbours.
void candidate_tree_clean(solver& s, int32_t v) {
    s.three_sat.candidate_doomed.clear();
    auto consider = [&s](int32_t x) {
        if (s.three_sat.var_records[x].in_goodvar && s.three_sat.var_records[x].score <= 0)
            s.three_sat.candidate_doomed.push_back(s.three_sat.candidate_position[x]);
    };
    consider(v);
    for (const int32_t* n = s.three_sat.flip_records[v].neighbors; *n != 0; ++n) consider(*n);
    remove_doomed(s);
}

// As the list pass, and every neighbour that stays a member is refreshed:
// its score may have changed. v itself is no member now: it had a positive
// score if it was one, and the flip turned its sign.
void candidate_tree_update_neighbors(solver& s, int32_t v) {
    for (const int32_t* n = s.three_sat.flip_records[v].neighbors; *n != 0; ++n) {
        const int32_t x = *n;
        s.three_sat.var_records[x].conf_change = true;
        if (s.three_sat.var_records[x].in_goodvar)
            s.three_sat.candidate_tree.refresh(static_cast<size_t>(s.three_sat.candidate_position[x]));
        else if (s.three_sat.var_records[x].score > 0)
            push_member(s, x);
    }
    assert(!s.three_sat.var_records[v].in_goodvar);
}

// Both in one walk over the records of v's clauses, which meets a neighbour
// once per clause it shares with v: a member is doomed once (its flag goes
// at once), the survivors are refreshed after the removals have moved
// members, and the new members come last, in ascending order. Note: the
// aspiration tree's notes of the neighbours too.
void candidate_tree_clause_pass(solver& s, int32_t v, bool note) {
    s.three_sat.candidate_doomed.clear();
    var_record& own = s.three_sat.var_records[v];
    if (own.in_goodvar && own.score <= 0) {
        s.three_sat.candidate_doomed.push_back(s.three_sat.candidate_position[v]);
        own.in_goodvar = 0;
    }
    // Each meeting adds to one list at most: the new members from the
    // rows' front, the survivors from their back.
    int32_t* const joining = s.flip_rows;
    int32_t* const staying = s.flip_rows + flip_row_count * s.flip_row_stride;
    size_t joined = 0, stayed = 0;
    walk_neighbor_pass(s, v, [&](int32_t x) {
        var_record& r = s.three_sat.var_records[x];
        r.conf_change = true;
        if (note && r.in_unsatvar) aspiration_tree_note(s, s.three_sat.unsat_var_records[x].unsat_pos);
        if (r.in_goodvar) {
            if (r.score <= 0) {
                s.three_sat.candidate_doomed.push_back(s.three_sat.candidate_position[x]);
                r.in_goodvar = 0;
            } else {
                *(staying - ++stayed) = x;
            }
        } else if (r.score > 0) {
            joining[joined++] = x;
        }
    });
    remove_doomed(s);
    for (size_t i = 1; i <= stayed; ++i)
        s.three_sat.candidate_tree.refresh(static_cast<size_t>(s.three_sat.candidate_position[*(staying - i)]));
    push_ascending(joining, joined, [&s](int32_t x) { push_member(s, x); });
    assert(!s.three_sat.var_records[v].in_goodvar);
}
