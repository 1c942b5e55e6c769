#include "instance/builder.hpp"

#include <algorithm>
#include <new>

#include "instance/arrays.hpp"
#include "instance/list_blocks.hpp"
#include "instance/neighbors.hpp"
#include "instance/occurrences.hpp"

namespace {

// Marks each variable that stands twice in a clause: pairwise in a short
// clause, in a sorted copy of its variables (scratch) in a long one, so
// that nothing per announced variable is needed for it.
void note_repeats(formula& f, const lit_entry* list, int32_t count, std::vector<int32_t>& scratch) {
    constexpr int32_t pairwise_up_to = 16;
    // At most 120 comparisons, for 16 literals; beyond that, sorting grows more slowly than
    // comparing pairs.
    if (count <= pairwise_up_to) {
        for (int32_t i = 1; i < count; ++i)
            for (int32_t j = 0; j < i; ++j)
                if (list[i].var_index == list[j].var_index) f.repeated_in_clause[list[i].var_index] = 1;
        return;
    }
    scratch.clear();
    for (int32_t k = 0; k < count; ++k) scratch.push_back(list[k].var_index);
    std::sort(scratch.begin(), scratch.end());
    // Sorting puts equal variables side by side: 3, 5, 5, 9 marks 5.
    for (size_t k = 1; k < scratch.size(); ++k)
        if (scratch[k] == scratch[k - 1]) f.repeated_in_clause[scratch[k]] = 1;
}

} // namespace

void begin_formula(formula_builder& b, formula& f, int32_t vars, int32_t clauses) {
    b.target = &f;
    b.next_clause = 0;
    f.first_empty_clause = -1;
    f.first_empty_clause_line = 0;
    f.num_vars = vars;
    f.num_clauses = clauses;
    allocate_store_arrays(f, f.num_vars, f.num_clauses); // zeroed
    // Both bounds start at the far end, so that clauses can only move them inwards.
    f.min_clause_len = f.num_vars;
    f.max_clause_len = 0;
}

void store_clause(formula_builder& b, const int32_t* lits, int32_t count, int64_t line) {
    formula& f = *b.target;
    const int32_t c = b.next_clause++;
    lit_entry* list = append_clause_list(f, c, count);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t lit = lits[k];
        // -7 gives variable 7 with polarity 0. INT32_MIN has no positive counterpart and must not
        // get here.
        const int32_t var = lit < 0 ? -lit : lit;
        const int32_t polarity = lit > 0 ? 1 : 0;
        list[k] = make_lit_entry(var, polarity);
    }
    // Variable 0 closes the list, so it takes count + 1 entries.
    list[count] = make_lit_entry(0, 0);
    note_repeats(f, list, count, b.sorted_vars);
    if (count > f.max_clause_len) f.max_clause_len = count;
    if (count < f.min_clause_len) f.min_clause_len = count;
    if (count == 0 && f.first_empty_clause < 0) {
        f.first_empty_clause = c;
        f.first_empty_clause_line = line;
    }
}

void finish_formula(formula_builder& b) {
    formula& f = *b.target;
    if (!build_variable_lists(f)) throw std::bad_alloc();
    if (neighbor_lists_wanted(f)) {
        if (!build_neighbor_relation(f)) throw std::bad_alloc();
    } else {
        release_neighbor_lists(f);
    }
    // The search keeps uniform 3-SAT clauses' variables in its own clause
    // records, and nothing else reads the pool once the neighbour lists are
    // built: the formula goes to the search without it, read-only.
    if (f.uniform_clause_len == 3) release_array(f.clause_var_pool);
    if (f.uniform_clause_len > 3 && !neighbor_lists_wanted(f)) settle_clause_lists(f);
    f.probtype = classify(f.min_clause_len, f.max_clause_len);
}
