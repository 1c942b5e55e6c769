#include "library/best_keeping.hpp"

#include <algorithm>

void best_keeper::begin(solver& s, std::vector<int32_t>& best) {
    const size_t entries = static_cast<size_t>(s.f->num_vars) + 1;
    best.assign(entries, 0);
    best_ = best.data();
    log_.assign(entries, 0);
    s.track_fewest = true;
    s.on_fewer = on_fewer;
    s.fewer_log = log_.data();
    s.fewer_log_capacity = static_cast<int32_t>(entries);
}

void best_keeper::end(solver& s) {
    s.track_fewest = false;
    s.on_fewer = nullptr;
    s.fewer_log = nullptr;
    s.fewer_log_capacity = 0;
}

void best_keeper::take_whole_assignment(const solver& s) {
    std::copy(s.cur_soln, s.cur_soln + s.f->num_vars + 1, best_);
    in_step_ = true;
}

void best_keeper::at_try_start(solver& s, int32_t) {
    best_keeper& keeper = context_of(s).keeper;
    if (s.unsat_stack_fill_pointer < keeper.best_unsat_) {
        keeper.best_unsat_ = s.unsat_stack_fill_pointer;
        keeper.take_whole_assignment(s);
    } else {
        keeper.in_step_ = false;
    }
}

void best_keeper::on_fewer(solver& s) {
    best_keeper& keeper = context_of(s).keeper;
    // Once a try has given the best, its every new fewest is an
    // improvement; before, best is another try's.
    if (s.fewest_unsat >= keeper.best_unsat_) {
        keeper.in_step_ = false;
        return;
    }
    keeper.best_unsat_ = s.fewest_unsat;
    // Past a whole assignment's worth of flips, the log no longer holds them
    // all, and a copy of the whole costs no more than they did.
    if (!keeper.in_step_ || s.flips_since_fewer > s.fewer_log_capacity) return keeper.take_whole_assignment(s);
    for (int32_t i = 0; i < s.flips_since_fewer; ++i) {
        const int32_t x = s.fewer_log[i];
        keeper.best_[x] = s.cur_soln[x];
    }
}
