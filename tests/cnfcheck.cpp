// cnfcheck FORMULA OUTPUT      (OUTPUT "-" is standard input; a FORMULA
//                               ending in .xz, .lzma, .gz or .bz2 is decompressed)
//
// Checks a solver report against its formula, sharing no code with the
// solver so that a fault in the reader or the search cannot hide itself.
// Exit status 0 and "ok ..." on standard output when the report is right;
// exit status 1 and a one-line reason on standard output otherwise.
//
// A report is right when it has exactly one "s " line and
//   "s SATISFIABLE": value lines ("v" and a blank) follow it without a gap
//     and give literals of variables 1..n, none twice, any number to a line
//     in any order, ended by a 0 (at the end of the last line or alone)
//     with nothing after it; and every clause holds one of those literals.
//     Any layout a competition takes passes, so that any solver's report
//     can be checked; the solver's own layout is held by its printer and
//     golden tests. A variable left out satisfies no clause: a partial
//     model passes only when the given literals satisfy every clause, and
//     the ok line then counts the variables left out;
//   "s UNKNOWN": there are no value lines;
//   "s UNSATISFIABLE": the formula holds an empty clause (the only refutation
//     the solver makes) and there are no value lines.
// Every other line begins with "c".
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& reason) {
    std::printf("cnfcheck: %s\n", reason.c_str());
    std::exit(1);
}

bool parse_int(const std::string& token, long long& value) {
    const char* first = token.data();
    const char* last = first + token.size();
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last && !token.empty();
}

struct formula {
    long long num_vars = 0;
    std::vector<long long> lits; // all clauses' literals, one after another
    std::vector<size_t> ends;    // clause c is lits[ends[c-1] .. ends[c])
};

// Lines before the first line that begins with p are skipped; the p line
// gives the counts; then exactly that many 0-terminated clauses, line breaks
// meaning nothing. Comment lines among the clauses are skipped as well.
formula read_formula(std::istream& in) {
    formula f;
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == 'p') {
            found = true;
            break;
        }
    }
    if (!found) fail("formula has no p line");
    std::istringstream header(line);
    std::string p, format;
    long long num_clauses = 0;
    if (!(header >> p >> format >> f.num_vars >> num_clauses) || f.num_vars < 0 || num_clauses < 0)
        fail("bad p line: " + line);
    if (f.num_vars > 100000000) fail("p line announces more variables than cnfcheck holds: " + line);

    while (static_cast<long long>(f.ends.size()) < num_clauses && std::getline(in, line)) {
        if (!line.empty() && line[0] == 'c') continue;
        std::istringstream words(line);
        std::string token;
        while (static_cast<long long>(f.ends.size()) < num_clauses && words >> token) {
            long long lit = 0;
            if (!parse_int(token, lit)) fail("formula: not an integer: " + token);
            if (lit == 0) {
                f.ends.push_back(f.lits.size());
            } else if (lit < -f.num_vars || lit > f.num_vars) {
                fail("formula: literal " + token + " outside 1.." + std::to_string(f.num_vars));
            } else {
                f.lits.push_back(lit);
            }
        }
    }
    if (static_cast<long long>(f.ends.size()) < num_clauses)
        fail("formula has " + std::to_string(f.ends.size()) + " clauses, announces " + std::to_string(num_clauses));
    return f;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Compressed formulas (by name) go through the system's own decompressor,
