#include "search/check.hpp"

#include <algorithm>
#include <climits>
#include <vector>

#include "instance/formula.hpp"
#include "instance/occurrences.hpp"
#include "search/long_clause/candidate_blocks.hpp"
#include "search/state.hpp"

namespace {

// at("score", 7, 3, 5) gives "score[7] is 3, expected 5". Callers pass -1 as expected where the
// entry itself is unacceptable and no single right value exists.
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

namespace {

// What the assignment and the weights alone give, to compare with what the
// flips kept.
struct expected_state {
    std::vector<int32_t> true_count; // per clause
    std::vector<long> score, pscore; // per variable
    std::vector<int32_t> unsat_app;  // per variable
};

// A clause's fields under either strategy, read for the comparison.
struct kept_clause {
    int32_t sat_count, sat_var, weight;
};
kept_clause kept(solver& s, int32_t c) {
    if (s.three_sat.clause_records != nullptr) {
        const clause_record& r = s.three_sat.clause_records[c];
        return {r.sat_count, r.sat_var, r.weight};
    }
    const long_clause_state& l = s.long_clause;
    return {l.sat_count_of(c), l.sat_var_of(c), l.clause_weight_of(c)};
}
int32_t kept_score(solver& s, int32_t v) {
    return s.three_sat.var_records != nullptr ? s.three_sat.var_records[v].score : s.long_clause.score[v];
}

// Whether clause c holds a variable twice: one flip then makes several of
// the flip's transitions in it, and its satisfiers are what those leave,
// not the true literals' variables that the identities name.
bool repeats_a_variable(solver& s, int32_t c, std::vector<int32_t>& seen_in) {
    const lit_entry* lits = s.f->clause_lit[c];
    bool repeats = false;
    for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
        repeats = repeats || seen_in[lits[k].var_index] == c;
        seen_in[lits[k].var_index] = c;
    }
    return repeats;
}

// The count and the strategy's summary of the true literals (the truth mask,
// or the XOR of the true variables and, for uniform 3-SAT, the variables).
std::string check_clause_summary(solver& s, int32_t c, int32_t n) {
    const bool long_clauses = s.three_sat.clause_records == nullptr;
    const lit_entry* lits = s.f->clause_lit[c];
    const kept_clause k = kept(s, c);
    if (k.sat_count != n) return at("sat_count", c, k.sat_count, n);
    uint64_t mask = 0;
    int32_t xor_of_true = 0;
    for (int32_t i = 0; i < s.f->clause_lit_count[c]; ++i) {
        if (!is_true(s, lits[i])) continue;
        mask |= uint64_t{1} << (i & 63);
        xor_of_true ^= lits[i].var_index;
    }
    if (long_clauses && s.f->clause_lit_count[c] <= 64 && s.long_clause.true_mask_of(c) != mask)
        return at("true_mask", c, static_cast<long>(s.long_clause.true_mask_of(c)), static_cast<long>(mask));
    if (long_clauses) return k.weight < 1 ? at("clause_weight", c, k.weight, 1) : std::string{};
    const clause_record& r = s.three_sat.clause_records[c];
    if (r.true_var_xor != xor_of_true) return at("true_var_xor", c, r.true_var_xor, xor_of_true);
    if (s.f->max_clause_len <= 3)
        for (int32_t i = 0; i < 3; ++i) {
            const int32_t expected = i < s.f->clause_lit_count[c] ? lits[i].var_index : 0;
            if (r.vars[i] != expected) return at("clause record variable", 3L * c + i, r.vars[i], expected);
        }
    return k.weight < 1 ? at("clause_weight", c, k.weight, 1) : std::string{};
}

// Clause c's share of the expected scores, and its satisfiers.
std::string add_clause_share(solver& s, int32_t c, bool repeats, expected_state& e) {
    const lit_entry* lits = s.f->clause_lit[c];
    const int32_t n = e.true_count[c], w = kept(s, c).weight;
    if (n == 0) {
        for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
            e.score[lits[k].var_index] += w;
            ++e.unsat_app[lits[k].var_index];
        }
    } else if (n == 1) {
        int32_t t = 0;
        for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k)
            if (is_true(s, lits[k])) t = lits[k].var_index;
        if (!repeats && kept(s, c).sat_var != t) return at("sat_var", c, kept(s, c).sat_var, t);
        e.score[t] -= w;
        for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k)
            if (!is_true(s, lits[k])) ++e.pscore[lits[k].var_index];
    } else if (n == 2) {
        int32_t a = 0, b = 0;
        for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) {
            if (!is_true(s, lits[k])) continue;
            (a == 0 ? a : b) = lits[k].var_index;
            --e.pscore[lits[k].var_index];
        }
        if (s.three_sat.clause_records != nullptr || repeats) return {};
        const int32_t x = s.long_clause.sat_var_of(c), y = s.long_clause.sat_var2_of(c);
        if (!((x == a && y == b) || (x == b && y == a)))
            return "clause " + std::to_string(c) + ": satisfier pair {" + std::to_string(x) + ", " + std::to_string(y) +
                   "}, expected {" + std::to_string(a) + ", " + std::to_string(b) + "}";
    }
    return {};
}

