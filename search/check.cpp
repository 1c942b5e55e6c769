#include "search/check.hpp"

#include <vector>

#include "instance/formula.hpp"
#include "instance/occurrences.hpp"
#include "search/state.hpp"

namespace {

std::string at(const char* what, long index, long kept, long expected) {
    return std::string(what) + "[" + std::to_string(index) + "] is " + std::to_string(kept) + ", expected " +
           std::to_string(expected);
}

bool is_true(solver& s, const lit_entry& l) { return s.cur_soln[l.var_index] == l.polarity; }

} // namespace

int32_t first_unsatisfied_clause(solver& s) {
    for (int32_t c = 0; c < s.f->num_clauses; ++c) {
        const lit_entry* lits = s.f->clause_lit[c];
        bool satisfied = false;
        for (int32_t k = 0; k < s.f->clause_lit_count[c] && !satisfied; ++k) satisfied = is_true(s, lits[k]);
        if (!satisfied) return c;
    }
    return -1;
}

std::string check_search_state(solver& s, const state_check_options& options) {
    const bool large = uses_long_clause_strategy(s.f->probtype);
    std::vector<int32_t> true_count(s.f->num_clauses);
    std::vector<long> expected_score(s.f->num_vars + 1, 0), expected_pscore(s.f->num_vars + 1, 0);
    std::vector<int32_t> expected_app(s.f->num_vars + 1, 0);

    // Where a clause holds a variable twice, one flip makes several of the
    // flip's transitions in it, and its satisfiers are what those leave:
    // not the true literals' variables that the identities name.
    std::vector<int32_t> seen_in(s.f->num_vars + 1, -1);
    for (int32_t c = 0; c < s.f->num_clauses; ++c) {
        const lit_entry* lits = s.f->clause_lit[c];
        bool repeats = false;
        for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
            repeats = repeats || seen_in[lits[k].var_index] == c;
            seen_in[lits[k].var_index] = c;
        }
        int32_t n = 0;
        for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) n += is_true(s, lits[k]);
        true_count[c] = n;
        if (s.sat_count[c] != n) return at("sat_count", c, s.sat_count[c], n);
        // Each strategy keeps one of the two summaries of the true literals.
        uint64_t mask = 0;
        int32_t xor_of_true = 0;
        for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
            if (!is_true(s, lits[k])) continue;
            mask |= uint64_t{1} << (k & 63);
            xor_of_true ^= lits[k].var_index;
        }
        if (large && s.f->clause_lit_count[c] <= 64 && s.true_mask[c] != mask)
            return at("true_mask", c, static_cast<long>(s.true_mask[c]), static_cast<long>(mask));
        if (!large && s.true_var_xor[c] != xor_of_true) return at("true_var_xor", c, s.true_var_xor[c], xor_of_true);
        // The flip reads uniform 3-SAT clauses' variables from their records.
        if (!large && s.f->uniform_clause_len == 3)
            for (int32_t k = 0; k < 3; ++k)
                if (s.clause_records[c].vars[k] != lits[k].var_index)
                    return at("clause record variable", 3L * c + k, s.clause_records[c].vars[k], lits[k].var_index);
        if (s.clause_weight[c] < 1) return at("clause_weight", c, s.clause_weight[c], 1);
        const int32_t w = s.clause_weight[c];
        if (n == 0) {
            for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
                expected_score[lits[k].var_index] += w;
                ++expected_app[lits[k].var_index];
            }
        } else if (n == 1) {
            int32_t t = 0;
            for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k)
                if (is_true(s, lits[k])) t = lits[k].var_index;
            if (!repeats && s.sat_var[c] != t) return at("sat_var", c, s.sat_var[c], t);
            expected_score[t] -= w;
            for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k)
                if (!is_true(s, lits[k])) ++expected_pscore[lits[k].var_index];
        } else if (n == 2) {
            int32_t a = 0, b = 0;
            for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
                if (!is_true(s, lits[k])) continue;
                (a == 0 ? a : b) = lits[k].var_index;
                --expected_pscore[lits[k].var_index];
            }
            if (large && !repeats &&
                !((s.sat_var[c] == a && s.sat_var2[c] == b) || (s.sat_var[c] == b && s.sat_var2[c] == a)))
                return "clause " + std::to_string(c) + ": satisfier pair {" + std::to_string(s.sat_var[c]) + ", " +
                       std::to_string(s.sat_var2[c]) + "}, expected {" + std::to_string(a) + ", " + std::to_string(b) +
                       "}";
        }
    }

    for (int32_t v = 1; v <= s.f->num_vars; ++v) {
        if (s.flip_records != nullptr) { // the 3-SAT flip finds v's occurrences there
            const flip_record& f = s.flip_records[v];
            if (f.occurrences != s.f->occ_begin[v] ||
                f.neighbors != (s.f->var_neighbor != nullptr ? s.f->var_neighbor[v] : nullptr) ||
                f.occurrences + f.positives != s.f->occ_split[v] ||
                f.occurrences + (f.entries & ~repeat_bit) != s.f->occ_end[v] ||
                ((f.entries & repeat_bit) != 0) != (s.f->var_has_repeat[v] != 0))
                return at("flip_record", v, f.positives, s.f->occ_split[v] - s.f->occ_begin[v]);
        }
        if (options.scores && s.score[v] != expected_score[v]) return at("score", v, s.score[v], expected_score[v]);
        long ps = large ? expected_pscore[v] : 0;
        if (options.scores && s.pscore[v] != ps) return at("pscore", v, s.pscore[v], ps);
        if (s.unsat_app_count[v] != expected_app[v])
            return at("unsat_app_count", v, s.unsat_app_count[v], expected_app[v]);
        if (s.var_records != nullptr && s.var_records[v].in_unsatvar != (expected_app[v] > 0))
            return at("in_unsatvar", v, s.var_records[v].in_unsatvar, expected_app[v] > 0);
    }

    // Unsatisfied clauses: each exactly once, at the position its index names.
    int32_t unsat_expected = 0;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) unsat_expected += true_count[c] == 0;
    if (s.unsat_stack_fill_pointer != unsat_expected)
        return at("unsat_stack_fill_pointer", 0, s.unsat_stack_fill_pointer, unsat_expected);
    for (int32_t i = 0; i < s.unsat_stack_fill_pointer; ++i) {
        int32_t c = s.unsat_stack[i];
        if (c < 0 || c >= s.f->num_clauses || true_count[c] != 0) return at("unsat_stack", i, c, -1);
        if (s.index_in_unsat_stack[c] != i) return at("index_in_unsat_stack", c, s.index_in_unsat_stack[c], i);
    }

    int32_t unsatvar_expected = 0;
    for (int32_t v = 1; v <= s.f->num_vars; ++v) unsatvar_expected += expected_app[v] > 0;
    if (s.unsatvar_stack_fill_pointer != unsatvar_expected)
        return at("unsatvar_stack_fill_pointer", 0, s.unsatvar_stack_fill_pointer, unsatvar_expected);
    for (int32_t i = 0; i < s.unsatvar_stack_fill_pointer; ++i) {
        int32_t v = s.unsatvar_stack[i];
        if (v < 1 || v > s.f->num_vars || expected_app[v] == 0) return at("unsatvar_stack", i, v, -1);
        if (s.index_in_unsatvar_stack[v] != i) return at("index_in_unsatvar_stack", v, s.index_in_unsatvar_stack[v], i);
    }

    std::vector<int32_t> seen(s.f->num_vars + 1, 0);
    for (int32_t i = 0; i < s.goodvar_stack_fill_pointer; ++i) {
        int32_t v = s.goodvar_stack[i];
        if (v < 1 || v > s.f->num_vars || seen[v]++) return at("goodvar_stack", i, v, -1);
        if (options.candidates_positive && s.score[v] <= 0) return at("score of candidate", v, s.score[v], 1);
    }
    for (int32_t v = 1; v <= s.f->num_vars; ++v)
        if (s.already_in_goodvar_stack[v] != seen[v])
            return at("already_in_goodvar_stack", v, s.already_in_goodvar_stack[v], seen[v]);

    if (large) {
        std::vector<int32_t> listed(s.f->num_clauses, 0);
        for (int32_t i = 0; i < s.weights.large_weight_clauses_count; ++i) {
            int32_t c = s.weights.large_weight_clauses[i];
            if (c < 0 || c >= s.f->num_clauses || listed[c]++ || s.clause_weight[c] < 2)
                return at("large_weight_clauses", i, c, -1);
        }
        for (int32_t c = 0; c < s.f->num_clauses; ++c)
            if (s.clause_weight[c] >= 2 && !listed[c]) return at("unlisted heavy clause", c, s.clause_weight[c], 1);
    }

    if (options.weight_sum) {
        long long sum = 0;
        for (int32_t c = 0; c < s.f->num_clauses; ++c) sum += s.clause_weight[c];
        long long expected = static_cast<long long>(s.f->num_clauses) * s.weights.ave_weight +
                             s.weights.delta_total_weight;
        if (sum != expected) return at("sum of clause weights", 0, static_cast<long>(sum), static_cast<long>(expected));
    }
    return {};
}
