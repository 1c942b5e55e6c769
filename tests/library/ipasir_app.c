/* An application written against IPASIR alone, linked with the
 * self-contained libipasirbrennik: it enumerates models of a
 * DIMACS file by adding a clause against each one found, checks each model
 * against the clauses itself, and tries assumptions, the terminate callback
 * and the calls an incomplete solver answers trivially, a second solver
 * beside the first, and every call on NULL.
 *
 *   ipasir_app FILE.cnf
 *
 * Its own names (step, score, init, flip) are ones the solver uses inside;
 * the static library must keep those to itself. Exit 0, or 1 with a line on
 * standard error saying what went wrong. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "library/ipasir.h"

static int32_t* clauses; /* 0-terminated, in file order */
static size_t clauses_len;
static int32_t vars;
int step;           /* models enumerated so far */
int score;          /* terminate polls */
void init(void) { step = 0; }
void flip(int32_t* lit) { *lit = -*lit; }

static int failed(const char* what) {
    fprintf(stderr, "ipasir_app: %s (after %d models)\n", what, step);
    return 1;
}

static int read_file(const char* path) {
    FILE* f = fopen(path, "r");
    if (f == NULL) return 0;
    char line[4096];
    size_t cap = 1024;
    clauses = malloc(cap * sizeof *clauses);
    while (fgets(line, sizeof line, f) != NULL) {
        if (line[0] == 'c') continue;
        if (line[0] == 'p') {
            sscanf(line, "p cnf %d", &vars);
            continue;
        }
        for (char* p = strtok(line, " \t\n"); p != NULL; p = strtok(NULL, " \t\n")) {
            if (clauses_len == cap) clauses = realloc(clauses, (cap *= 2) * sizeof *clauses);
            clauses[clauses_len++] = (int32_t)atoi(p);
        }
    }
    fclose(f);
    return 1;
}

/* 1 when the solver's model satisfies every clause of the file and the
 * blocking clauses added so far (kept at the end of clauses). */
static int model_satisfies(void* solver) {
    int satisfied = 0;
    for (size_t i = 0; i < clauses_len; ++i) {
        if (clauses[i] == 0) {
            if (!satisfied) return 0;
            satisfied = 0;
        } else if (ipasir_val(solver, clauses[i]) == clauses[i]) {
            satisfied = 1;
        }
    }
    return 1;
}

static int stop_at_once(void* data) {
    ++*(int*)data;
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2 || !read_file(argv[1])) return failed("usage: ipasir_app FILE.cnf");
    if (strncmp(ipasir_signature(), "brennik", 7) != 0) return failed("signature");
    init();
    void* solver = ipasir_init();
    if (solver == NULL) return failed("ipasir_init");
    /* A second solver while the first is live is one of its own (as an
     * application that opens a solver per thread needs): its clauses,
     * the empty one last, never reach the first. */
    void* other = ipasir_init();
    if (other == NULL || other == solver) return failed("a second solver while the first is live");
    ipasir_add(other, 1);
    ipasir_add(other, 0);
    if (ipasir_solve(other) != 10 || ipasir_val(other, 1) != 1) return failed("the second solver's model");
    ipasir_add(other, 0);
    if (ipasir_solve(other) != 20) return failed("the second solver's empty clause");
    /* Every call takes NULL without a crash or an effect on the solvers. */
    void* none = NULL;
    ipasir_add(none, 1);
    ipasir_add(none, 0);
    ipasir_assume(none, 1);
    ipasir_set_terminate(none, &score, stop_at_once);
    ipasir_set_learn(none, NULL, 10, NULL);
    if (ipasir_solve(none) != 0 || ipasir_val(none, 1) != 0 || ipasir_failed(none, 1) != 0 || score != 0)
        return failed("a call on the NULL solver");
    ipasir_release(none);
    for (size_t i = 0; i < clauses_len; ++i) ipasir_add(solver, clauses[i]);

    /* Models, each forbidden in turn by a clause of the flipped values. */
    for (; step < 5; ++step) {
        if (ipasir_solve(solver) != 10) return failed("no model");
        if (!model_satisfies(solver)) return failed("a model that fails a clause");
        clauses = realloc(clauses, (clauses_len + (size_t)vars + 1) * sizeof *clauses);
        for (int32_t v = 1; v <= vars; ++v) {
            int32_t lit = ipasir_val(solver, v);
            if (lit != v && lit != -v) return failed("a value that is not the variable's");
            if (ipasir_val(solver, -v) != lit) return failed("the value of a negative literal");
            flip(&lit);
            clauses[clauses_len++] = lit;
            ipasir_add(solver, lit);
        }
        clauses[clauses_len++] = 0;
        ipasir_add(solver, 0);
    }
    if (ipasir_solve(other) != 20) return failed("the second solver after the first's solves");
    ipasir_release(other);

    /* An assumption holds in the next model, then is gone. */
    ipasir_solve(solver);
    int32_t wanted = ipasir_val(solver, 1);
    flip(&wanted);
    ipasir_assume(solver, wanted);
    if (ipasir_solve(solver) != 10 || ipasir_val(solver, 1) != wanted || !model_satisfies(solver))
        return failed("a model under an assumption");
    if (ipasir_failed(solver, wanted) != 0) return failed("ipasir_failed");

    /* A terminate callback that says stop: unknown, no model. */
    ipasir_set_terminate(solver, &score, stop_at_once);
    ipasir_set_learn(solver, NULL, 10, NULL);
    if (ipasir_solve(solver) != 0 || score != 1) return failed("a solve that should have been stopped");
    if (ipasir_val(solver, 1) != 0) return failed("a value without a model");
    ipasir_set_terminate(solver, NULL, NULL);
    if (ipasir_solve(solver) != 10 || !model_satisfies(solver)) return failed("a model after the callback went");

    /* An empty clause. */
    ipasir_add(solver, 0);
    if (ipasir_solve(solver) != 20) return failed("the empty clause");
    ipasir_release(solver);
    solver = ipasir_init();
    if (solver == NULL) return failed("ipasir_init after a release");
    ipasir_release(solver);
    free(clauses);
    printf("ok: %d models, each checked\n", step);
    return 0;
}
