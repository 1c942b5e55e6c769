// The search state of one try: assignment, clause counts and weights,
// variable scores, ages and flags, and the three dense sets. Rebuilt by
// init() at the start of every try, then kept up to date incrementally by
// the flips and the weighting steps.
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

#include <cstddef>
#include <cstdint>

#include "instance/store.hpp"

// Sized to the formula by allocate_search_state(): var_slots and
// clause_slots entries (instance/arrays.hpp).

// Per variable (index 1 to num_vars; entry 0 stays 0).
extern int32_t* cur_soln;                          // current value, 0 or 1
extern int32_t* score;                             // weighted make minus break
extern int32_t* pscore;                            // unweighted secondary score; 0 but under the long-clause strategy
extern int32_t* time_stamp;                        // step of the last flip in this try, 0 if none
extern bool* conf_change;                          // 1 after init and after a neighbour's flip, 0 after its own
extern int32_t* unsat_app_count;                   // entries in clauses with sat_count 0
extern int32_t* index_in_unsatvar_stack;           // position in unsatvar_stack while a member
extern int32_t* already_in_goodvar_stack;          // 1 exactly while in goodvar_stack
extern int32_t* unsatvar_stack;                    // variables with unsat_app_count > 0
extern int32_t* goodvar_stack;                     // candidates; every member has score > 0 after a flip

// Per clause (index 0 to num_clauses - 1). The 3-SAT strategy keeps each
// clause's state in one record of half a cache line: a change of the
// clause's count reads and writes only there. The long-clause strategy keeps
// one array per field (large_*), as its flip reads the truth masks apart.
struct clause_state {
    int32_t sat_count;    // true literals, repeats counted
    int32_t sat_var;      // exact when sat_count is 1
    int32_t weight;       // at least 1; 1 at the start of every try
    int32_t unsat_pos;    // position in unsat_stack while a member
    int32_t true_var_xor; // XOR of its true variables: sat_var at sat_count 1
    int32_t vars[3];      // its variables, in clause order, when every clause has three
};
static_assert(sizeof(clause_state) == 32, "two records to a cache line");
extern clause_state* clause_states; // the 3-SAT strategy's, else nullptr
// The flip names a record by the index of its first word, four bytes a
// unit, so that it is reached in the addressing mode.
inline constexpr int record_words = sizeof(clause_state) / sizeof(int32_t);
inline clause_state& record_at(size_t word) {
    return *reinterpret_cast<clause_state*>(reinterpret_cast<char*>(clause_states) + word * sizeof(int32_t));
}
extern int32_t* large_sat_count;
extern int32_t* large_sat_var;               // exact when sat_count is 1 or 2
extern int32_t* large_clause_weight;
extern int32_t* large_index_in_unsat_stack;
extern int32_t* sat_var2;                    // the other true variable when sat_count is 2 (long-clause only)
extern uint64_t* true_mask;                  // bit k set while literal k is true (long-clause, length <= 64)
extern int32_t* unsat_stack;                 // clauses with sat_count 0

// One field of every clause under either strategy, by the old names, for
// the code that is not on the step's path (the start of a try, the checks,
// the tests).
struct clause_field {
    int32_t clause_state::*member;
    int32_t* const* large; // nullptr: the field is the 3-SAT strategy's only
    int32_t& operator[](size_t c) const {
        return clause_states != nullptr || large == nullptr ? clause_states[c].*member : (*large)[c];
    }
};
inline constexpr clause_field sat_count{&clause_state::sat_count, &large_sat_count};
inline constexpr clause_field sat_var{&clause_state::sat_var, &large_sat_var};
inline constexpr clause_field clause_weight{&clause_state::weight, &large_clause_weight};
inline constexpr clause_field index_in_unsat_stack{&clause_state::unsat_pos, &large_index_in_unsat_stack};
inline constexpr clause_field true_var_xor{&clause_state::true_var_xor, nullptr};

// The flips' scratch rows (search/flip_parts.hpp): flip_row_count rows of
// flip_row_stride entries, one after another.
inline constexpr int flip_row_count = 4;
extern int32_t* flip_rows;
extern size_t flip_row_stride;

extern int32_t unsat_stack_fill_pointer; // 0 means the assignment satisfies the formula
extern int32_t unsatvar_stack_fill_pointer;
extern int32_t goodvar_stack_fill_pointer;

