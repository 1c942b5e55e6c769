#include "instance/occurrences.hpp"

#include <cstdlib>

#include "instance/arrays.hpp"
#include "instance/read_poll.hpp"
#include "instance/storage.hpp"

uint32_t** occ_begin = nullptr;
uint32_t** occ_split = nullptr;
uint32_t** occ_end = nullptr;
uint8_t* var_has_repeat = nullptr;
int32_t uniform_clause_len = 0;

int32_t* clause_var_pool = nullptr;

namespace {
uint32_t* occ_pool = nullptr;
} // namespace

int32_t var_count_table::operator[](size_t v) const { return static_cast<int32_t>(occ_end[v] - occ_begin[v]); }

bool build_variable_lists() {
    const bool uniform = clause_lit_count.counts == nullptr;
    uniform_clause_len = uniform && num_clauses > 0 ? clause_lit_count.uniform : 0;
    int64_t total = 0;
    if (uniform) {
        total = int64_t{num_clauses} * uniform_clause_len;
    } else {
        for (int32_t c = 0; c < num_clauses; ++c) total += clause_lit_count[c];
    }
    try {
        allocate_array(occ_begin, var_slots(num_vars));
        allocate_array(occ_split, var_slots(num_vars));
        allocate_array(occ_end, var_slots(num_vars));
        // Read at random places by every flip: with huge pages where they can be had.
        allocate_array(occ_pool, total > 0 ? total : 1);
        allocate_array(clause_var_pool, total > 0 ? total : 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    release_array(var_has_repeat);
    var_has_repeat = repeated_in_clause; // the reader's findings
    repeated_in_clause = nullptr;

    // Each part's place from the reader's counts; while the occurrences are
    // written, occ_split[v] is where v's next positive one goes and
    // occ_end[v] its next negative one, so both end where they belong.
    const int32_t* counted = occurrence_count;
    int64_t offset = 0;
    for (int32_t v = 1; v <= num_vars; ++v) {
        const int32_t negative = counted[2 * static_cast<int64_t>(v)];
        const int32_t positive = counted[2 * static_cast<int64_t>(v) + 1];
        occ_begin[v] = occ_split[v] = occ_pool + offset;
        occ_end[v] = occ_pool + offset + positive;
        offset += int64_t{positive} + negative;
    }
    // From here on the counts are read off the lists.
    release_occurrence_count();

    // The one scattered pass: every occurrence, as clause and position in
    // four bytes, into its part of its variable's range, in clause order and
    // within a clause in literal order.
    uint32_t** const next[2] = {occ_end, occ_split}; // by polarity
    offset = 0;
    for (int32_t c = 0; c < num_clauses; ++c) {
        poll_reading_at(c);
        const int32_t n = clause_lit_count[c];
        const lit_entry* lits = clause_lit[c];
        int32_t* vars = clause_var_pool + offset;
        offset += n;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t x = lits[k].var_index;
            vars[k] = x;
            *next[lits[k].polarity][x]++ =
                (static_cast<uint32_t>(c) << occ_clause_shift) | (static_cast<uint32_t>(k) & occ_position_mask);
        }
    }

    // Only the variables that repeat in a clause keep a list of their own
    // (the store's var_lit): every entry in ascending clause order, and in
    // one clause in the order of its literals, read off the clause.
    int64_t listed_entries = 0;
    for (int32_t v = 1; v <= num_vars; ++v)
        if (var_has_repeat[v]) listed_entries += (occ_end[v] - occ_begin[v]) + 1;
    if (!store_var_blocks(listed_entries, var_has_repeat)) return false;
    for (int32_t v = 1; v <= num_vars; ++v) {
        if (!var_has_repeat[v]) continue;
        poll_reading_at(v);
        occ_entry* list = var_lit[v];
        const uint32_t *a = occ_begin[v], *a_end = occ_split[v], *b = occ_split[v], *b_end = occ_end[v];
        while (a != a_end || b != b_end) {
            const uint32_t ca = a != a_end ? *a >> occ_clause_shift : UINT32_MAX;
            const uint32_t cb = b != b_end ? *b >> occ_clause_shift : UINT32_MAX;
            const uint32_t c = ca < cb ? ca : cb;
            while (a != a_end && *a >> occ_clause_shift == c) ++a;
            while (b != b_end && *b >> occ_clause_shift == c) ++b;
            const lit_entry* lits = clause_lit[c];
            for (int32_t k = 0, n = clause_lit_count[c]; k < n; ++k)
                if (lits[k].var_index == v) *list++ = make_occ_entry(static_cast<int32_t>(c), lits[k].polarity);
        }
        *list = make_occ_entry(-1, 0);
    }
    return true;
}

void free_occurrences() {
    release_array(occ_begin);
    release_array(occ_split);
    release_array(occ_end);
    release_array(var_has_repeat);
    release_array(occ_pool);
    release_array(clause_var_pool);
}
