// The 3-SAT strategy's search state: its records (records.hpp), the trees
// over the candidate and unsatisfied-variable sets, and the threshold
// weighting's bookkeeping. The solver holds one (search/solver.hpp); only
// the strategy's own files and the run's set-up write it.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/three_sat/position_tree.hpp"
#include "search/three_sat/records.hpp"

// Positions to refresh before the aspiration tree's next answer, each once
// (about half the notes between two answers repeat a position). Past the
// limit a rebuild costs less than the refreshes, and the tree is marked
// stale instead.
struct aspiration_notes {
    int32_t* pending = nullptr;
    uint8_t* is_pending = nullptr; // per position
    size_t count = 0;
    size_t limit = 0;
    bool stale = true;
};

// The threshold scheme's bookkeeping (threshold_weighting.hpp), reset with
// the weights at every try start but for the parameters, which the binding
// sets once per run.
struct threshold_weights {
    int32_t delta_total_weight = 0; // added since ave_weight last rose; below num_clauses between steps
    int32_t threshold = 0;          // smoothing starts when ave_weight exceeds it
    int32_t scale_ave = 0;          // term added to every smoothed weight
};

struct three_sat_state {
    // The trees order by the solver's stamps and walk its two sets.
    three_sat_state(const int32_t* candidates_fill, const int32_t* unsat_vars_fill, int32_t* const* stamps)
        : candidate_tree{candidates_fill, &var_records, stamps}, aspiration_tree{unsat_vars_fill, &var_records,
                                                                                 stamps} {}
    three_sat_state(const three_sat_state&) = delete; // the trees point into it
    three_sat_state& operator=(const three_sat_state&) = delete;

    // Per variable (index 1 to num_vars) and per clause (0 to num_clauses - 1).
    flip_record* flip_records = nullptr;
    var_record* var_records = nullptr;
    unsat_var_record* unsat_var_records = nullptr;
    clause_record* clause_records = nullptr;

    // The flip records depend on the formula alone. A solver fills its own
    // at every allocation; once it lends them to others over the same
    // formula (a race) it keeps them as they are, and a solver that borrows
    // them never allocates, writes or frees them.
    enum class sharing : uint8_t { own, lent, borrowed };
    sharing flip_records_sharing = sharing::own;

    threshold_weights weights;

    // Sizes at which the trees take over and give back; settable for tests.
    int32_t candidate_tree_enter_size = 256;
    int32_t candidate_tree_leave_size = 64;
    int32_t candidate_tree_min_vars = 2048;
    int32_t aspiration_tree_enter_size = 2048;
    int32_t aspiration_tree_leave_size = 512;
    // Neighbours from the clause records where the formula has lists too:
    // for tests, which compare the two ways on one formula.
    bool clause_neighbors_forced = false;

    position_tree candidate_tree;
    std::vector<int32_t> candidate_position; // a member's position in goodvar_stack, while the tree is on
    std::vector<int32_t> candidate_doomed;   // the clean-up's positions to empty
    position_tree aspiration_tree;
    aspiration_notes aspiration_noted;
    std::vector<int32_t> aspiration_pending;
    std::vector<uint8_t> aspiration_is_pending;
    int32_t aspiration_fill_before = 0; // before the flip of a repeating variable
    int64_t aspiration_most_moved = 0;  // how far that flip can move the fill pointer

    // The fields as the parts both strategies share see them
    // (search/flip_parts.hpp, search/dense_sets.hpp).
    int32_t& var_score(size_t x) { return var_records[x].score; }
    bool& var_conf_change(size_t x) { return var_records[x].conf_change; }
    bool& var_in_goodvar(size_t x) { return var_records[x].in_goodvar; }
    int32_t& var_unsat_app_count(size_t x) { return unsat_var_records[x].unsat_app_count; }
    int32_t& var_unsat_pos(size_t x) { return unsat_var_records[x].unsat_pos; }
    int32_t& clause_unsat_pos(size_t c) { return clause_records[c].unsat_pos; }
    void set_in_unsatvar(size_t x, bool in) { var_records[x].in_unsatvar = in; }
    void took_position(int32_t, int32_t) {} // the candidate tree keeps its own

    // Position p of the unsatisfied-variable set took a new member, lost its
    // member, or its member's score or stamp changed (aspiration_tree.hpp).
    void note_unsatvar_position(int32_t p) {
        assert(p >= 0 && static_cast<size_t>(p) < aspiration_is_pending.size() && "a position of the set");
        aspiration_notes& n = aspiration_noted;
        if (n.is_pending[p]) return;
        if (n.count < n.limit) {
            n.is_pending[p] = 1;
            n.pending[n.count++] = p;
        } else {
            n.stale = true;
        }
    }
};
