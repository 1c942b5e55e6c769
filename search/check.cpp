#include "search/check.hpp"

#include <vector>

#include "instance/occurrences.hpp"
#include "instance/store.hpp"
#include "search/state.hpp"

namespace {

std::string at(const char* what, long index, long kept, long expected) {
    return std::string(what) + "[" + std::to_string(index) + "] is " + std::to_string(kept) + ", expected " +
           std::to_string(expected);
}

bool is_true(const lit_entry& l) { return cur_soln[l.var_index] == l.polarity; }

} // namespace

int32_t first_unsatisfied_clause() {
    for (int32_t c = 0; c < num_clauses; ++c) {
        const lit_entry* lits = clause_lit[c];
        bool satisfied = false;
        for (int32_t k = 0; k < clause_lit_count[c] && !satisfied; ++k) satisfied = is_true(lits[k]);
        if (!satisfied) return c;
    }
    return -1;
}

std::string check_search_state(const state_check_options& options) {
    const bool large = uses_long_clause_strategy(probtype);
    std::vector<int32_t> true_count(num_clauses);
    std::vector<long> expected_score(num_vars + 1, 0), expected_pscore(num_vars + 1, 0);
    std::vector<int32_t> expected_app(num_vars + 1, 0);

    for (int32_t c = 0; c < num_clauses; ++c) {
        const lit_entry* lits = clause_lit[c];
        int32_t n = 0;
        for (int32_t k = 0; k < clause_lit_count[c]; ++k) n += is_true(lits[k]);
        true_count[c] = n;
        if (sat_count[c] != n) return at("sat_count", c, sat_count[c], n);
        // Each strategy keeps one of the two summaries of the true literals.
        uint64_t mask = 0;
        int32_t xor_of_true = 0;
        for (int32_t k = 0; k < clause_lit_count[c]; ++k) {
            if (!is_true(lits[k])) continue;
            mask |= uint64_t{1} << (k & 63);
            xor_of_true ^= lits[k].var_index;
        }
        if (large && clause_lit_count[c] <= 64 && true_mask[c] != mask)
            return at("true_mask", c, static_cast<long>(true_mask[c]), static_cast<long>(mask));
        if (!large && true_var_xor[c] != xor_of_true) return at("true_var_xor", c, true_var_xor[c], xor_of_true);
        // The flip reads uniform 3-SAT clauses' variables from their records.
        if (!large && uniform_clause_len == 3)
            for (int32_t k = 0; k < 3; ++k)
                if (clause_records[c].vars[k] != lits[k].var_index)
                    return at("clause record variable", 3L * c + k, clause_records[c].vars[k], lits[k].var_index);
        if (clause_weight[c] < 1) return at("clause_weight", c, clause_weight[c], 1);
        const int32_t w = clause_weight[c];
        if (n == 0) {
            for (int32_t k = 0; k < clause_lit_count[c]; ++k) {
                expected_score[lits[k].var_index] += w;
                ++expected_app[lits[k].var_index];
            }
        } else if (n == 1) {
            int32_t t = 0;
            for (int32_t k = 0; k < clause_lit_count[c]; ++k)
                if (is_true(lits[k])) t = lits[k].var_index;
            if (sat_var[c] != t) return at("sat_var", c, sat_var[c], t);
            expected_score[t] -= w;
            for (int32_t k = 0; k < clause_lit_count[c]; ++k)
                if (!is_true(lits[k])) ++expected_pscore[lits[k].var_index];
        } else if (n == 2) {
            int32_t a = 0, b = 0;
            for (int32_t k = 0; k < clause_lit_count[c]; ++k) {
                if (!is_true(lits[k])) continue;
                (a == 0 ? a : b) = lits[k].var_index;
                --expected_pscore[lits[k].var_index];
            }
            if (large && options.scores &&
                !((sat_var[c] == a && sat_var2[c] == b) || (sat_var[c] == b && sat_var2[c] == a)))
                return "clause " + std::to_string(c) + ": satisfier pair {" + std::to_string(sat_var[c]) + ", " +
                       std::to_string(sat_var2[c]) + "}, expected {" + std::to_string(a) + ", " + std::to_string(b) +
                       "}";
        }
    }

    for (int32_t v = 1; v <= num_vars; ++v) {
        if (flip_records != nullptr) { // the 3-SAT flip finds v's occurrences there
            const flip_record& f = flip_records[v];
            if (f.occurrences != occ_begin[v] || f.neighbors != var_neighbor[v] ||
                f.occurrences + f.positives != occ_split[v] ||
                f.occurrences + (f.entries & ~repeat_bit) != occ_end[v] ||
                ((f.entries & repeat_bit) != 0) != (var_has_repeat[v] != 0))
                return at("flip_record", v, f.positives, occ_split[v] - occ_begin[v]);
        }
        if (options.scores && score[v] != expected_score[v]) return at("score", v, score[v], expected_score[v]);
        long ps = large ? expected_pscore[v] : 0;
        if (options.scores && pscore[v] != ps) return at("pscore", v, pscore[v], ps);
        if (unsat_app_count[v] != expected_app[v]) return at("unsat_app_count", v, unsat_app_count[v], expected_app[v]);
        if (var_records != nullptr && var_records[v].in_unsatvar != (expected_app[v] > 0))
            return at("in_unsatvar", v, var_records[v].in_unsatvar, expected_app[v] > 0);
    }

    // Unsatisfied clauses: each exactly once, at the position its index names.
    int32_t unsat_expected = 0;
    for (int32_t c = 0; c < num_clauses; ++c) unsat_expected += true_count[c] == 0;
    if (unsat_stack_fill_pointer != unsat_expected)
        return at("unsat_stack_fill_pointer", 0, unsat_stack_fill_pointer, unsat_expected);
    for (int32_t i = 0; i < unsat_stack_fill_pointer; ++i) {
        int32_t c = unsat_stack[i];
        if (c < 0 || c >= num_clauses || true_count[c] != 0) return at("unsat_stack", i, c, -1);
        if (index_in_unsat_stack[c] != i) return at("index_in_unsat_stack", c, index_in_unsat_stack[c], i);
    }

    int32_t unsatvar_expected = 0;
    for (int32_t v = 1; v <= num_vars; ++v) unsatvar_expected += expected_app[v] > 0;
    if (unsatvar_stack_fill_pointer != unsatvar_expected)
        return at("unsatvar_stack_fill_pointer", 0, unsatvar_stack_fill_pointer, unsatvar_expected);
    for (int32_t i = 0; i < unsatvar_stack_fill_pointer; ++i) {
        int32_t v = unsatvar_stack[i];
        if (v < 1 || v > num_vars || expected_app[v] == 0) return at("unsatvar_stack", i, v, -1);
        if (index_in_unsatvar_stack[v] != i) return at("index_in_unsatvar_stack", v, index_in_unsatvar_stack[v], i);
    }

    std::vector<int32_t> seen(num_vars + 1, 0);
    for (int32_t i = 0; i < goodvar_stack_fill_pointer; ++i) {
        int32_t v = goodvar_stack[i];
        if (v < 1 || v > num_vars || seen[v]++) return at("goodvar_stack", i, v, -1);
        if (options.candidates_positive && score[v] <= 0) return at("score of candidate", v, score[v], 1);
    }
    for (int32_t v = 1; v <= num_vars; ++v)
        if (already_in_goodvar_stack[v] != seen[v])
            return at("already_in_goodvar_stack", v, already_in_goodvar_stack[v], seen[v]);

    if (large) {
        std::vector<int32_t> listed(num_clauses, 0);
        for (int32_t i = 0; i < large_weight_clauses_count; ++i) {
            int32_t c = large_weight_clauses[i];
            if (c < 0 || c >= num_clauses || listed[c]++ || clause_weight[c] < 2)
                return at("large_weight_clauses", i, c, -1);
        }
        for (int32_t c = 0; c < num_clauses; ++c)
            if (clause_weight[c] >= 2 && !listed[c]) return at("unlisted heavy clause", c, clause_weight[c], 1);
    }

    if (options.weight_sum) {
        long long sum = 0;
        for (int32_t c = 0; c < num_clauses; ++c) sum += clause_weight[c];
        long long expected = static_cast<long long>(num_clauses) * ave_weight + delta_total_weight;
        if (sum != expected) return at("sum of clause weights", 0, static_cast<long>(sum), static_cast<long>(expected));
    }
    return {};
}
