// The C interface: each function a shim over the handle (library/handle.hpp)
// that lets nothing be thrown into its caller.
#include "brennik.h"

#include <new>
#include <string_view>

#include "library/handle.hpp"
#include "library/handles.hpp"
#include "search/limits.hpp"

#ifndef BRENNIK_VERSION
#define BRENNIK_VERSION "unknown"
#endif

// The header's constants are the ones the program and the library run by.
static_assert(BRENNIK_DEFAULT_SEED == default_seed);
static_assert(BRENNIK_DEFAULT_TRIES == default_tries);
static_assert(BRENNIK_DEFAULT_STEPS == default_steps);
static_assert(BRENNIK_DEFAULT_THREADS == default_threads);
static_assert(BRENNIK_MAX_THREADS == max_race_threads);

namespace {

// Runs a call's body so that nothing is thrown into the caller: a failed
// allocation is the out-of-memory error.
template <typename Body>
int guarded(brennik_solver* s, Body body) noexcept {
    if (s == nullptr) return BRENNIK_ERROR_USAGE;
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return s->out_of_memory();
    } catch (...) {
        return s->exception_caught();
    }
}

} // namespace

extern "C" {

const char* brennik_version(void) { return "brennik " BRENNIK_VERSION; }

int64_t brennik_constant(const char* name) {
    static constexpr struct {
        const char* name;
        int64_t value;
    } constants[] = {
        {"DEFAULT_SEED", BRENNIK_DEFAULT_SEED},   {"DEFAULT_TRIES", BRENNIK_DEFAULT_TRIES},
        {"DEFAULT_STEPS", BRENNIK_DEFAULT_STEPS}, {"DEFAULT_THREADS", BRENNIK_DEFAULT_THREADS},
        {"MAX_THREADS", BRENNIK_MAX_THREADS},
    };
    if (name != nullptr)
        for (const auto& c : constants)
            if (std::string_view(name) == c.name) return c.value;
    return BRENNIK_ERROR_USAGE;
}

brennik_solver* brennik_new(void) { return make_handle(); }
void brennik_delete(brennik_solver* solver) { delete_handle(solver); }
void brennik_interrupt(brennik_solver* s) { interrupt_handle(s); }

const char* brennik_error_message(const brennik_solver* s) {
    return s == nullptr ? creation_error() : s->error_message();
}
int brennik_open_errno(const brennik_solver* s) { return s == nullptr ? 0 : s->open_errno(); }
const char* brennik_warning_message(const brennik_solver* s) { return s == nullptr ? "" : s->warning_message(); }

int brennik_add(brennik_solver* s, int32_t literal) {
    return guarded(s, [&] { return s->add(literal); });
}
int brennik_add_clauses(brennik_solver* s, const int32_t* literals, size_t count) {
    return guarded(s, [&] { return s->add_clauses(literals, count); });
}
int brennik_read_file(brennik_solver* s, const char* path) {
    return guarded(s, [&] { return s->read_file(path); });
}
int brennik_assume(brennik_solver* s, int32_t literal) {
    return guarded(s, [&] { return s->assume(literal); });
}

int brennik_set_seed(brennik_solver* s, int32_t seed) {
    return guarded(s, [&] { return s->set_seed(seed); });
}
int brennik_set_threads(brennik_solver* s, int32_t threads) {
    return guarded(s, [&] { return s->set_threads(threads); });
}
int brennik_set_tries(brennik_solver* s, int64_t tries) {
    return guarded(s, [&] { return s->set_tries(tries); });
}
int brennik_set_steps(brennik_solver* s, int64_t steps) {
    return guarded(s, [&] { return s->set_steps(steps); });
}
int brennik_set_time_limit(brennik_solver* s, double seconds) {
    return guarded(s, [&] { return s->set_time_limit(seconds); });
}
void brennik_set_terminate(brennik_solver* s, void* state, int (*terminate)(void* state)) {
    if (s != nullptr) s->set_terminate(state, terminate);
}
int brennik_set_phase(brennik_solver* s, int32_t literal) {
    return guarded(s, [&] { return s->set_phase(literal); });
}
int brennik_set_phases(brennik_solver* s, const int32_t* literals, size_t count) {
    return guarded(s, [&] { return s->set_phases(literals, count); });
}

int brennik_solve(brennik_solver* s) {
    return guarded(s, [&] { return s->solve(); });
}

// Without a solver: USAGE for a count, 0 (no value) for a variable's value.
int32_t brennik_num_vars(const brennik_solver* s) { return s == nullptr ? BRENNIK_ERROR_USAGE : s->num_vars(); }
int64_t brennik_num_clauses(const brennik_solver* s) { return s == nullptr ? BRENNIK_ERROR_USAGE : s->num_clauses(); }
int32_t brennik_value(const brennik_solver* s, int32_t var) { return s == nullptr ? 0 : s->value(var); }
int32_t brennik_model(const brennik_solver* s, int32_t* literals, int32_t capacity) {
    return s == nullptr ? BRENNIK_ERROR_USAGE : s->model(literals, capacity);
}
int64_t brennik_best_unsat(const brennik_solver* s) { return s == nullptr ? BRENNIK_ERROR_USAGE : s->best_unsat(); }
int32_t brennik_best_value(const brennik_solver* s, int32_t var) { return s == nullptr ? 0 : s->best_value(var); }
int32_t brennik_best(const brennik_solver* s, int32_t* literals, int32_t capacity) {
    return s == nullptr ? BRENNIK_ERROR_USAGE : s->best(literals, capacity);
}
int64_t brennik_tries(const brennik_solver* s) { return s == nullptr ? BRENNIK_ERROR_USAGE : s->tries(); }
int64_t brennik_steps(const brennik_solver* s) { return s == nullptr ? BRENNIK_ERROR_USAGE : s->steps(); }
int64_t brennik_flips(const brennik_solver* s) { return s == nullptr ? BRENNIK_ERROR_USAGE : s->flips(); }
double brennik_cpu_time(const brennik_solver* s) { return s == nullptr ? BRENNIK_ERROR_USAGE : s->cpu_time(); }

} // extern "C"