std::string check_clauses(solver& s, expected_state& e) {
    std::vector<int32_t> seen_in(s.f->num_vars + 1, -1);
    for (int32_t c = 0; c < s.f->num_clauses; ++c) {
        const bool repeats = repeats_a_variable(s, c, seen_in);
        const lit_entry* lits = s.f->clause_lit[c];
        int32_t n = 0;
        for (int32_t k = 0; k < s.f->clause_lit_count[c]; ++k) n += is_true(s, lits[k]);
        e.true_count[c] = n;
        std::string mismatch = check_clause_summary(s, c, n);
        if (mismatch.empty()) mismatch = add_clause_share(s, c, repeats, e);
        if (!mismatch.empty()) return mismatch;
    }
    return {};
}

// The 3-SAT flip finds a variable's occurrences in its flip record.
std::string check_flip_record(solver& s, int32_t v) {
    const flip_record& f = s.three_sat.flip_records[v];
    if (f.occurrences != s.f->occ_begin[v] ||
        f.neighbors != (s.f->var_neighbor != nullptr ? s.f->var_neighbor[v] : nullptr) ||
        f.occurrences + f.positives != s.f->occ_split[v] ||
        f.occurrences + (f.entries & ~repeat_bit) != s.f->occ_end[v] ||
        ((f.entries & repeat_bit) != 0) != (s.f->var_has_repeat[v] != 0))
        return at("flip_record", v, f.positives, s.f->occ_split[v] - s.f->occ_begin[v]);
    return {};
}

std::string check_variables(solver& s, const state_check_options& options, const expected_state& e) {
    const bool records = s.three_sat.var_records != nullptr;
    for (int32_t v = 1; v <= s.f->num_vars; ++v) {
        if (records) {
            std::string mismatch = check_flip_record(s, v);
            if (!mismatch.empty()) return mismatch;
        }
        const int32_t score = kept_score(s, v);
        if (options.scores && score != e.score[v]) return at("score", v, score, e.score[v]);
        if (!records && options.scores && s.long_clause.pscore[v] != e.pscore[v])
            return at("pscore", v, s.long_clause.pscore[v], e.pscore[v]);
        const int32_t app = records ? s.three_sat.unsat_var_records[v].unsat_app_count
                                    : s.long_clause.unsat_app_count[v];
        if (app != e.unsat_app[v]) return at("unsat_app_count", v, app, e.unsat_app[v]);
        if (records && s.three_sat.var_records[v].in_unsatvar != (e.unsat_app[v] > 0))
            return at("in_unsatvar", v, s.three_sat.var_records[v].in_unsatvar, e.unsat_app[v] > 0);
    }
    return {};
}

// Each member exactly once, at the position its index names.
std::string check_unsat_sets(solver& s, const expected_state& e) {
    const bool records = s.three_sat.var_records != nullptr;
    int32_t unsat_expected = 0;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) unsat_expected += e.true_count[c] == 0;
    if (s.unsat_stack_fill_pointer != unsat_expected)
        return at("unsat_stack_fill_pointer", 0, s.unsat_stack_fill_pointer, unsat_expected);
    for (int32_t i = 0; i < s.unsat_stack_fill_pointer; ++i) {
        int32_t c = s.unsat_stack[i];
        if (c < 0 || c >= s.f->num_clauses || e.true_count[c] != 0) return at("unsat_stack", i, c, -1);
        const int32_t pos = records ? s.three_sat.clause_records[c].unsat_pos : s.long_clause.clause_unsat_pos(c);
        if (pos != i) return at("index_in_unsat_stack", c, pos, i);
    }
    int32_t unsatvar_expected = 0;
    for (int32_t v = 1; v <= s.f->num_vars; ++v) unsatvar_expected += e.unsat_app[v] > 0;
    if (s.unsatvar_stack_fill_pointer != unsatvar_expected)
        return at("unsatvar_stack_fill_pointer", 0, s.unsatvar_stack_fill_pointer, unsatvar_expected);
    for (int32_t i = 0; i < s.unsatvar_stack_fill_pointer; ++i) {
        int32_t v = s.unsatvar_stack[i];
        if (v < 1 || v > s.f->num_vars || e.unsat_app[v] == 0) return at("unsatvar_stack", i, v, -1);
        const int32_t pos = records ? s.three_sat.unsat_var_records[v].unsat_pos
                                    : s.long_clause.index_in_unsatvar_stack[v];
        if (pos != i) return at("index_in_unsatvar_stack", v, pos, i);
    }
    return {};
}

