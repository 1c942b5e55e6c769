// One solver: everything one search changes, and the formula it searches.
// Any number of solvers live in a process, each used by one thread at a
// time; solvers may share one formula, which the search only reads.
//
// Glossary of the names below and the words the comments use:
//   cur_soln                  the current assignment
//   score                     a variable's make minus break, weighted: what
//                             flipping it gains
//   pscore                    the secondary, unweighted score (long clauses)
//   time_stamp                the step of a variable's last flip: its age
//   conf_change               the configuration flag: a neighbour flipped
//                             since the variable's own last flip
//   goodvar_stack             the candidate set: variables with a positive
//                             score and a changed configuration
//   unsatvar_stack            the unsatisfied-variable set: variables with
//                             an entry in an unsatisfied clause (the
//                             aspiration stage walks it)
//   unsat_stack               the unsatisfied clauses
//   sat_count, sat_var        a clause's true literals, and its satisfier
//   unsat_app_count           a variable's entries in unsatisfied clauses
//   ..._fill_pointer          a dense set's size: members at 0 .. size - 1
//   large_*                   the long-clause strategy's arrays, one per
//                             field; the 3-SAT strategy keeps the same
//                             fields in records (search/records.hpp)
//
// Score identity: score[x] = sum of clause_weight over x's entries in clauses
// with sat_count 0, minus the sum over x's true entries in clauses with
// sat_count 1. Secondary identity (long-clause strategy only): pscore[x] =
// x's false entries in clauses with sat_count 1, minus x's true entries in
// clauses with sat_count 2. Both are exact for clauses without repeated
// variables.
//
// Dense sets append at the fill pointer and remove by moving the last member
// into the freed slot. Positions are behaviour: the variable choice breaks
// ties by position and draws random clauses by position.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "instance/formula.hpp"
#include "search/accelerators.hpp"
#include "search/position_tree.hpp"
#include "search/random_source.hpp"
#include "search/records.hpp"
#include "search/weights.hpp"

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

// The flips' scratch rows (search/flip_parts.hpp): flip_row_count rows of
// flip_row_stride entries, one after another, as many as the longest
// occurrence list has.
inline constexpr int flip_row_count = 4;

struct solver {
    solver() = default;
    explicit solver(formula* searched) : f(searched) {}
    solver(const solver&) = delete; // the views and trees point into it
    solver& operator=(const solver&) = delete;
    ~solver(); // releases the search state (search/state.hpp), not the formula

    formula* f = nullptr;  // what is searched; shared, read-only to the search
    void* owner = nullptr; // the caller's, for its hooks below

    // The search state, sized to the formula by allocate_search_state():
    // var_slots and clause_slots entries (instance/arrays.hpp).
    // Per variable (index 1 to num_vars; entry 0 stays 0).
    int32_t* cur_soln = nullptr;                   // current value, 0 or 1
    int32_t* pscore = nullptr;                     // 0 but under the long-clause strategy
    int32_t* time_stamp = nullptr;                 // step of the last flip in this try, 0 if none
    int32_t* unsatvar_stack = nullptr;             // variables with unsat_app_count > 0
    int32_t* goodvar_stack = nullptr;              // candidates; every member has score > 0 after a flip
    flip_record* flip_records = nullptr;           // the 3-SAT strategy's, else nullptr; see below
    var_record* var_records = nullptr;             // the 3-SAT strategy's, else nullptr
    unsat_var_record* unsat_var_records = nullptr; // the 3-SAT strategy's, else nullptr
    int32_t* large_score = nullptr;
    int32_t* large_unsat_app_count = nullptr;
    int32_t* large_index_in_unsatvar_stack = nullptr;
    bool* large_conf_change = nullptr;
    bool* large_in_goodvar = nullptr;

    // Per clause (index 0 to num_clauses - 1).
    clause_record* clause_records = nullptr; // the 3-SAT strategy's, else nullptr
    int32_t* large_sat_count = nullptr;
    int32_t* large_sat_var = nullptr; // exact when sat_count is 1 or 2
    int32_t* large_clause_weight = nullptr;
    int32_t* large_index_in_unsat_stack = nullptr;
    int32_t* sat_var2 = nullptr;    // the other true variable when sat_count is 2 (long-clause only)
    uint64_t* true_mask = nullptr;  // bit k set while literal k is true (long-clause, length <= 64)
    int32_t* unsat_stack = nullptr; // clauses with sat_count 0

    int32_t* flip_rows = nullptr;
    size_t flip_row_stride = 0;

    // The flip records depend on the formula alone. A solver fills its own
    // at every allocate_search_state(); once it lends them to others over
    // the same formula (a race) it keeps them as they are, and a solver that
    // borrows them never allocates, writes or frees them.
    enum class sharing : uint8_t { own, lent, borrowed };
    sharing flip_records_sharing = sharing::own;

