/* Brennik as a library: build a formula a literal at a time or read it from
 * a DIMACS file, solve it by the same search as the brennik program, read
 * the model, the statistics and, after an unknown result, the best
 * assignment seen.
 *
 * Each solve is a fresh run of the program on the formula as it stands:
 * with the same clauses and seed it makes exactly the flips of
 * "brennik FILE SEED" and finds the same model after the same steps. The
 * first solve builds the formula in memory, as the program's reader would
 * from the same clauses in a file; later solves of an unchanged formula
 * use it again and build nothing. Clauses added or a file read between
 * solves have the next solve build it again; assumptions are built into a
 * formula for their solve alone. The formula is held until brennik_delete.
 *
 * Every solver holds its formula and its search alone: any number of them
 * can live in a process, and solvers in different threads solve at once,
 * each making exactly the flips of the program for its formula and seed.
 * A solver is used from one thread at a time; only brennik_interrupt and
 * brennik_delete may be called from elsewhere while it solves.
 *
 * Nothing here prints, exits or aborts. A call that fails returns a negative
 * code, and brennik_error_message tells why in one line.
 *
 * A NULL solver is refused by every call: those that return a code or a
 * count return BRENNIK_ERROR_USAGE, brennik_value and brennik_best_value
 * return 0, brennik_warning_message "", and the calls without a result do
 * nothing. So are NULL buffers with a count above 0 and a NULL path.
 *
 * The search draws from a generator of its own that makes the values of
 * the C library's srandom(seed) and rand(), so a solve makes the program's
 * draws; it never touches the caller's rand() sequence, and no call of
 * rand(), in any thread, changes a solve's draws. */
#ifndef BRENNIK_H
#define BRENNIK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct brennik_solver brennik_solver;

#if defined(__GNUC__)
#define BRENNIK_API __attribute__((visibility("default")))
#else
#define BRENNIK_API
#endif

/* What brennik_solve answers. Local search never proves a formula
 * unsatisfiable: 20 means that the formula holds an empty clause. */
#define BRENNIK_UNKNOWN 0
#define BRENNIK_SATISFIABLE 10
#define BRENNIK_UNSATISFIABLE 20

/* Return codes of the calls that can fail. */
#define BRENNIK_OK 0
#define BRENNIK_ERROR_INPUT (-1)    /* a malformed formula, or a file that cannot be opened */
#define BRENNIK_ERROR_CAPACITY (-2) /* more variables or clauses than the solver holds */
#define BRENNIK_ERROR_MEMORY (-3)   /* memory ran out; the solver stays usable */
#define BRENNIK_ERROR_USAGE (-4)    /* a value out of range, or a call during a solve */
#define BRENNIK_ERROR_INTERNAL (-5) /* a found assignment failed the final check: a fault in Brennik */

/* A new solver's seed and limits, the program's own defaults, and the most
 * threads a solve races (brennik_set_threads). */
#define BRENNIK_DEFAULT_SEED 1
#define BRENNIK_DEFAULT_TRIES 10000001
#define BRENNIK_DEFAULT_STEPS 2000000000 /* per try */
#define BRENNIK_DEFAULT_THREADS 1
#define BRENNIK_MAX_THREADS 4096

/* "brennik VERSION". */
BRENNIK_API const char* brennik_version(void);

/* The value of the constant BRENNIK_<name> above ("DEFAULT_TRIES", say),
 * for bindings that cannot read the header; BRENNIK_ERROR_USAGE for any
 * other name or NULL. */
BRENNIK_API int64_t brennik_constant(const char* name);

/* A solver with an empty formula, the default seed and the program's
 * limits, beside any others that are live. NULL when memory ran out;
 * brennik_error_message(NULL) then says so. */
BRENNIK_API brennik_solver* brennik_new(void);
/* Frees the solver. While a solve runs in another thread, that solve is
 * interrupted first and brennik_delete waits until it has returned (the
 * thread that solved must not use the solver after); called from the
 * solve's own thread (its terminate callback) it does nothing. NULL, or a
 * solver already deleted, does nothing, unless a new solver was made
 * since: brennik_new may give the same address again, and a second
 * brennik_delete would then free the new solver. */
