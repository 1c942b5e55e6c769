#include "driver/usage.hpp"

#include "brennik_build_info.hpp"
#include "driver/output.hpp"

void print_help() {
    emit("usage: brennik [option]... <formula.cnf | -> <seed>");
    emit("       brennik -h | --help | --version");
    emit("");
    emit("Looks for a satisfying assignment of a DIMACS CNF formula by stochastic");
    emit("local search with clause weights.");
    emit("");
    emit("arguments:");
    emit("  formula.cnf   the formula; gzip, bzip2, xz and lzma data are recognised");
    emit("                by their first bytes and decompressed while reading;");
    emit("                - reads the formula from standard input");
    emit("  seed          decimal integer for the random source; the same formula");
    emit("                and seed always make the same run");
    emit("");
    emit("options (before the formula; with exactly two arguments there are none;");
    emit("-- ends them):");
    emit("  -t S, --time=S   stop after S seconds of process CPU time (fractions");
    emit("                   allowed) with s UNKNOWN:   brennik -t 60 f.cnf 1");
    emit("  --tries=N        at most N tries (default 10,000,001):");
    emit("                   brennik --tries=1 --steps=100000 f.cnf 1");
    emit("  --steps=N        at most N steps per try (default 2,000,000,000)");
    emit("  -n, --no-witness no v lines:                brennik -n f.cnf 1");
    emit("  -q, --quiet      no c lines:                brennik -q f.cnf 1");
    emit("  -v, --verbose    a progress line about every CPU second, and the");
    emit("                   statistics (readTime, searchTime, tries, flips,");
    emit("                   flipsPerSecond, peakMemoryMiB) at the end");
    emit("  --exit-codes     exit 10 after s SATISFIABLE, 20 after s UNSATISFIABLE,");
    emit("                   0 after s UNKNOWN:   brennik -t 60 -n --exit-codes f.cnf 1");
    emit("  --strict         refuse a problem line other than 'p cnf V C' and");
    emit("                   clauses past the announced count (a SATLIB trailer");
    emit("                   '%' then '0' is allowed); without it they are read as");
    emit("                   always and a warning goes to standard error");
    emit("  -j N, --threads=N race the seeds seed .. seed + N - 1 in N threads over");
    emit("                   the formula read once (N up to 4096); the seed that");
    emit("                   finds a model in the fewest flips wins (ties to the");
    emit("                   lower seed) whatever the cores, and the report is that");
    emit("                   seed's own run, behind a line naming it:");
    emit("                   brennik -j 8 f.cnf 1");
    emit("                   With threads, -t and the time lines count wall-clock");
    emit("                   seconds, --tries and --steps hold for every seed, -v");
    emit("                   prints a progress line per seed and sums the statistics");
    emit("  The options change when the run stops and what it prints, never a draw:");
    emit("  with the same file and seed the model and the steps stay the same.");
    emit("");
    emit("output, on standard output, one line at a time:");
    emit("  c ...            comments: banner, step count, solving time");
    emit("  s SATISFIABLE    a model was found and checked; v lines follow");
    emit("  v ...            the model, negative literals false, ending in 0");
    emit("  s UNKNOWN        the try, step or time limits were used up, or a signal");
    emit("                   (SIGINT, SIGTERM, SIGXCPU) stopped the search");
    emit("  s UNSATISFIABLE  the formula holds an empty clause");
    emit("");
    emit("exit status:");
    emit("  0     the search ran, or the formula holds an empty clause");
    emit("  10    with --exit-codes: s SATISFIABLE");
    emit("  20    with --exit-codes: s UNSATISFIABLE");
    emit("  255   wrong arguments or options, a file that cannot be opened, a");
    emit("        malformed, corrupt or truncated formula, one over capacity, or");
    emit("        a report that cannot be written. A bad option, and a report");
    emit("        that cannot be written, are one line on standard error; every");
    emit("        other error is one line on standard output after the banner");
    emit("        (for a file that cannot be opened, the reason follows on");
    emit("        standard error)");
    emit("  a stopping signal ends the process by that signal");
    emit("");
    emit("See brennik(1).");
}

void print_version() {
    // The macros must expand to string literals, which the compiler joins with the text before
    // them; a bare number would not compile.
    emit("brennik " BRENNIK_VERSION);
    emit("revision " BRENNIK_GIT_REVISION);
    emit("compiler " BRENNIK_COMPILER);
    emit("build " BRENNIK_BUILD_TYPE);
}