std::string check_candidates(solver& s, const state_check_options& options) {
    std::vector<int32_t> seen(s.f->num_vars + 1, 0);
    for (int32_t i = 0; i < s.goodvar_stack_fill_pointer; ++i) {
        int32_t v = s.goodvar_stack[i];
        if (v < 1 || v > s.f->num_vars || seen[v]++) return at("goodvar_stack", i, v, -1);
        if (options.candidates_positive && kept_score(s, v) <= 0)
            return at("score of candidate", v, kept_score(s, v), 1);
    }
    for (int32_t v = 1; v <= s.f->num_vars; ++v) {
        const bool in = s.three_sat.var_records != nullptr ? s.three_sat.var_records[v].in_goodvar
                                                           : s.long_clause.already_in_goodvar_stack[v];
        if (in != (seen[v] != 0)) return at("already_in_goodvar_stack", v, in, seen[v]);
    }
    return {};
}

// The long-clause strategy lists every heavy clause once.
std::string check_heavy_list(solver& s) {
    const long_clause_state& l = s.long_clause;
    std::vector<int32_t> listed(s.f->num_clauses, 0);
    for (int32_t i = 0; i < l.weights.large_weight_clauses_count; ++i) {
        int32_t c = l.weights.large_weight_clauses[i];
        if (c < 0 || c >= s.f->num_clauses || listed[c]++ || l.clause_weight_of(c) < 2)
            return at("large_weight_clauses", i, c, -1);
    }
    for (int32_t c = 0; c < s.f->num_clauses; ++c)
        if (l.clause_weight_of(c) >= 2 && !listed[c]) return at("unlisted heavy clause", c, l.clause_weight_of(c), 1);
    return {};
}

// While the long-clause rule's candidate blocks are on: each member's
// position and keys, and each block's highest score with its members' of
// that score smallest stamp and highest pscore, unless it is marked stale (search/long_clause/candidate_blocks.hpp).
std::string check_candidate_blocks(solver& s) {
    const long_clause_state& l = s.long_clause;
    for (int32_t p = 0; p < s.goodvar_stack_fill_pointer; ++p) {
        const int32_t x = s.goodvar_stack[p];
        if (l.candidate_position[x] != p) return at("candidate_position", x, l.candidate_position[x], p);
        if (l.key_score[p] != l.score[x]) return at("key_score", p, l.key_score[p], l.score[x]);
        if (l.key_pscore[p] != l.pscore[x]) return at("key_pscore", p, l.key_pscore[p], l.pscore[x]);
        if (l.key_stamp[p] != s.time_stamp[x]) return at("key_stamp", p, l.key_stamp[p], s.time_stamp[x]);
    }
    constexpr int32_t size = candidate_block_size;
    for (int32_t b = 0; b * size < s.goodvar_stack_fill_pointer; ++b) {
        if (l.block_stale[b]) continue;
        int32_t best = INT32_MIN, oldest = INT32_MAX, pscore = INT32_MIN;
        const int32_t end = std::min((b + 1) * size, s.goodvar_stack_fill_pointer);
        for (int32_t p = b * size; p < end; ++p) best = std::max(best, l.key_score[p]);
        for (int32_t p = b * size; p < end; ++p) {
            if (l.key_score[p] != best) continue;
            oldest = std::min(oldest, l.key_stamp[p]);
            pscore = std::max(pscore, l.key_pscore[p]);
        }
        if (l.block_max[b] != best) return at("block_max", b, l.block_max[b], best);
        if (l.block_oldest[b] != oldest) return at("block_oldest", b, l.block_oldest[b], oldest);
        if (l.block_pscore[b] != pscore) return at("block_pscore", b, l.block_pscore[b], pscore);
    }
    return {};
}

// The threshold scheme's average: the sum of weights is num_clauses *
// ave_weight + delta_total_weight.
std::string check_weight_sum(solver& s) {
    long long sum = 0;
    for (int32_t c = 0; c < s.f->num_clauses; ++c) sum += kept(s, c).weight;
    long long expected = static_cast<long long>(s.f->num_clauses) * s.ave_weight +
                         s.three_sat.weights.delta_total_weight;
    if (sum != expected) return at("sum of clause weights", 0, static_cast<long>(sum), static_cast<long>(expected));
    return {};
}

} // namespace

std::string check_search_state(solver& s, const state_check_options& options) {
    const bool long_clauses = uses_long_clause_strategy(s.f->probtype);
    expected_state e{std::vector<int32_t>(s.f->num_clauses), std::vector<long>(s.f->num_vars + 1, 0),
                     std::vector<long>(s.f->num_vars + 1, 0), std::vector<int32_t>(s.f->num_vars + 1, 0)};
    std::string mismatch = check_clauses(s, e);
    if (mismatch.empty()) mismatch = check_variables(s, options, e);
    if (mismatch.empty()) mismatch = check_unsat_sets(s, e);
    if (mismatch.empty()) mismatch = check_candidates(s, options);
    if (mismatch.empty() && long_clauses) mismatch = check_heavy_list(s);
    if (mismatch.empty() && long_clauses && s.long_clause.blocks_on) mismatch = check_candidate_blocks(s);
    if (mismatch.empty() && options.weight_sum) mismatch = check_weight_sum(s);
    return mismatch;
}