BRENNIK_API void brennik_delete(brennik_solver* solver);

/* One line about the last call on this solver that failed, "" if none
 * failed since the last brennik_solve began. With NULL: why the last
 * brennik_new failed. Valid until the next call. */
BRENNIK_API const char* brennik_error_message(const brennik_solver* solver);

/* The reader's warning about the file of the last brennik_read_file, as the
 * program prints it to standard error ("brennik: warning: FILE:LINE: ..."):
 * a problem line read leniently, or text after the announced clauses (not
 * part of the formula). "" when the file had none or the read failed.
 * Valid until the next brennik_read_file. */
BRENNIK_API const char* brennik_warning_message(const brennik_solver* solver);

/* After the last brennik_read_file failed with INPUT because its file could
 * not be opened: the system's error number (ENOENT, EACCES, EISDIR, ...);
 * 0 when the file was opened (and for a NULL solver). */
BRENNIK_API int brennik_open_errno(const brennik_solver* solver);

/* The formula. brennik_add adds a literal to the clause being built; 0
 * closes it (0 alone adds the empty clause). brennik_add_clauses adds count
 * such numbers at once. A literal's variable is its absolute value; the
 * formula has as many variables as the largest one, or as a file read
 * into it announces if that is more. The only literal refused here is
 * INT32_MIN (USAGE): after that, or after MEMORY wherever memory ran out
 * in the add (brennik_add_clauses may have added some of its numbers, or
 * none), the formula is broken and every later solve fails the same way.
 * Limits of size are the reader's, reported by brennik_solve as CAPACITY. */
BRENNIK_API int brennik_add(brennik_solver* solver, int32_t literal);
BRENNIK_API int brennik_add_clauses(brennik_solver* solver, const int32_t* literals, size_t count);

/* Adds the clauses of a DIMACS file (plain, gzip, bzip2, xz or lzma; "-" is
 * standard input) after those already there, read exactly as the program
 * reads it: the same errors with the same messages, the file named by path
 * (INPUT, CAPACITY, MEMORY). On failure the formula is as before. A clause
 * left open by brennik_add is USAGE. */
BRENNIK_API int brennik_read_file(brennik_solver* solver, const char* path);

/* Assumptions: a local search has no use for them but as unit clauses. The
 * next solve takes each as a clause of one literal after the others; after
 * that solve they are gone. After MEMORY here the next solve fails with
 * MEMORY (an assumption is missing) and takes the assumptions with it. */
BRENNIK_API int brennik_assume(brennik_solver* solver, int32_t literal);

/* The run's seed and limits, the program's SEED, --tries, --steps and
 * --time, kept for every later solve. Defaults: BRENNIK_DEFAULT_SEED,
 * BRENNIK_DEFAULT_TRIES tries of BRENNIK_DEFAULT_STEPS steps, no time
 * limit. tries 1 to 2147483647, steps 0 to 2147483647, seconds positive,
 * or 0 or infinity for none (USAGE when negative or NaN). The time limit
 * counts the CPU time of the thread that calls brennik_solve, from
 * the start of the call (the building of the formula included);
 * in a race of threads (brennik_set_threads), wall-clock seconds. */
BRENNIK_API int brennik_set_seed(brennik_solver* solver, int32_t seed);
BRENNIK_API int brennik_set_tries(brennik_solver* solver, int64_t tries);
BRENNIK_API int brennik_set_steps(brennik_solver* solver, int64_t steps);
BRENNIK_API int brennik_set_time_limit(brennik_solver* solver, double seconds);

