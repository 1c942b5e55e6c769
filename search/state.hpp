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
extern int32_t* pscore;                            // unweighted secondary score; 0 but under the long-clause strategy
extern int32_t* time_stamp;                        // step of the last flip in this try, 0 if none
extern int32_t* unsatvar_stack;                    // variables with unsat_app_count > 0
extern int32_t* goodvar_stack;                     // candidates; every member has score > 0 after a flip

// What a neighbour's visit and a change of its score read and write, and
// apart what a move into or out of the unsatisfied-variable set does. The
// 3-SAT strategy keeps each in a record of eight bytes per variable, which
// the addressing mode scales; the long-clause strategy keeps one array per
// field (large_*), whose neighbour rows set the flags and test the scores
// many at a time.
struct var_record {
    int32_t score;      // weighted make minus break
    bool conf_change;   // 1 after init and after a neighbour's flip, 0 after its own
    bool in_goodvar;    // 1 exactly while in goodvar_stack
    bool in_unsatvar;   // 1 exactly while in unsatvar_stack (unsat_app_count > 0), for a neighbour's visit
    uint8_t unused;
};
struct unsat_var_record {
    int32_t unsat_app_count; // entries in clauses with sat_count 0
    int32_t unsat_pos;       // position in unsatvar_stack while a member
};
static_assert(sizeof(var_record) == 8 && sizeof(unsat_var_record) == 8, "in the addressing mode");
// What the 3-SAT flip of a variable reads of the variable itself before it
// reaches its clauses and neighbours: where its occurrences are
// (instance/occurrences.hpp) and its neighbour list, in one line rather
// than one line of each of five arrays.
struct flip_record {
    const uint32_t* occurrences; // positive ones first
    const int32_t* neighbors;    // var_neighbor
    uint32_t positives;
    uint32_t entries; // repeat_bit set when the variable stands twice in some clause
    uint64_t unused;
};
inline constexpr uint32_t repeat_bit = uint32_t{1} << 31;
static_assert(sizeof(flip_record) == 32, "two records to a cache line");
extern flip_record* flip_records;            // the 3-SAT strategy's, else nullptr
extern var_record* var_records;             // the 3-SAT strategy's, else nullptr
extern unsat_var_record* unsat_var_records; // the 3-SAT strategy's, else nullptr
extern int32_t* large_score;
extern int32_t* large_unsat_app_count;
extern int32_t* large_index_in_unsatvar_stack;
extern bool* large_conf_change;
extern bool* large_in_goodvar;

// The fields by strategy, for the code both share: Records is the 3-SAT
// strategy's records.
template <bool Records>
struct var_access {
    static int32_t& score(size_t x) { return Records ? var_records[x].score : large_score[x]; }
    static int32_t& unsat_app_count(size_t x) {
        return Records ? unsat_var_records[x].unsat_app_count : large_unsat_app_count[x];
    }
    static int32_t& unsat_pos(size_t x) {
        return Records ? unsat_var_records[x].unsat_pos : large_index_in_unsatvar_stack[x];
    }
    static bool& conf_change(size_t x) { return Records ? var_records[x].conf_change : large_conf_change[x]; }
    static bool& in_goodvar(size_t x) { return Records ? var_records[x].in_goodvar : large_in_goodvar[x]; }
};

// One field of every variable under either strategy, by the old names, for
// the code that is not on the step's path. Not inline: a view has internal
// linkage, so that its name is no symbol of the library.
template <typename R, typename T, T R::*Member>
struct var_field {
    R* const* records;
    T* const* large;
    T& operator[](size_t x) const { return *records != nullptr ? (*records)[x].*Member : (*large)[x]; }
};
constexpr var_field<var_record, int32_t, &var_record::score> score{&var_records, &large_score};
constexpr var_field<unsat_var_record, int32_t, &unsat_var_record::unsat_app_count> unsat_app_count{
    &unsat_var_records, &large_unsat_app_count};
constexpr var_field<unsat_var_record, int32_t, &unsat_var_record::unsat_pos> index_in_unsatvar_stack{
    &unsat_var_records, &large_index_in_unsatvar_stack};
constexpr var_field<var_record, bool, &var_record::conf_change> conf_change{&var_records, &large_conf_change};
constexpr var_field<var_record, bool, &var_record::in_goodvar> already_in_goodvar_stack{&var_records,
                                                                                                  &large_in_goodvar};

