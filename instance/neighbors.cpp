#include "instance/neighbors.hpp"

#include <algorithm>
#include <cstdint>

#include "instance/arrays.hpp"
#include "instance/formula.hpp"
#include "instance/list_blocks.hpp"
#include "instance/occurrences.hpp"
#include "instance/read_poll.hpp"

namespace {

// mark[w] == tag means w was already seen for the variable being scanned;
// tags are v in the counting pass and -v in the filling pass, so no marker
// is ever cleared per variable.

// Walks the compact copies of the lists (four bytes an entry), which the
// reader builds first: on large formulas this pass is bound by memory.
template <typename Visit>
void for_each_new_neighbor(const formula& f, int32_t* mark, int32_t v, int32_t tag, Visit visit) {
    mark[v] = tag; // a variable is never its own neighbour
    const int32_t uniform = f.uniform_clause_len;
    int32_t previous = -1;
    for (const uint32_t* o = f.occ_begin[v]; o != f.occ_end[v]; ++o) {
        const int32_t c = static_cast<int32_t>(*o >> occ_clause_shift);
        // Entries of one clause stand together: a clause that repeats v a
        // million times is walked once, not a million times.
        if (c == previous) continue;
        previous = c;
        // With one clause length the clause's place follows from its number.
        const int32_t* vars = clause_vars_of(f, c);
        for (int32_t k = 0, n = uniform > 0 ? uniform : f.clause_lit_count[c]; k < n; ++k) {
            const int32_t w = vars[k];
            if (mark[w] != tag) {
                mark[w] = tag;
                visit(w);
            }
        }
    }
}

// Moves v's finished list of filled entries down to write_at in the pool,
// closes it with 0 and makes it v's; an empty list becomes the shared one.
void keep_list(formula& f, int32_t v, int32_t* pool, const int32_t* list, int32_t filled, int64_t& write_at) {
    f.var_neighbor_count[v] = filled;
    if (filled == 0) {
        f.var_neighbor[v] = empty_neighbors(f);
        return;
    }
    int32_t* kept = pool + write_at; // never after list: it moves down
    for (int32_t i = 0; i < filled; ++i) kept[i] = list[i];
    kept[filled] = 0;
    f.var_neighbor[v] = kept;
    write_at += filled + 1;
}

// Sparse uniform formulas (every variable's bound below the variable
// count): each list is reserved at its bound and filled in ascending order
// of the neighbours themselves: for u = 1, 2, ... u is appended to the list
// of every other variable of each clause of u. So every list comes out
// sorted, and a repeat is the entry last appended (kept in a small array,
// so that the lists are only written); no list is sorted. The clauses of u
// are known ahead from its occurrence list, so their reads are fetched
// early and overlap.
bool build_by_clause_pairs(formula& f, int32_t uniform, int32_t*& mark) {
    int64_t total = 0;
    for (int32_t v = 1; v <= f.num_vars; ++v) {
        const int64_t bound = (f.occ_end[v] - f.occ_begin[v]) * int64_t{uniform - 1};
        if (bound > f.num_vars - 1) return false; // dense: the walk below reserves less
        f.var_neighbor_count[v] = static_cast<int32_t>(bound);
        total += bound + 1;
    }
    int32_t* pool = store_neighbor_block(f, total);
    if (pool == nullptr) throw std::bad_alloc();
    allocate_array(mark, var_slots(f.num_vars)); // mark[w]: the last variable appended to w's list
    // fill[v]: where v's next entry goes; its list starts at var_neighbor[v].
    int32_t** fill = f.var_neighbor;
    int64_t at = 0;
    for (int32_t v = 1; v <= f.num_vars; ++v) {
        fill[v] = pool + at;
        at += f.var_neighbor_count[v] + 1;
    }
    constexpr int ahead = 24; // occurrences between a clause's fetch and its use
    const uint32_t* const occ_last = f.num_vars > 0 ? f.occ_end[f.num_vars] : nullptr;
    int32_t* const last = mark;
    for (int32_t u = 1; u <= f.num_vars; ++u) {
        poll_reading_at(f, u);
        for (const uint32_t* o = f.occ_begin[u]; o != f.occ_end[u]; ++o) {
            if (o + ahead < occ_last)
                __builtin_prefetch(f.clause_var_pool + static_cast<size_t>(o[ahead] >> occ_clause_shift) * uniform);
            const int32_t* vars = f.clause_var_pool + static_cast<size_t>(*o >> occ_clause_shift) * uniform;
            for (int32_t k = 0; k < uniform; ++k) {
                const int32_t w = vars[k];
                if (w == u || last[w] == u) continue; // u itself, or u from another clause
                last[w] = u;
                *fill[w]++ = u;
            }
        }
    }
    release_array(mark);

    int64_t read_at = 0, write_at = 0;
    for (int32_t v = 1; v <= f.num_vars; ++v) {
        poll_reading_at(f, v);
        int32_t* list = pool + read_at;
        read_at += f.var_neighbor_count[v] + 1;
        keep_list(f, v, pool, list, static_cast<int32_t>(fill[v] - list), write_at);
    }
    shrink_neighbor_block(f, write_at);
    return true;
}

} // namespace