// so that the check depends on nothing the solver decodes itself.
formula read_formula_file(const std::string& path) {
    const char* tool = ends_with(path, ".xz") || ends_with(path, ".lzma") ? "xz"
                       : ends_with(path, ".gz")                           ? "gzip"
                       : ends_with(path, ".bz2")                          ? "bzip2"
                                                                          : nullptr;
    if (tool == nullptr) {
        std::ifstream in(path);
        if (!in) fail("cannot open formula " + path);
        return read_formula(in);
    }
    std::ifstream probe(path);
    if (!probe) fail("cannot open formula " + path);
    std::string quoted = "'";
    for (char ch : path) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    quoted += "'";
    FILE* pipe = popen((std::string(tool) + " -dc " + quoted + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) fail(std::string("cannot run ") + tool);
    std::string text;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
    if (pclose(pipe) != 0) fail(std::string(tool) + " cannot decompress " + path);
    std::istringstream in(text);
    return read_formula(in);
}

// "v" alone or before a blank; "v1 2 0" is a stray line.
bool is_value_line(const std::string& line) {
    return !line.empty() && line[0] == 'v' && (line.size() == 1 || line[1] == ' ' || line[1] == '\t');
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: cnfcheck FORMULA OUTPUT (- for standard input)");
    formula f = read_formula_file(argv[1]);

    // "-" reads the report from standard input: brennik F S | cnfcheck F -
    std::ifstream file;
    std::istream* in = &std::cin;
    if (std::string(argv[2]) != "-") {
        file.open(argv[2]);
        if (!file) fail(std::string("cannot open output ") + argv[2]);
        in = &file;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(*in, line);) lines.push_back(line);

    long long status_at = -1, first_v = -1, last_v = -1;
    for (long long i = 0; i < static_cast<long long>(lines.size()); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("s ", 0) == 0) {
            if (status_at >= 0) fail("more than one s line");
            status_at = i;
        } else if (is_value_line(line)) {
            if (first_v < 0)
                first_v = i;
            else if (last_v != i - 1)
                fail("v lines not consecutive at line " + std::to_string(i + 1));
            last_v = i;
        } else if (line.empty() || line[0] != 'c') {
            fail("unexpected line " + std::to_string(i + 1) + ": " + line);
        }
    }
    if (status_at < 0) fail("no s line");
    const std::string& status = lines[status_at];

    if (status == "s UNKNOWN" || status == "s UNSATISFIABLE") {
        if (first_v >= 0) fail("v lines with " + status);
        if (status == "s UNSATISFIABLE") {
            bool empty_clause = false;
            for (size_t c = 0; c < f.ends.size(); ++c)
                empty_clause = empty_clause || f.ends[c] == (c == 0 ? 0 : f.ends[c - 1]);
            if (!empty_clause) fail("s UNSATISFIABLE but the formula has no empty clause");
        }
        std::printf("ok %s\n", status.c_str() + 2);
        return 0;
    }
    if (status != "s SATISFIABLE") fail("unknown status line: " + status);
    if (first_v != status_at + 1) fail("v lines do not follow the s line");

    // Each variable's value: 0 not given, 1 true, -1 false.
    std::vector<signed char> value(static_cast<size_t>(f.num_vars) + 1, 0);
    long long given = 0;
    bool ended = false;
    for (long long i = first_v; i <= last_v; ++i) {
        std::istringstream words(lines[i].substr(1));
        for (std::string token; words >> token;) {
            long long lit = 0;
            if (!parse_int(token, lit)) fail("v line " + std::to_string(i + 1) + ": not an integer: " + token);
            if (ended) fail("v lines go on after 0");
            if (lit == 0) {
                ended = true;
                continue;
            }
            long long var = lit < 0 ? -lit : lit;
            if (var > f.num_vars)
                fail("v lines name variable " + token + ", formula has " + std::to_string(f.num_vars));
            if (value[var] != 0)
                fail("v lines give variable " + std::to_string(var) + " twice" +
                     (value[var] == (lit > 0 ? 1 : -1) ? "" : ", with both signs"));
            value[var] = lit > 0 ? 1 : -1;
            ++given;
        }
    }
    if (!ended) fail("v lines do not end with 0");

    for (size_t c = 0; c < f.ends.size(); ++c) {
        bool sat = false;
        for (size_t k = c == 0 ? 0 : f.ends[c - 1]; k < f.ends[c]; ++k) {
            long long lit = f.lits[k];
            sat = sat || value[lit < 0 ? -lit : lit] == (lit > 0 ? 1 : -1);
        }
        if (!sat) fail("clause " + std::to_string(c) + " (from 0) is not satisfied");
    }
    if (given == f.num_vars)
        std::printf("ok SATISFIABLE, %zu clauses satisfied\n", f.ends.size());
    else
        std::printf("ok SATISFIABLE, %zu clauses satisfied, %lld of %lld variables left out\n", f.ends.size(),
                    f.num_vars - given, f.num_vars);
    return 0;
}