/* Threads for the next solves (BRENNIK_DEFAULT_THREADS, at most
 * BRENNIK_MAX_THREADS): with more than 1, a solve races the seeds seed ..
 * seed + threads - 1 in that many threads over the formula built once, as
 * "brennik --threads=N FILE SEED" does: the seed that finds a model in
 * the fewest flips (its failed tries' steps and those of the last) wins,
 * ties to the lower seed, whatever the cores and the load; a time limit,
 * the terminate callback or the interrupt ends the race at once with the
 * best found by then. The model and the statistics
 * are the winner's (without one, the first seed's), exactly those of a
 * solve with the winner's seed alone; the best assignment is the winner's,
 * or the one with the fewest unsatisfied clauses of any seed. The
 * terminate callback, the interrupt and the time limit are then looked at
 * from the calling thread about every 5 ms, and brennik_cpu_time counts
 * the CPU time of every thread of the solve. A solve whose last seed would
 * leave the 32-bit signed range fails with USAGE. */
BRENNIK_API int brennik_set_threads(brennik_solver* solver, int32_t threads);

/* The search calls terminate(state) before each try and every 1000 steps,
 * and the building of the formula every 65,536 clauses or
 * variables it builds; a value other than 0 ends the
 * solve as unknown. NULL removes it. The interrupt and the time limit are
 * looked at alike. */
BRENNIK_API void brennik_set_terminate(brennik_solver* solver, void* state, int (*terminate)(void* state));

/* Ends the solve that runs now as unknown, within 1000 steps. Safe from
 * another thread and from a signal handler; no effect when no solve runs
 * (a solve starting at that moment may miss it: call it until the solve
 * has returned). A solver already deleted is left alone. */
BRENNIK_API void brennik_interrupt(brennik_solver* solver);

/* A starting assignment for the first try of the next solve: each literal's
 * value for its variable, where the try would draw one at random (later
 * tries draw as usual; a variable given none is drawn, one given twice
 * takes the last). Literals of variables beyond the formula are ignored.
 * After that solve the phases are gone. Without phases the draws are the
 * program's. */
BRENNIK_API int brennik_set_phase(brennik_solver* solver, int32_t literal);
BRENNIK_API int brennik_set_phases(brennik_solver* solver, const int32_t* literals, size_t count);

/* BRENNIK_SATISFIABLE, BRENNIK_UNSATISFIABLE, BRENNIK_UNKNOWN (a limit, the
 * terminate callback or an interrupt stopped the search), or a negative
 * code (INPUT, CAPACITY, MEMORY, USAGE or INTERNAL). */
BRENNIK_API int brennik_solve(brennik_solver* solver);

/* The formula's variables and clauses as the next solve sees them (without
 * the assumptions). */
BRENNIK_API int32_t brennik_num_vars(const brennik_solver* solver);
BRENNIK_API int64_t brennik_num_clauses(const brennik_solver* solver);

/* After a satisfiable answer: var or -var for its value, 0 for a variable
 * outside 1 .. num_vars or when the last solve found no model.
 * brennik_model writes the values of variables 1 .. n as literals, where n
 * is the smaller of capacity and the model's size, and returns the model's
 * size (0 without a model). */
BRENNIK_API int32_t brennik_value(const brennik_solver* solver, int32_t var);
BRENNIK_API int32_t brennik_model(const brennik_solver* solver, int32_t* literals, int32_t capacity);

/* The assignment with the fewest unsatisfied clauses that the last solve
 * saw over all its tries (the model after a satisfiable answer), and that
 * number; -1 and no values when no try started (an empty clause, or a stop
 * before the first try). Values as above. */
BRENNIK_API int64_t brennik_best_unsat(const brennik_solver* solver);
BRENNIK_API int32_t brennik_best_value(const brennik_solver* solver, int32_t var);
BRENNIK_API int32_t brennik_best(const brennik_solver* solver, int32_t* literals, int32_t capacity);

/* The last solve's statistics: tries begun, steps of the last try (the
 * program's "solveSteps = T tries + S steps" has T = tries - 1 and S =
 * steps after a satisfiable answer), steps of all tries, and CPU seconds. */
BRENNIK_API int64_t brennik_tries(const brennik_solver* solver);
BRENNIK_API int64_t brennik_steps(const brennik_solver* solver);
BRENNIK_API int64_t brennik_flips(const brennik_solver* solver);
BRENNIK_API double brennik_cpu_time(const brennik_solver* solver);

#ifdef __cplusplus
}
#endif

#endif