    int32_t unsat_stack_fill_pointer = 0; // 0 means the assignment satisfies the formula
    int32_t unsatvar_stack_fill_pointer = 0;
    int32_t goodvar_stack_fill_pointer = 0;

    // One field of every variable or clause under either strategy, by the
    // names of the fields, for the code that is not on the step's path.
    var_field<var_record, int32_t, &var_record::score> score{&var_records, &large_score};
    var_field<unsat_var_record, int32_t, &unsat_var_record::unsat_app_count> unsat_app_count{&unsat_var_records,
                                                                                             &large_unsat_app_count};
    var_field<unsat_var_record, int32_t, &unsat_var_record::unsat_pos> index_in_unsatvar_stack{
        &unsat_var_records, &large_index_in_unsatvar_stack};
    var_field<var_record, bool, &var_record::conf_change> conf_change{&var_records, &large_conf_change};
    var_field<var_record, bool, &var_record::in_goodvar> already_in_goodvar_stack{&var_records, &large_in_goodvar};
    clause_field sat_count{&clause_records, &clause_record::sat_count, &large_sat_count};
    clause_field sat_var{&clause_records, &clause_record::sat_var, &large_sat_var};
    clause_field clause_weight{&clause_records, &clause_record::weight, &large_clause_weight};
    clause_field index_in_unsat_stack{&clause_records, &clause_record::unsat_pos, &large_index_in_unsat_stack};
    clause_field true_var_xor{&clause_records, &clause_record::true_var_xor, nullptr};

    // The weights' bookkeeping (search/weights.hpp).
    weight_bookkeeping weights;

    // The binding of the run (set_functions) and the step counter.
    void (*flip)(solver& s, int32_t v) = nullptr;       // flip_3SAT or flip_large
    int32_t (*pick_var)(solver& s) = nullptr;           // pick_var_3SAT or pick_var_large
    void (*update_clause_weights)(solver& s) = nullptr; // bound by set_clause_weighting
    int32_t delta_age = 0;                              // age window of pick_var_large; 0 for the 3-SAT strategy
    int32_t step = 0;                                   // step of the current try; after it, the flips it made

    random_source random{}; // every draw of the search and the weighting

    // The accelerators (search/accelerators.hpp) and their state.
    accelerator_set accelerators_chosen; // what this run may use
    accelerator_set accelerators_on;     // what this step uses; never more than chosen
    size_t neighbor_row_stride = 0;      // search/neighbor_rows.hpp
    bool* neighbor_rows = nullptr;
    // Sizes at which the trees take over and give back; settable for tests.
    int32_t candidate_tree_enter_size = 256;
    int32_t candidate_tree_leave_size = 64;
    int32_t candidate_tree_min_vars = 2048;
    int32_t aspiration_tree_enter_size = 2048;
    int32_t aspiration_tree_leave_size = 512;
    // Neighbours from the clause records where the formula has lists too:
    // for tests, which compare the two ways on one formula.
    bool clause_neighbors_forced = false;
    position_tree candidate_tree{&goodvar_stack_fill_pointer, &var_records, &time_stamp};
    std::vector<int32_t> candidate_position; // a member's position in goodvar_stack, while the tree is on
    std::vector<int32_t> candidate_doomed;   // the clean-up's positions to empty
    position_tree aspiration_tree{&unsatvar_stack_fill_pointer, &var_records, &time_stamp};
    aspiration_notes aspiration_noted;
    std::vector<int32_t> aspiration_pending;
    std::vector<uint8_t> aspiration_is_pending;
    int32_t aspiration_fill_before = 0; // before the flip of a repeating variable
    int64_t aspiration_most_moved = 0;  // how far that flip can move the fill pointer

    // Looking up from a try (search/loop.hpp) and from init() (search/state.hpp).
    std::atomic<int32_t> step_budget{0};
    bool (*search_poll)(solver& s) = nullptr;
    bool search_stopped = false;
    bool track_fewest = false;
    int32_t fewest_unsat = 0;
    int32_t poll_every = 0;
    bool (*init_poll)(solver& s) = nullptr;
    bool init_stopped = false;
    // Set from another thread to end the search at its next poll (whoever
    // sets it lowers step_budget too); null: none.
    const std::atomic<bool>* stop_flag = nullptr;
    const int8_t* initial_phases = nullptr;

    // Of the last run_tries (search/tries.hpp).
    int64_t total_flips = 0;
    int64_t tries_made = 0;

    // The counts the state was last sized for; -1: nothing allocated.
    int64_t state_vars = -1;
    int64_t state_clauses = -1;
    bool state_records = false;
};

// At a poll: whether another thread asked the search to stop, or else poll
// (when set) says so.
inline bool stop_asked(solver& s, bool (*poll)(solver&)) {
    if (s.stop_flag != nullptr && s.stop_flag->load(std::memory_order_relaxed)) return true;
    return poll != nullptr && poll(s);
}
