#include "instance/append.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "instance/arrays.hpp"
#include "instance/formula.hpp"
#include "instance/list_blocks.hpp"
#include "instance/occurrences.hpp"

namespace {

// Where v's occurrences may grow to: the start of the next variable's.
uint32_t* occurrence_limit(const formula& f, int32_t v) {
    return v < f.num_vars ? f.occ_begin[v + 1] : f.occ_pool + f.occ_pool_entries;
}

// Lays the occurrences out again with room after each variable's: an
// eighth of its count and one more, so that a burst of clauses is
// amortised while the formula grows by a few per cent only.
void make_occurrence_room(formula& f) {
    int64_t total = 0;
    for (int32_t v = 1; v <= f.num_vars; ++v) {
        const int64_t count = f.occ_end[v] - f.occ_begin[v];
        total += count + count / 8 + 1;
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
        at += count + count / 8 + 1;
    }
    release_array(f.occ_pool);
    f.occ_pool = pool;
    f.occ_pool_entries = total;
}

// Room for clause c's count and offset where the clauses have them.
void make_clause_table_room(formula& f, int32_t c) {
    if (f.clause_lit_count.counts == nullptr || c < f.clause_table_slots) return;
    const int64_t slots = std::max<int64_t>(2 * f.clause_table_slots, int64_t{c} + 1);
    f.clause_lit_count.counts = static_cast<int32_t*>(
        grow_zeroed(f.clause_lit_count.counts, sizeof(int32_t) * static_cast<size_t>(f.clause_table_slots),
                    sizeof(int32_t) * static_cast<size_t>(slots)));
    f.clause_lit.offsets = static_cast<int64_t*>(
        grow_zeroed(f.clause_lit.offsets, sizeof(int64_t) * static_cast<size_t>(f.clause_table_slots),
                    sizeof(int64_t) * static_cast<size_t>(slots)));
    f.clause_table_slots = slots;
}

inline int32_t var_of(int32_t lit) { return lit < 0 ? -lit : lit; }

} // namespace

bool append_clause(formula& f, const int32_t* lits, int32_t count) {
    if (f.var_neighbor != nullptr || count == 0 || int64_t{f.num_clauses} + 1 >= MAX_CLAUSES) return false;
    const bool same_length = f.clause_lit_count.counts == nullptr && f.uniform_clause_len == count && count >= 3;
    if (!same_length && !(count <= 3 && f.max_clause_len <= 3)) return false;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t var = var_of(lits[k]);
        if (var == 0 || var > f.num_vars || f.var_has_repeat[var]) return false;
        for (int32_t j = 0; j < k; ++j)
            if (var_of(lits[j]) == var) return false;
    }
    bool room = true;
    for (int32_t k = 0; k < count; ++k)
        room = room && f.occ_end[var_of(lits[k])] != occurrence_limit(f, var_of(lits[k]));
    if (!room) make_occurrence_room(f);
    const int32_t c = f.num_clauses;
    make_clause_table_room(f, c);

    // As the reader stores a clause (instance/builder.cpp), and as it
    // classes the formula.
    lit_entry* list = append_clause_list(f, c, count);
    for (int32_t k = 0; k < count; ++k) list[k] = make_lit_entry(var_of(lits[k]), lits[k] > 0 ? 1 : 0);
    list[count] = make_lit_entry(0, 0);
    f.num_clauses = c + 1;
    f.max_clause_len = std::max(f.max_clause_len, count);
    f.min_clause_len = std::min(f.min_clause_len, count);
    f.uniform_clause_len = f.clause_lit_count.counts == nullptr ? f.clause_lit_count.uniform : 0;
    f.probtype = classify(f.min_clause_len, f.max_clause_len);

    // Each occurrence at the end of its variable's part: its clause is the
    // last. A positive one moves the negative part up by one.
    for (int32_t k = 0; k < count; ++k) {
        const int32_t var = var_of(lits[k]);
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

bool grow_variables(formula& f, int32_t vars) {
    if (vars <= f.num_vars) return vars == f.num_vars;
    if (f.var_neighbor != nullptr || f.var_lit.lists != nullptr || vars >= MAX_VARS) return false;
    const size_t before = static_cast<size_t>(var_slots(f.num_vars)), after = static_cast<size_t>(var_slots(vars));
    auto grow = [&](auto*& array) {
        using entry = std::remove_reference_t<decltype(*array)>;
        array = static_cast<entry*>(grow_zeroed(array, sizeof(entry) * before, sizeof(entry) * after));
    };
    grow(f.occ_begin);
    grow(f.occ_split);
    grow(f.occ_end);
    grow(f.var_has_repeat);
    // Their ranges after the last one's room, empty.
    uint32_t* const end = f.occ_pool + f.occ_pool_entries;
    for (int32_t v = f.num_vars + 1; v <= vars; ++v) f.occ_begin[v] = f.occ_split[v] = f.occ_end[v] = end;
    f.num_vars = vars;
    return true;
}

formula_end end_of(const formula& f) {
    return {f.num_clauses,
            f.pool_used,
            f.min_clause_len,
            f.max_clause_len,
            f.uniform_clause_len,
            f.probtype,
            f.clause_lit_count.counts != nullptr};
}

void remove_appended(formula& f, const formula_end& end) {
    // The last clause's occurrences are the last of their parts.
    for (int32_t c = f.num_clauses - 1; c >= end.num_clauses; --c) {
        const lit_entry* lits = f.clause_lit[c];
        for (int32_t k = f.clause_lit_count[c] - 1; k >= 0; --k) {
            const int32_t var = lits[k].var_index;
            if (lits[k].polarity != 0) {
                uint32_t* split = --f.occ_split[var];
                std::memmove(split, split + 1, sizeof(uint32_t) * static_cast<size_t>(f.occ_end[var] - split - 1));
            }
            --f.occ_end[var];
        }
    }
    f.num_clauses = end.num_clauses;
    f.pool_used = end.pool_used;
    f.min_clause_len = end.min_clause_len;
    f.max_clause_len = end.max_clause_len;
    f.uniform_clause_len = end.uniform_clause_len;
    f.probtype = end.probtype;
    if (!end.per_clause && f.clause_lit_count.counts != nullptr) {
        release_array(f.clause_lit_count.counts);
        release_array(f.clause_lit.offsets);
        f.clause_table_slots = 0;
    }
}
