// IPASIR over the C interface, for applications written against it.
//
// What an incomplete solver makes of the interface:
//  - ipasir_init makes a solver of its own each time, as many as memory
//    allows (NULL when it runs out). Every call takes NULL and does
//    nothing with it (ipasir_solve answers 0, ipasir_val 0), so an
//    application that does not check for it runs on without a solver.
//  - ipasir_solve answers 10 with a model, 20 only for an empty clause, and
//    0 when the limits ran out, the terminate callback said so, or the
//    formula could not be taken (an error has no other way out here).
//  - Assumptions are unit clauses of the next solve, and since nothing is
//    ever proved from them, ipasir_failed is always 0.
//  - No clause is ever learnt: ipasir_set_learn does nothing.
//  - Each solve is a fresh run from seed 1 with the program's limits.
#include "library/ipasir.h"

#include <cstdint>

#include "brennik.h"

namespace {

brennik_solver* as_solver(void* solver) { return static_cast<brennik_solver*>(solver); }

} // namespace

extern "C" {

const char* ipasir_signature(void) { return brennik_version(); }

void* ipasir_init(void) { return brennik_new(); }

void ipasir_release(void* solver) { brennik_delete(as_solver(solver)); }

void ipasir_add(void* solver, int32_t lit_or_zero) { brennik_add(as_solver(solver), lit_or_zero); }

void ipasir_assume(void* solver, int32_t lit) { brennik_assume(as_solver(solver), lit); }

int ipasir_solve(void* solver) {
    const int result = brennik_solve(as_solver(solver));
    return result < 0 ? 0 : result;
}

int32_t ipasir_val(void* solver, int32_t lit) {
    if (lit == INT32_MIN) return 0;
    return brennik_value(as_solver(solver), lit < 0 ? -lit : lit);
}

int ipasir_failed(void*, int32_t) { return 0; }

void ipasir_set_terminate(void* solver, void* data, int (*terminate)(void* data)) {
    brennik_set_terminate(as_solver(solver), data, terminate);
}

void ipasir_set_learn(void*, void*, int, void (*)(void*, int32_t*)) {}

} // extern "C"
