#include "instance/append.hpp"

#include <algorithm>
#include <cstring>

#include "instance/arrays.hpp"
#include "instance/formula.hpp"
#include "instance/list_blocks.hpp"
#include "instance/occurrences.hpp"

namespace {

// Where v's occurrences may grow to: the start of the next variable's.
uint32_t* occurrence_limit(const formula& f, int32_t v) {
    return v < f.num_vars ? f.occ_begin[v + 1] : f.occ_pool + f.occ_pool_entries;
}

// Lays the occurrences out again with room after each variable's: a quarter
// of its count and two more, so that a burst of clauses is amortised.
void make_occurrence_room(formula& f) {
    int64_t total = 0;
    for (int32_t v = 1; v <= f.num_vars; ++v) {
        const int64_t count = f.occ_end[v] - f.occ_begin[v];
        total += count + count / 4 + 2;
    }
    uint32_t* pool = nullptr;
    allocate_array(pool, total);
    int64_t at = 0;
    for (int32_t v = 1; v <= f.num_vars; ++v) {
        const int64_t positives = f.occ_split[v] - f.occ_begin[v], count = f.occ_end[v] - f.occ_begin[v];
        std::copy(f.occ_begin[v], f.occ_end[v], pool + at);
        f.occ_begin[v] = pool + at;
        f.occ_split[v] = pool + at + positives;
        f.occ_end[v] = pool + at + count;
        at += count + count / 4 + 2;
    }
    release_array(f.occ_pool);
    f.occ_pool = pool;
    f.occ_pool_entries = total;
}

} // namespace

bool append_clause(formula& f, const int32_t* lits, int32_t count) {
    if (f.var_neighbor != nullptr || f.uniform_clause_len < 3 || count != f.uniform_clause_len) return false;
    if (f.clause_lit_count.counts != nullptr || int64_t{f.num_clauses} + 1 >= MAX_CLAUSES) return false;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t var = lits[k] < 0 ? -lits[k] : lits[k];
        if (var == 0 || var > f.num_vars || f.var_has_repeat[var]) return false;
        for (int32_t j = 0; j < k; ++j)
            if (lits[j] == lits[k] || lits[j] == -lits[k]) return false;
    }
    bool room = true;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t var = lits[k] < 0 ? -lits[k] : lits[k];
        room = room && f.occ_end[var] != occurrence_limit(f, var);
    }
    if (!room) make_occurrence_room(f);

    const int32_t c = f.num_clauses;
    lit_entry* list = append_clause_list(f, c, count);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t var = lits[k] < 0 ? -lits[k] : lits[k];
        list[k] = make_lit_entry(var, lits[k] > 0 ? 1 : 0);
    }
    list[count] = make_lit_entry(0, 0);
    f.num_clauses = c + 1;
    // Each occurrence at the end of its variable's part: its clause is the
    // last. A positive one moves the negative part up by one.
    for (int32_t k = 0; k < count; ++k) {
        const int32_t var = lits[k] < 0 ? -lits[k] : lits[k];
        const uint32_t code = (static_cast<uint32_t>(c) << occ_clause_shift) |
                              (static_cast<uint32_t>(k) & occ_position_mask);
        if (lits[k] > 0) {
            uint32_t* split = f.occ_split[var];
            std::memmove(split + 1, split, sizeof(uint32_t) * static_cast<size_t>(f.occ_end[var] - split));
            *split = code;
            ++f.occ_split[var];
        } else {
            *f.occ_end[var] = code;
        }
        ++f.occ_end[var];
    }
    return true;
}
