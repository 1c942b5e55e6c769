#include "driver/usage.hpp"

#include "brennik_build_info.hpp"
#include "driver/output.hpp"

void print_help() {
    emit("usage: brennik <formula.cnf | -> <seed>");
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
    emit("output, on standard output, one line at a time:");
    emit("  c ...            comments: banner, step count, solving time");
    emit("  s SATISFIABLE    a model was found and checked; v lines follow");
    emit("  v ...            the model, negative literals false, ending in 0");
    emit("  s UNKNOWN        the try and step limits were used up, or a signal");
    emit("                   (SIGINT, SIGTERM, SIGXCPU) stopped the search");
    emit("  s UNSATISFIABLE  the formula holds an empty clause");
    emit("");
    emit("exit status:");
    emit("  0     the search ran, or the formula holds an empty clause");
    emit("  255   wrong arguments, a file that cannot be opened, a malformed,");
    emit("        corrupt or truncated formula, or one over capacity");
    emit("  a stopping signal ends the process by that signal");
    emit("");
    emit("See brennik(1).");
}

void print_version() {
    emit("brennik " BRENNIK_VERSION);
    emit("revision " BRENNIK_GIT_REVISION);
    emit("compiler " BRENNIK_COMPILER);
    emit("build " BRENNIK_BUILD_TYPE);
}
