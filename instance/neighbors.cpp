#include <cstdint>

#include "instance/store.hpp"

namespace {

// mark[w] == tag means w was already seen for the variable being scanned;
// tags are v in the counting pass and -v in the filling pass, so no marker
// is ever cleared per variable.
int32_t mark[MAX_VARS];
int32_t fill[MAX_VARS];

template <typename Visit>
void for_each_new_neighbor(int32_t v, int32_t tag, Visit visit) {
    mark[v] = tag; // a variable is never its own neighbour
    const lit_entry* occ = var_lit[v];
    for (int32_t i = 0; i < var_lit_count[v]; ++i) {
        const lit_entry* lits = clause_lit[occ[i].clause_index];
        for (const lit_entry* l = lits; l->var_index != 0; ++l) {
            int32_t w = l->var_index;
            if (mark[w] != tag) {
                mark[w] = tag;
                visit(w);
            }
        }
    }
}

} // namespace

// The lists come out ascending without sorting: v runs upward and is
// appended to the list of each of its neighbours, and the relation is
// symmetric. The work is the sum over clauses of their squared length,
// never a pass over all variables per variable.
bool build_neighbor_relation() {
    for (int32_t v = 1; v <= num_vars; ++v) mark[v] = 0;

    int64_t total = 0;
    for (int32_t v = 1; v <= num_vars; ++v) {
        int32_t count = 0;
        for_each_new_neighbor(v, v, [&](int32_t) { ++count; });
        var_neighbor_count[v] = count;
        if (count > 0) total += count + 1;
    }

    int32_t* pool = store_neighbor_block(total);
    if (pool == nullptr) return false;
    int64_t offset = 0;
    for (int32_t v = 1; v <= num_vars; ++v) {
        fill[v] = 0;
        if (var_neighbor_count[v] == 0) {
            var_neighbor[v] = empty_neighbors();
        } else {
            var_neighbor[v] = pool + offset;
            var_neighbor[v][var_neighbor_count[v]] = 0;
            offset += var_neighbor_count[v] + 1;
        }
    }

    for (int32_t v = 1; v <= num_vars; ++v) {
        for_each_new_neighbor(v, -v, [&](int32_t w) { var_neighbor[w][fill[w]++] = v; });
    }
    return true;
}
