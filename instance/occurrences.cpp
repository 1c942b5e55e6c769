#include "instance/occurrences.hpp"

#include <cstdlib>

#include "instance/arrays.hpp"
#include "instance/list_blocks.hpp"
#include "instance/read_poll.hpp"

int32_t var_count_table::operator[](size_t v) const {
    return static_cast<int32_t>(owner->occ_end[v] - owner->occ_begin[v]);
}

namespace {

// Entries between a counter's request and its use.
constexpr int64_t ahead = 64;

// Each variable's occurrences by sign, in one pass over the clause lists in
// memory (the closing entries count for variable 0, which is dropped).
// Counted as each clause was read, every literal's counter was a miss of
// its own in a row; here the counters of the literals ahead are requested
// first, so that their misses overlap.
void count_occurrences(formula& f) {
    int32_t* const counted = f.occurrence_count;
    const lit_entry* const pool = f.clause_lit.pool;
    const int64_t used = f.pool_used;
    for (int64_t i = 0; i < used; ++i) {
        poll_reading_at(f, i);
        if (i + ahead < used) __builtin_prefetch(counted + 2 * int64_t{pool[i + ahead].var_index}, 1);
        ++counted[2 * int64_t{pool[i].var_index} + pool[i].polarity];
    }
    counted[0] = 0;
}

// The ranges of the occurrences, and the clauses' variables where they are
// wanted; false when out of memory.
bool allocate_lists(formula& f) {
    const bool uniform = f.clause_lit_count.counts == nullptr;
    f.uniform_clause_len = uniform && f.num_clauses > 0 ? f.clause_lit_count.uniform : 0;
    int64_t total = 0;
    if (uniform) {
        total = int64_t{f.num_clauses} * f.uniform_clause_len;
    } else {
        for (int32_t c = 0; c < f.num_clauses; ++c) total += f.clause_lit_count[c];
    }
    try {
        allocate_array(f.occ_begin, var_slots(f.num_vars));
        allocate_array(f.occ_split, var_slots(f.num_vars));
        allocate_array(f.occ_end, var_slots(f.num_vars));
        // Read at random places by every flip: with huge pages where they can be had.
        allocate_array(f.occ_pool, total > 0 ? total : 1);
        f.occ_pool_entries = total;
        // The neighbour lists' build and the flips beside them read it;
        // without lists the 3-SAT flips read the variables off their clause
        // records and the long clauses' flips off the clause lists.
        if (neighbor_lists_wanted(f)) allocate_array(f.clause_var_pool, total > 0 ? total : 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Each part's place from the reader's counts; while the occurrences are
// written, occ_split[v] is where v's next positive one goes and
// occ_end[v] its next negative one, so both end where they belong.
void place_parts(formula& f) {
    count_occurrences(f);
    const int32_t* counted = f.occurrence_count;
    int64_t offset = 0;
    for (int32_t v = 1; v <= f.num_vars; ++v) {
        const int32_t negative = counted[2 * static_cast<int64_t>(v)];
        const int32_t positive = counted[2 * static_cast<int64_t>(v) + 1];
        f.occ_begin[v] = f.occ_split[v] = f.occ_pool + offset;
        f.occ_end[v] = f.occ_pool + offset + positive;
        offset += int64_t{positive} + negative;
    }
    // From here on the counts are read off the lists.
    release_occurrence_count(f);
}

// The one scattered pass: every occurrence, as clause and position in
// four bytes, into its part of its variable's range, in clause order and
// within a clause in literal order.
// The write pointers of the literals ahead are requested first, as the
// counters were.
void scatter_occurrences(formula& f) {
    uint32_t** const next[2] = {f.occ_end, f.occ_split}; // by polarity
    const lit_entry* const pool_end = f.clause_lit.pool + f.pool_used;
    int32_t* const var_pool = f.clause_var_pool;
    int64_t offset = 0;
    for (int32_t c = 0; c < f.num_clauses; ++c) {
        poll_reading_at(f, c);
        const int32_t n = f.clause_lit_count[c];
        const lit_entry* lits = f.clause_lit[c];
        int32_t* vars = var_pool != nullptr ? var_pool + offset : nullptr;
        offset += n;
        for (int32_t k = 0; k < n; ++k) {
            const lit_entry* later = lits + k + ahead;
            if (later < pool_end) __builtin_prefetch(next[later->polarity] + later->var_index, 1);
            const int32_t x = lits[k].var_index;
            if (var_pool != nullptr) vars[k] = x;
            *next[lits[k].polarity][x]++ = (static_cast<uint32_t>(c) << occ_clause_shift) |
                                           (static_cast<uint32_t>(k) & occ_position_mask);
        }
    }
}

// Only the variables that repeat in a clause keep a list of their own
// (the formula's var_lit): every entry in ascending clause order, and in
// one clause in the order of its literals, read off the clause. False when
// out of memory.
bool list_repeated_variables(formula& f) {
    int64_t listed_entries = 0;
    for (int32_t v = 1; v <= f.num_vars; ++v)
        if (f.var_has_repeat[v]) listed_entries += (f.occ_end[v] - f.occ_begin[v]) + 1;
    if (!store_var_blocks(f, listed_entries, f.var_has_repeat)) return false;
    for (int32_t v = 1; v <= f.num_vars; ++v) {
        if (!f.var_has_repeat[v]) continue;
        poll_reading_at(f, v);
        occ_entry* list = f.var_lit[v];
        const uint32_t *a = f.occ_begin[v], *a_end = f.occ_split[v], *b = f.occ_split[v], *b_end = f.occ_end[v];
        while (a != a_end || b != b_end) {
            const uint32_t ca = a != a_end ? *a >> occ_clause_shift : UINT32_MAX;
            const uint32_t cb = b != b_end ? *b >> occ_clause_shift : UINT32_MAX;
            const uint32_t c = ca < cb ? ca : cb;
            while (a != a_end && *a >> occ_clause_shift == c) ++a;
            while (b != b_end && *b >> occ_clause_shift == c) ++b;
            const lit_entry* lits = f.clause_lit[c];
            for (int32_t k = 0, n = f.clause_lit_count[c]; k < n; ++k)
                if (lits[k].var_index == v) *list++ = make_occ_entry(static_cast<int32_t>(c), lits[k].polarity);
        }
        *list = make_occ_entry(-1, 0);
    }
    return true;
}

} // namespace

bool build_variable_lists(formula& f) {
    if (!allocate_lists(f)) return false;
    release_array(f.var_has_repeat);
    f.var_has_repeat = f.repeated_in_clause; // the reader's findings
    f.repeated_in_clause = nullptr;
    place_parts(f);
    scatter_occurrences(f);
    return list_repeated_variables(f);
}

void free_occurrences(formula& f) {
    release_array(f.occ_begin);
    release_array(f.occ_split);
    release_array(f.occ_end);
    release_array(f.var_has_repeat);
    release_array(f.occ_pool);
    f.occ_pool_entries = 0;
    release_array(f.clause_var_pool);
}