// Each list is collected by one walk over the variable's clauses and then
// sorted in place; writing each list whole keeps the writes sequential. The
// work is the sum over clauses of their squared length plus a small sort
// per variable, never a pass over all variables per variable.
//
// With one clause length, a variable's occurrences times that length minus
// one bounds its list, so the lists are filled at their bounds, in order,
// by the walk above, and a sequential pass closes the gaps. Otherwise a
// first walk counts, so that
// structured formulas, whose variables share many clauses, never reserve
// more than they keep.
bool build_neighbor_relation(formula& f) {
    int32_t* mark = nullptr;
    struct release_marks {
        int32_t*& mark;
        ~release_marks() { release_array(mark); }
    } marks_go{mark}; // however the build ends
    try {
        if (f.uniform_clause_len > 1 && build_by_clause_pairs(f, f.uniform_clause_len, mark)) return true;
        allocate_array(mark, var_slots(f.num_vars)); // zeroed: no variable is tagged 0
    } catch (const std::bad_alloc&) {
        return false;
    }

    const int32_t uniform = f.uniform_clause_len;
    int64_t total = 0;
    for (int32_t v = 1; v <= f.num_vars; ++v) {
        poll_reading_at(f, v);
        int32_t count = 0;
        if (uniform > 0) // clauses may repeat v: at most num_vars - 1 others, and no 32-bit overflow
            count = static_cast<int32_t>(
                std::min<int64_t>((f.occ_end[v] - f.occ_begin[v]) * int64_t{uniform - 1}, f.num_vars - 1));
        else
            for_each_new_neighbor(f, mark, v, v, [&](int32_t) { ++count; });
        f.var_neighbor_count[v] = count;
        if (count > 0) total += count + 1;
    }

    int32_t* pool = store_neighbor_block(f, total);
    if (pool == nullptr) return false;
    int64_t read_at = 0, write_at = 0;
    for (int32_t v = 1; v <= f.num_vars; ++v) {
        poll_reading_at(f, v);
        const int32_t reserved = f.var_neighbor_count[v];
        if (reserved == 0) {
            f.var_neighbor[v] = empty_neighbors(f);
            continue;
        }
        int32_t* list = pool + read_at;
        int32_t filled = 0;
        for_each_new_neighbor(f, mark, v, -v, [&](int32_t w) { list[filled++] = w; });
        std::sort(list, list + filled);
        read_at += reserved + 1;
        keep_list(f, v, pool, list, filled, write_at);
    }
    shrink_neighbor_block(f, write_at);
    return true;
}

int64_t neighbor_list_entries(const formula& f) {
    int64_t entries = 0;
    if (f.var_neighbor_count != nullptr)
        for (int32_t v = 1; v <= f.num_vars; ++v) entries += f.var_neighbor_count[v];
    return entries;
}
