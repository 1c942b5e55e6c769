// The settings a handle keeps for its later solves.
#include <climits>
#include <string>

#include "library/handle.hpp"

int brennik_solver::set_seed(int32_t seed) {
    if (solving_) return refuse_during_solve();
    seed_ = seed;
    return BRENNIK_OK;
}

int brennik_solver::set_threads(int32_t threads) {
    if (solving_) return refuse_during_solve();
    if (threads < 1 || threads > max_race_threads)
        return fail(BRENNIK_ERROR_USAGE,
                    "threads " + std::to_string(threads) + " outside 1 to " + std::to_string(max_race_threads));
    threads_ = threads;
    return BRENNIK_OK;
}

// A count limit from lowest to INT32_MAX, as the command line takes it.
int brennik_solver::set_count_limit(int64_t value, int64_t lowest, const char* name, int64_t& limit) {
    if (solving_) return refuse_during_solve();
    if (value < lowest || value > INT32_MAX)
        return fail(BRENNIK_ERROR_USAGE, std::string(name) + " " + std::to_string(value) + " outside " +
                                             std::to_string(lowest) + " to 2147483647");
    limit = value;
    return BRENNIK_OK;
}

int brennik_solver::set_tries(int64_t tries) { return set_count_limit(tries, 1, "tries", tries_); }

int brennik_solver::set_steps(int64_t steps) { return set_count_limit(steps, 0, "steps", steps_); }

int brennik_solver::set_time_limit(double seconds) {
    if (solving_) return refuse_during_solve();
    if (!(seconds >= 0))
        return fail(BRENNIK_ERROR_USAGE, "a time limit is positive seconds, or 0 or infinity for none");
    // Past 1e15 seconds (30 million years) the limit never ends a solve.
    time_limit_ = seconds > 1e15 ? 0 : seconds;
    return BRENNIK_OK;
}

void brennik_solver::set_terminate(void* state, int (*terminate)(void* state)) {
    if (solving_) return;
    terminate_ = terminate;
    terminate_state_ = state;
}

int brennik_solver::set_phase(int32_t literal) {
    if (solving_) return refuse_during_solve();
    if (literal == 0 || literal == INT32_MIN)
        return fail(BRENNIK_ERROR_USAGE, "a phase is a literal: not 0 nor -2147483648");
    phases_.push_back(literal);
    return BRENNIK_OK;
}

int brennik_solver::set_phases(const int32_t* literals, size_t count) {
    if (literals == nullptr && count > 0) return fail(BRENNIK_ERROR_USAGE, "no literals (NULL) to take as phases");
    for (size_t i = 0; i < count; ++i)
        if (const int code = set_phase(literals[i]); code != BRENNIK_OK) return code;
    return BRENNIK_OK;
}
