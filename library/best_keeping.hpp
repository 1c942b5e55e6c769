// The best assignment over a solve's tries: the one with the fewest
// unsatisfied clauses, the first seen of those. A copy of the whole
// assignment at each improvement would cost more than the search itself
// while the first try descends on a large formula, so the keeper has the try
// loop tell it of each new fewest of a try (search/solver.hpp: on_fewer) and
// copies just the variables flipped since the last one. A try starts from a
// fresh assignment: its first improvement copies the whole, once a try, as
// init does.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "search/solver.hpp"

struct brennik_solver;

class best_keeper {
public:
    // Has s keep its best assignment in best (num_vars + 1 entries, as
    // cur_soln) from its next try on; s's owner is then a lane_context
    // holding this keeper, and after_init of its tries is at_try_start.
    void begin(solver& s, std::vector<int32_t>& best);
    // Takes begin's hooks off s.
    static void end(solver& s);
    // After init(), before the try's first step.
    static void at_try_start(solver& s, int32_t try_number);

    // INT32_MAX when no try started.
    int32_t best_unsat() const { return best_unsat_; }

private:
    static void on_fewer(solver& s);
    void take_whole_assignment(const solver& s);

    int32_t* best_ = nullptr;
    int32_t best_unsat_ = INT32_MAX;
    std::vector<int32_t> log_; // the try loop's log of flipped variables
    bool in_step_ = false;     // best equals cur_soln but for the flips the try logged
};

// What a solve's searches point their owner at.
struct lane_context {
    brennik_solver* handle = nullptr;
    best_keeper keeper;
};

inline lane_context& context_of(solver& s) { return *static_cast<lane_context*>(s.owner); }