// Per clause (index 0 to num_clauses - 1). The 3-SAT strategy keeps each
// clause's state in one record of half a cache line: a change of the
// clause's count reads and writes only there. The long-clause strategy keeps
// one array per field (large_*), as its flip reads the truth masks apart.
struct clause_record {
    int32_t sat_count;    // true literals, repeats counted
    int32_t sat_var;      // exact when sat_count is 1
    int32_t weight;       // at least 1; 1 at the start of every try
    int32_t unsat_pos;    // position in unsat_stack while a member
    int32_t true_var_xor; // XOR of its true variables: sat_var at sat_count 1
    int32_t vars[3];      // its variables, in clause order, when every clause has three
};
static_assert(sizeof(clause_record) == 32, "two records to a cache line");
extern clause_record* clause_records; // the 3-SAT strategy's, else nullptr
// The flip names a record by the index of its first word, four bytes a
// unit, so that it is reached in the addressing mode.
inline constexpr int record_words = sizeof(clause_record) / sizeof(int32_t);
inline clause_record& record_at(size_t word) {
    return *reinterpret_cast<clause_record*>(reinterpret_cast<char*>(clause_records) + word * sizeof(int32_t));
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
    int32_t clause_record::*member;
    int32_t* const* large; // nullptr: the field is the 3-SAT strategy's only
    int32_t& operator[](size_t c) const {
        return clause_records != nullptr || large == nullptr ? clause_records[c].*member : (*large)[c];
    }
};
constexpr clause_field sat_count{&clause_record::sat_count, &large_sat_count};
constexpr clause_field sat_var{&clause_record::sat_var, &large_sat_var};
constexpr clause_field clause_weight{&clause_record::weight, &large_clause_weight};
constexpr clause_field index_in_unsat_stack{&clause_record::unsat_pos, &large_index_in_unsat_stack};
constexpr clause_field true_var_xor{&clause_record::true_var_xor, nullptr};

// The flips' scratch rows (search/flip_parts.hpp): flip_row_count rows of
// flip_row_stride entries, one after another, as many as the longest
// occurrence list has.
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

// Frees those arrays, so that the next allocation starts from zeros as a
// process does. Entries that init() leaves alone (sat_var2 of a clause
// whose pair it does not set, score[0]) carry from try to try, as they do
// from one try of a run to the next; a run in a process that ran another
// before starts like the first only after this.
void release_search_state();

// Starts a try: weights back to 1 with their bookkeeping, a fresh assignment
// from exactly num_vars draws (one per variable, ascending), and every
// count, score, set and flag derived from it; no tree is on. The candidate
// set then holds exactly the variables with positive score, ascending.
void init();

// Asked every 65,536 variables and clauses while init() runs, so that a
// limit holds on a large formula there too; after a true answer init()
// returns at once with init_stopped set, and the try's state is unfinished
// (only the end of the run may follow).
extern bool (*init_poll)();
extern bool init_stopped;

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
        return clause_records[c].unsat_pos;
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
template <bool Records>
inline void push_unsat_var(int32_t v) {
    var_access<Records>::unsat_pos(v) = unsatvar_stack_fill_pointer;
    unsatvar_stack[unsatvar_stack_fill_pointer++] = v;
}
// Callers push only variables whose flag is 0.
template <bool Records>
inline void push_goodvar(int32_t v) {
    goodvar_stack[goodvar_stack_fill_pointer++] = v;
    var_access<Records>::in_goodvar(separate_index(v)) = 1;
}
// Either strategy's, for the code off the step's path.
inline void push_goodvar(int32_t v) {
    if (var_records != nullptr)
        push_goodvar<true>(v);
    else
        push_goodvar<false>(v);
}
// The weighting steps' rule for letting a variable into the candidate set.
// Without a jump on the rule: the slot past the top takes v either way.
// Takes v's score and the fill pointer, returns the fill pointer. Every
// load comes before the stores, which the compiler must otherwise assume
// could change what is loaded.
template <bool Records>
inline int32_t push_goodvar_if_eligible(int32_t v, int32_t v_score, int32_t fill) {
    using a = var_access<Records>;
    const int32_t in = a::in_goodvar(v);
    const int32_t join = (v_score > 0) & a::conf_change(v) & (in == 0);
    goodvar_stack[fill] = v;
    a::in_goodvar(v) = static_cast<bool>(in | join);
    return fill + join;
}
template <bool Records>
inline void push_goodvar_if_eligible(int32_t v) {
    goodvar_stack_fill_pointer =
        push_goodvar_if_eligible<Records>(v, var_access<Records>::score(v), goodvar_stack_fill_pointer);
}

// After every unsatisfied clause gained one unit of weight: each score grows
// by the variable's entries in them (no break changes), and the variable may
// join the candidates by the rule above, written out so that all four loads
// come before the three stores.
template <bool Records>
inline void raise_unsat_var_scores() {
    using a = var_access<Records>;
    const int32_t n = unsatvar_stack_fill_pointer;
    int32_t fill = goodvar_stack_fill_pointer;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t v = unsatvar_stack[i];
        const size_t x = static_cast<size_t>(v);
        const int32_t s = a::score(x) + a::unsat_app_count(x);
        const int32_t in = a::in_goodvar(x);
        const int32_t join = (s > 0) & a::conf_change(x) & (in == 0);
        a::score(separate_index(x)) = s;
        goodvar_stack[fill] = v;
        a::in_goodvar(separate_index(x)) = static_cast<bool>(in | join);
        fill += join;
    }
    goodvar_stack_fill_pointer = fill;
}
