#include "instance/occurrences.hpp"

#include <cstdlib>

uint32_t* occ_begin[MAX_VARS];
uint32_t* occ_split[MAX_VARS];
uint32_t* occ_end[MAX_VARS];
uint8_t var_has_repeat[MAX_VARS];
int32_t* clause_vars[MAX_CLAUSES];
int32_t uniform_clause_len = 0;

int32_t* clause_var_pool = nullptr;

namespace {
uint32_t* occ_pool = nullptr;
} // namespace

bool build_occurrences() {
    int64_t total = 0;
    for (int32_t c = 0; c < num_clauses; ++c) total += clause_lit_count[c];
    occ_pool = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * (total > 0 ? total : 1)));
    clause_var_pool = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * (total > 0 ? total : 1)));
    if (occ_pool == nullptr || clause_var_pool == nullptr) return false;

    uniform_clause_len = num_clauses > 0 ? clause_lit_count[0] : 0;
    int64_t offset = 0;
    for (int32_t c = 0; c < num_clauses; ++c) {
        if (clause_lit_count[c] != uniform_clause_len) uniform_clause_len = 0;
        clause_vars[c] = clause_var_pool + offset;
        for (int32_t k = 0; k < clause_lit_count[c]; ++k) clause_vars[c][k] = clause_lit[c][k].var_index;
        offset += clause_lit_count[c];
    }

    // One pass over the clauses in order fills both parts of every variable
    // in ascending clause order, and within a clause in literal order.
    // occ_begin and occ_end serve as the write cursors of the two parts.
    offset = 0;
    for (int32_t v = 1; v <= num_vars; ++v) {
        const int32_t n = var_lit_count[v];
        int32_t positive = 0;
        var_has_repeat[v] = 0;
        for (int32_t i = 0; i < n; ++i) {
            positive += var_lit[v][i].polarity;
            if (i > 0 && var_lit[v][i].clause_index == var_lit[v][i - 1].clause_index) var_has_repeat[v] = 1;
        }
        occ_begin[v] = occ_pool + offset;
        occ_split[v] = occ_end[v] = occ_pool + offset + positive;
        offset += n;
    }
    for (int32_t c = 0; c < num_clauses; ++c) {
        for (int32_t k = 0; k < clause_lit_count[c]; ++k) {
            const lit_entry& l = clause_lit[c][k];
            uint32_t code = (static_cast<uint32_t>(c) << occ_clause_shift) | (static_cast<uint32_t>(k) & occ_position_mask);
            if (l.polarity == 1)
                *occ_begin[l.var_index]++ = code;
            else
                *occ_end[l.var_index]++ = code;
        }
    }
    for (int32_t v = 1; v <= num_vars; ++v) {
        int32_t negative = static_cast<int32_t>(occ_end[v] - occ_split[v]);
        occ_begin[v] = occ_split[v] - (var_lit_count[v] - negative);
    }
    return true;
}

void free_occurrences() {
    std::free(occ_pool);
    occ_pool = nullptr;
    std::free(clause_var_pool);
    clause_var_pool = nullptr;
}
