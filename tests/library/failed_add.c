/* Builds the unsatisfiable formula -1, 1 through every kind of add (one
 * literal at a time, batches, assumptions, a file) and solves it twice. Run
 * by test_failed_add.sh with one request for memory made to fail in turn:
 * whatever add failed, no solve may answer SATISFIABLE, and after a failed
 * add both solves fail with MEMORY.
 *
 *   failed_add FILE.cnf     (FILE.cnf holds more clauses "1 0")
 *
 * Exit 0, or 1 with a line on standard error. Nothing here allocates, so
 * that every request counted is the solver's. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "brennik.h"

static int32_t batch[2 * 4096];

static int failed(const char* what, int first, int second) {
    char line[200];
    const int n = snprintf(line, sizeof line, "failed_add: %s (solves answered %d, %d)\n", what, first, second);
    if (n > 0 && write(2, line, (size_t)n) < 0) return 1;
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) return failed("usage: failed_add FILE.cnf", 0, 0);
    brennik_solver* s = brennik_new();
    if (s == NULL) return 0; /* nothing made, nothing to break */
    int lost = 0, lost_assumption = 0, code;
#define ADD(call)                                                                                                      \
    do {                                                                                                               \
        code = (call);                                                                                                 \
        if (code == BRENNIK_ERROR_MEMORY) lost = 1;                                                                    \
        else if (code != BRENNIK_OK) return failed(#call, code, 0);                                                    \
    } while (0)
    ADD(brennik_add(s, -1));
    ADD(brennik_add(s, 0));
    for (int i = 0; i < 4096; ++i) batch[2 * i] = 1;
    ADD(brennik_add_clauses(s, batch, 2 * 4096));
    for (int i = 0; i < 600; ++i) {
        ADD(brennik_add(s, 1));
        ADD(brennik_add(s, 0));
    }
    ADD(brennik_add_clauses(s, batch, 2 * 4096));
    for (int i = 0; i < 100; ++i) {
        code = brennik_assume(s, 1);
        if (code == BRENNIK_ERROR_MEMORY) lost_assumption = 1;
        else if (code != BRENNIK_OK) return failed("brennik_assume", code, 0);
    }
    /* A failed read leaves the formula as it was. */
    code = brennik_read_file(s, argv[1]);
    if (code != BRENNIK_OK && code != BRENNIK_ERROR_MEMORY) return failed(brennik_error_message(s), code, 0);
    brennik_set_tries(s, 1);
    brennik_set_steps(s, 100);
    const int first = brennik_solve(s);
    const int second = brennik_solve(s);
    if (first == BRENNIK_SATISFIABLE || second == BRENNIK_SATISFIABLE) return failed("a model of -1, 1", first, second);
    if (lost && (first != BRENNIK_ERROR_MEMORY || second != BRENNIK_ERROR_MEMORY))
        return failed("a solve after a failed add", first, second);
    if (lost && strcmp(brennik_error_message(s), "out of memory") != 0)
        return failed(brennik_error_message(s), first, second);
    /* One request fails: at most one of the solves is MEMORY of its own. */
    if (!lost && lost_assumption && (first != BRENNIK_ERROR_MEMORY || second != BRENNIK_UNKNOWN))
        return failed("a solve after a failed assumption", first, second);
    if (!lost && !lost_assumption &&
        !(first == BRENNIK_UNKNOWN && (second == BRENNIK_UNKNOWN || second == BRENNIK_ERROR_MEMORY)) &&
        !(first == BRENNIK_ERROR_MEMORY && second == BRENNIK_UNKNOWN))
        return failed("the solves of an intact formula", first, second);
    brennik_delete(s);
    return 0;
}
