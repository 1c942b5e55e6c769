// One solver: everything one search changes, and the formula it searches.
// Any number of solvers live in a process, each used by one thread at a
// time; solvers may share one formula, which the search only reads.
//
// The solver holds what every try shares (assignment, stamps, the dense
// sets, the generator), each strategy's own state (search/three_sat/state.hpp,
// search/long_clause/state.hpp; only the running strategy's is allocated),
// the binding of the run (search/binding.hpp) and what a try is controlled
// by (step budget, polls, hooks).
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
//   heavy                     a clause of weight 2 or more
//
// Score identity: score[x] = sum of clause_weight over x's entries in clauses
// with sat_count 0, minus the sum over x's true entries in clauses with
// sat_count 1; exact for clauses without repeated variables.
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
#include "search/long_clause/state.hpp"
#include "search/random_source.hpp"
#include "search/three_sat/state.hpp"

struct race_bound; // search/race.hpp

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

    // What every try shares, sized to the formula by allocate_search_state():
    // var_slots and clause_slots entries (instance/arrays.hpp).
    // Per variable (index 1 to num_vars; entry 0 stays 0).
    int32_t* cur_soln = nullptr;       // current value, 0 or 1
    int32_t* time_stamp = nullptr;     // step of the last flip in this try, 0 if none
    int32_t* unsatvar_stack = nullptr; // variables with unsat_app_count > 0
    int32_t* goodvar_stack = nullptr;  // candidates; every member has score > 0 after a flip
    // Per clause (index 0 to num_clauses - 1).
    int32_t* unsat_stack = nullptr; // clauses with sat_count 0

    int32_t* flip_rows = nullptr;
    size_t flip_row_stride = 0;

    int32_t unsat_stack_fill_pointer = 0; // 0 means the assignment satisfies the formula
    int32_t unsatvar_stack_fill_pointer = 0;
    int32_t goodvar_stack_fill_pointer = 0;

    // The integer average clause weight that the aspiration stage compares
    // with: 1 at every try start, and kept by the threshold scheme only.
    int32_t ave_weight = 1;

    // Each strategy's own; the other's stays empty.
    three_sat_state three_sat{&goodvar_stack_fill_pointer, &unsatvar_stack_fill_pointer, &time_stamp};
    long_clause_state long_clause;

    // The binding of the run (search/binding.hpp) and the step counter.
    void (*flip)(solver& s, int32_t v) = nullptr;       // a variant of flip_3SAT, or flip_large
    int32_t (*pick_var)(solver& s) = nullptr;           // pick_var_3SAT or pick_var_large
    void (*update_clause_weights)(solver& s) = nullptr; // the strategy's weighting scheme
    int32_t step = 0;                                   // step of the current try; after it, the flips it made

    random_source random{}; // every draw of the search and the weighting

    // The accelerators (search/accelerators.hpp) and their state.
    accelerator_set accelerators_chosen; // what this run may use
    accelerator_set accelerators_on;     // what this step uses; never more than chosen
    size_t neighbor_row_stride = 0;      // search/neighbor_rows.hpp
    bool* neighbor_rows = nullptr;

    // Looking up from a try (search/loop.hpp) and from init() (search/state.hpp).
    std::atomic<int32_t> step_budget{0};
    bool (*search_poll)(solver& s) = nullptr;
    bool search_stopped = false;
    bool track_fewest = false;
    int32_t fewest_unsat = 0;
    // A tracking try also calls on_fewer (when set) at each step that lowers
    // fewest_unsat, once the new value is stored, and counts the flips since
    // its start or the last such step in flips_since_fewer, the variables of
    // the first fewer_log_capacity of them at fewer_log: enough for a caller
    // that keeps the assignment of the fewest to copy only what changed.
    // on_fewer must not change the search.
    void (*on_fewer)(solver& s) = nullptr;
    int32_t* fewer_log = nullptr;
    int32_t fewer_log_capacity = 0;
    int32_t flips_since_fewer = 0;
    int32_t poll_every = 0;
    bool (*init_poll)(solver& s) = nullptr;
    bool init_stopped = false;
    // Set from another thread to end the search at its next poll (whoever
    // sets it lowers step_budget too); null: none.
    const std::atomic<bool>* stop_flag = nullptr;
    // In a race (search/race.hpp): the best model found so far, which this
    // lane must beat to win, and the lane's number; null: none.
    race_bound* race = nullptr;
    int32_t race_lane = 0;
    const int8_t* initial_phases = nullptr;

    // Of the last run_tries (search/tries.hpp).
    int64_t total_flips = 0;
    int64_t tries_made = 0;

    // The counts the state was last sized for; -1: nothing allocated.
    int64_t state_vars = -1;
    int64_t state_clauses = -1;
    bool state_three_sat = false; // and for which strategy
};

// At a poll: whether another thread asked the search to stop, or else poll
// (when set) says so.
inline bool stop_asked(solver& s, bool (*poll)(solver&)) {
    if (s.stop_flag != nullptr && s.stop_flag->load(std::memory_order_relaxed)) return true;
    return poll != nullptr && poll(s);
}

// Every 65,536 items of one of init()'s passes: whether init() must stop
// there (init_stopped then tells).
inline bool init_should_stop(solver& s, int32_t i) {
    if (i == 0 || (i & 0xffff) != 0 || !stop_asked(s, s.init_poll)) return false;
    s.init_stopped = true;
    return true;
}