// The weights' bookkeeping, kept by the weighting schemes and reset with
// the weights at every try start.
extern int32_t ave_weight;                        // integer average weight (threshold scheme); 1 at try start
extern int32_t delta_total_weight;                // added since ave_weight last rose; below num_clauses between steps
extern int32_t* large_weight_clauses;             // clauses of weight 2 or more, each once (probabilistic scheme)
extern int32_t large_weight_clauses_count;

// The arrays above for the formula's counts; kept while the counts stay.
// Throws std::bad_alloc. bind_search_strategy() and init() call it.
void allocate_search_state();

// Starts a try: weights back to 1 with their bookkeeping, a fresh assignment
// from exactly num_vars draws (one per variable, ascending), and every
// count, score, set and flag derived from it; no tree is on. The candidate
// set then holds exactly the variables with positive score, ascending.
void init();

// Phases for the next try only (a caller's starting assignment): num_vars + 1
// entries, 0 or 1 taken as the value, any other value drawn as usual. init()
// takes them and sets this back to nullptr; the draws left keep their order.
extern const int8_t* initial_phases;

// An index into two arrays, or into one for a load and a later store: GCC
// scales it once and adds each array's base in a register of its own, up
// to three instructions where the addressing mode needs none. A copy the
// compiler cannot see through keeps each access in the addressing mode.
template <class T>
inline T separate_index(T i) {
#if defined(__GNUC__)
    asm("" : "+r"(i));
#endif
    return i;
}

// Dense-set operations. Inline: they sit on the flip's hot path.
// Records: the 3-SAT strategy's clause records, else the long-clause arrays.
template <bool Records>
inline int32_t& unsat_position(int32_t c) {
    if constexpr (Records)
        return clause_states[c].unsat_pos;
    else
        return large_index_in_unsat_stack[c];
}
template <bool Records>
inline void push_unsat_clause(int32_t c) {
    unsat_position<Records>(c) = unsat_stack_fill_pointer;
    unsat_stack[unsat_stack_fill_pointer++] = c;
}
template <bool Records>
inline void pop_unsat_clause(int32_t c) {
    int32_t last = unsat_stack[--unsat_stack_fill_pointer];
    int32_t pos = unsat_position<Records>(c);
    unsat_stack[pos] = last;
    unsat_position<Records>(last) = pos;
}
inline void push_unsat_var(int32_t v) {
    index_in_unsatvar_stack[v] = unsatvar_stack_fill_pointer;
    unsatvar_stack[unsatvar_stack_fill_pointer++] = v;
}
inline void pop_unsat_var(int32_t v) {
    int32_t last = unsatvar_stack[--unsatvar_stack_fill_pointer];
    int32_t pos = index_in_unsatvar_stack[v];
    unsatvar_stack[pos] = last;
    index_in_unsatvar_stack[last] = pos;
}
// Callers push only variables whose flag is 0.
inline void push_goodvar(int32_t v) {
    goodvar_stack[goodvar_stack_fill_pointer++] = v;
    already_in_goodvar_stack[separate_index(v)] = 1;
}
// The weighting steps' rule for letting a variable into the candidate set.
// Without a jump on the rule: the slot past the top takes v either way.
// Takes v's score and the fill pointer, returns the fill pointer. Every
// load comes before the stores, which the compiler must otherwise assume
// could change what is loaded.
inline int32_t push_goodvar_if_eligible(int32_t v, int32_t v_score, int32_t fill) {
    const int32_t in = already_in_goodvar_stack[v];
    const int32_t join = (v_score > 0) & conf_change[v] & (in == 0);
    goodvar_stack[fill] = v;
    already_in_goodvar_stack[v] = in | join;
    return fill + join;
}
inline void push_goodvar_if_eligible(int32_t v) {
    goodvar_stack_fill_pointer = push_goodvar_if_eligible(v, score[v], goodvar_stack_fill_pointer);
}

// After every unsatisfied clause gained one unit of weight: each score grows
// by the variable's entries in them (no break changes), and the variable may
// join the candidates by the rule above, written out so that all four loads
// come before the three stores.
inline void raise_unsat_var_scores() {
    const int32_t n = unsatvar_stack_fill_pointer;
    int32_t fill = goodvar_stack_fill_pointer;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = unsatvar_stack[i];
        const size_t x = static_cast<size_t>(v);
        const int32_t s = score[x] + unsat_app_count[x];
        const int32_t in = already_in_goodvar_stack[x];
        const int32_t join = (s > 0) & conf_change[x] & (in == 0);
        score[separate_index(x)] = s;
        goodvar_stack[fill] = v;
        already_in_goodvar_stack[separate_index(x)] = in | join;
        fill += join;
    }
    goodvar_stack_fill_pointer = fill;
}
