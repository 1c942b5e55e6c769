#include "instance/occurrences.hpp"

#include <cstdlib>
#include <memory>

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
    const int32_t* counted = occurrence_count;
    int64_t longest = 0;
    for (int32_t v = 1; v <= num_vars; ++v)
        if (counted[v] > longest) longest = counted[v];
    try {
        allocate_array(occ_begin, var_slots(num_vars));
        allocate_array(occ_split, var_slots(num_vars));
        allocate_array(occ_end, var_slots(num_vars));
        allocate_array(var_has_repeat, var_slots(num_vars));
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::unique_ptr<uint32_t, decltype(&std::free)> scratch(
        static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (longest > 0 ? longest : 1))), &std::free);
    uint32_t* negatives = scratch.get();
    if (negatives == nullptr) return false;
    try {
        // Read at random places by every flip: with huge pages where they can be had.
        allocate_array(occ_pool, total > 0 ? total : 1);
        allocate_array(clause_var_pool, total > 0 ? total : 1);
    } catch (const std::bad_alloc&) {
        return false;
    }

    int64_t offset = 0;
    for (int32_t v = 1; v <= num_vars; ++v) {
        occ_begin[v] = occ_end[v] = occ_pool + offset;
        offset += counted[v];
    }
    // From here on the counts are read off the lists.
    release_occurrence_count();

    // The one scattered pass: every occurrence, as clause, position and sign
    // in four bytes, into its variable's range, in clause order and within
    // a clause in literal order: the order of the variable lists.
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
            *occ_end[x]++ = (static_cast<uint32_t>(c) << (occ_clause_shift + 1)) |
                            ((static_cast<uint32_t>(k) & occ_position_mask) << 1) |
                            static_cast<uint32_t>(lits[k].polarity);
        }
    }

    // A variable's entries in one clause stand next to each other. Only the
    // variables that repeat keep a list of their own (the store's var_lit).
    int64_t listed_entries = 0;
    for (int32_t v = 1; v <= num_vars; ++v) {
        const uint32_t* occ = occ_begin[v];
        const int64_t n = occ_end[v] - occ;
        uint8_t repeat = 0;
        for (int64_t i = 1; i < n; ++i) repeat |= (occ[i] >> (occ_clause_shift + 1)) == (occ[i - 1] >> (occ_clause_shift + 1));
        var_has_repeat[v] = repeat;
        if (repeat) listed_entries += n + 1;
    }
    if (!store_var_blocks(listed_entries, var_has_repeat)) return false;

    // Then per variable, reading and writing in order: its list, and its
    // occurrences rewritten positive part first, each part keeping the
    // list's order.
    for (int32_t v = 1; v <= num_vars; ++v) {
        poll_reading_at(v);
        uint32_t* occ = occ_begin[v];
        const int32_t n = static_cast<int32_t>(occ_end[v] - occ);
        occ_entry* list = var_has_repeat[v] ? var_lit[v] : nullptr;
        int32_t positive = 0, negative = 0;
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t code = occ[i];
            const int32_t c = static_cast<int32_t>(code >> (occ_clause_shift + 1));
            const int32_t polarity = static_cast<int32_t>(code & 1);
            if (list != nullptr) list[i] = make_occ_entry(c, polarity);
            const uint32_t kept = code >> 1; // clause << 6 | position
            if (polarity)
                occ[positive++] = kept; // never ahead of the read position
            else
                negatives[negative++] = kept;
        }
        if (list != nullptr) list[n] = make_occ_entry(-1, 0);
        for (int32_t i = 0; i < negative; ++i) occ[positive + i] = negatives[i];
        occ_split[v] = occ + positive;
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
