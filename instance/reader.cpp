#include "instance/reader.hpp"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "instance/builder.hpp"
#include "instance/list_blocks.hpp"
#include "instance/occurrences.hpp"
#include "instance/scanner.hpp"

namespace {

// "1 clause", "2 clauses".
std::string count_of(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string where(const char* name, int64_t line) {
    return std::string("error: ") + name + ":" + std::to_string(line) + ": ";
}

// The problem line is taken as "%s %s %d %d" would take it: two words of
// any length that are never looked at, then two decimal counts. A count
// that cannot be converted keeps the value 0; one beyond the 32-bit range
// is taken as too large, which the capacity check then refuses.
struct problem_counts {
    int64_t vars = 0;
    int64_t clauses = 0;
};

// The line of the first thing after the announced clauses that is neither a
// blank, nor a comment line, nor the SATLIB trailer (a line "%", then a line
// "0"); 0 when there is none. The rest of the file is read to its end.
int64_t first_line_past_clauses(scanner& s) {
    bool after_percent = false;
    for (;;) {
        int c = scanner_peek(s);
        if (c < 0) return 0;
        if (is_blank(c)) {
            scanner_skip_byte(s);
            continue;
        }
        const int64_t line = s.line;
        if (!s.line_start) return line; // behind the last clause on its line
        if (c == 'c') {
            scanner_skip_line(s);
            continue;
        }
        if (c != '%' && !(c == '0' && after_percent)) return line;
        after_percent = c == '%';
        scanner_skip_byte(s);
        s.line_start = false;
        for (c = scanner_peek(s); c >= 0 && c != '\n'; c = scanner_peek(s)) {
            if (!is_blank(c)) return line;
            scanner_skip_byte(s);
        }
    }
}

// The "%s %s %d %d" reading of the problem line, a byte at a time.
struct problem_scan {
    enum stage_value { lead1, word1, lead2, word2, lead3, sign3, digits3, lead4, sign4, digits4, done };
    stage_value stage = lead1;
    bool negative = false;
    int64_t value = 0;
    problem_counts counts;

    void add_digit(int c) {
        if (value <= int64_t{1} << 40) value = value * 10 + (c - '0');
    }
    void commit(int64_t& out) {
        out = negative ? -value : value;
        negative = false;
        value = 0;
    }
    void feed(int c, bool blank) {
        const bool digit = c >= '0' && c <= '9', sign = c == '-' || c == '+';
        switch (stage) {
        case lead1: stage = blank ? lead1 : word1; break;
        case word1: stage = blank ? lead2 : word1; break;
        case lead2: stage = blank ? lead2 : word2; break;
        case word2: stage = blank ? lead3 : word2; break;
        case digits3:
        case digits4:
            if (digit) {
                add_digit(c);
                break;
            }
            if (stage == digits4) {
                commit(counts.clauses);
                stage = done;
                break;
            }
            commit(counts.vars);
            stage = lead4;
            [[fallthrough]]; // this byte may begin the second count
        case lead3:
        case lead4: {
            const bool first = stage == lead3;
            if (blank) break;
            if (sign) negative = c == '-';
            if (digit) add_digit(c);
            stage = sign ? (first ? sign3 : sign4) : digit ? (first ? digits3 : digits4) : done;
            break;
        }
        case sign3:
        case sign4:
            if (digit) add_digit(c);
            stage = !digit ? done : stage == sign3 ? digits3 : digits4;
            if (!digit) negative = false;
            break;
        case done: break;
        }
    }
    // A count that the line's end cuts off is whole.
    problem_counts finish() {
        if (stage == digits3) commit(counts.vars);
        if (stage == digits4) commit(counts.clauses);
        return counts;
    }
};

// What strict reading takes of the problem line: its tokens between blanks
// are "p", "cnf" and two counts of at most ten digits. Only the first bytes
// of a token are kept, so a long one costs no memory.
struct problem_tokens {
    int tokens = 0;
    std::string token;
    size_t token_length = 0;
    bool well_formed = true;

    void end_token() {
        const bool digits = token_length <= 10 && token.find_first_not_of("0123456789") == std::string::npos;
        well_formed = well_formed && (tokens == 0   ? token == "p" && token_length == 1
                                      : tokens == 1 ? token == "cnf" && token_length == 3
                                      : tokens <= 3 ? digits
                                                    : false);
        ++tokens;
        token.clear();
        token_length = 0;
    }
    void feed(int c, bool blank) {
        if (!blank) {
            if (token.size() < 11) token += static_cast<char>(c);
            ++token_length;
        } else if (token_length > 0) {
            end_token();
        }
    }
    bool finish() {
        if (token_length > 0) end_token();
        return well_formed && tokens == 4;
    }
};

// Reads the problem line to its end in constant memory, however long it is
// or its words are. counts as above; well_formed is what strict reading
// takes: "p", "cnf" and two non-negative decimal counts, blanks between and
// around them, nothing else. As the C string it is, a NUL byte ends it.
problem_counts read_problem_line(scanner& s, bool& well_formed) {
    problem_scan scan;
    problem_tokens tokens;
    bool ended = false; // by a NUL byte
    for (int c = scanner_peek(s); c >= 0 && c != '\n'; c = scanner_peek(s)) {
        scanner_skip_byte(s);
        ended = ended || c == 0;
        if (ended) continue;
        const bool blank = is_blank(c);
        tokens.feed(c, blank);
        scan.feed(c, blank);
    }
    well_formed = tokens.finish();
    const problem_counts counts = scan.finish();
    if (scanner_peek(s) == '\n') scanner_skip_byte(s);
    return counts;
}

std::string describe_byte(int c) {
    if (c > ' ' && c < 127) return std::string("'") + static_cast<char>(c) + "'";
    char hex[16];
    std::snprintf(hex, sizeof hex, "byte 0x%02x", c);
    return hex;
}

// read_formula releases the lists of a formula that failed.
read_status fail(std::string& message, std::string text) {
    message = std::move(text);
    return read_status::malformed;
}

// A source that failed for want of memory ends like every other such failure.
read_status read_failed(std::string& message, const char* name, const input_source& src) {
    if (src.out_of_memory) throw std::bad_alloc();
    return fail(message, std::string("error: ") + name + ": read failed: " + src.error);
}

} // namespace

namespace {

// The problem line: where it stands and what it holds.
struct problem_line {
    problem_counts counts;
    int64_t line = 0;
    bool well_formed = false;
};

// Everything up to the first line that begins with p is skipped whole; then
// the problem line, whose counts must fit the formula's capacity.
read_status read_header(scanner& s, input_source& src, const char* name, std::string& message,
                        const read_options& options, problem_line& header) {
    for (;;) {
        int c = scanner_peek(s);
        if (c < 0) {
            if (s.failed) return read_failed(message, name, src);
            return fail(message, std::string("error: ") + name + ": no problem line (p cnf VARIABLES CLAUSES)");
        }
        if (c == 'p') break;
        scanner_skip_line(s);
    }
    header.line = s.line;
    header.counts = read_problem_line(s, header.well_formed);
    if (s.failed) return read_failed(message, name, src);

    if (!within_capacity(header.counts.vars, header.counts.clauses)) {
        message = capacity_message;
        return read_status::over_capacity;
    }
    if (header.counts.vars < 0 || header.counts.clauses < 0)
        return fail(message, where(name, header.line) + "negative count in the problem line");
    if (!header.well_formed && options.strict)
        return fail(message, where(name, header.line) + "problem line is not 'p cnf VARIABLES CLAUSES'");
    return read_status::ok;
}

// The announced clauses, each stored as soon as its 0 is read.
read_status read_clauses(scanner& s, input_source& src, const char* name, std::string& message, formula& f,
                         formula_builder& builder) {
    // The literals of the clause being read; grows to the longest clause.
    std::vector<int32_t> temp_lit;

    for (int32_t c = 0; c < f.num_clauses; ++c) {
        int32_t count = 0;
        temp_lit.clear();
        for (;;) {
            int32_t lit;
            int_scan got = scanner_next_int(s, lit);
            if (got != int_scan::ok) {
                if (got == int_scan::end) {
                    if (s.failed) return read_failed(message, name, src);
                    // The last line of the file, not the empty one behind its final line break.
                    const int64_t last_line = s.last_byte == '\n' && s.line > 1 ? s.line - 1 : s.line;
                    return fail(message, where(name, last_line) + "file ends " +
                                             (count > 0 ? "inside a clause, " : "") + "after " + std::to_string(c) +
                                             " of " + count_of(f.num_clauses, "announced clause", "announced clauses"));
                }
                if (got == int_scan::overflow)
                    return fail(message, where(name, s.line) + "literal outside the 32-bit range");
                return fail(message,
                            where(name, s.line) + "expected a literal or 0, found " + describe_byte(scanner_peek(s)));
            }
            if (lit == 0) break;
            int64_t var = lit < 0 ? -int64_t{lit} : lit;
            if (var > f.num_vars)
                return fail(message, where(name, s.line) + "variable " + std::to_string(var) + " out of range 1 to " +
                                         std::to_string(f.num_vars));
            if (count == MAX_VARS)
                return fail(message, where(name, s.line) + "clause " + std::to_string(c) + " has more than " +
                                         std::to_string(MAX_VARS) + " literals");
            temp_lit.push_back(lit);
            ++count;
        }

        store_clause(builder, temp_lit.data(), count, s.line);
    }
    return read_status::ok;
}

// What follows the last announced clause is not part of the formula; it
// is looked at only to say that it is there.
// The whole input is read, so that compressed data is checked to its
// end: a damaged stream must not give a model of a file nobody has.
read_status read_past_clauses(scanner& s, input_source& src, const char* name, std::string& message,
                              const read_options& options, const problem_line& header, const formula& f,
                              std::string* warning) {
    const int64_t past = first_line_past_clauses(s);
    if (s.failed) return read_failed(message, name, src);
    if (options.strict) {
        if (past > 0)
            return fail(message, where(name, past) + "clause past the " +
                                     count_of(f.num_clauses, "announced clause", "announced clauses"));
    }
    if (warning != nullptr) {
        warning->clear();
        const std::string at = std::string("brennik: warning: ") + name + ":";
        if (!header.well_formed)
            *warning = at + std::to_string(header.line) + ": problem line is not 'p cnf VARIABLES CLAUSES'; read as " +
                       count_of(f.num_vars, "variable", "variables") + " and " +
                       count_of(f.num_clauses, "clause", "clauses");
        else if (past > 0)
            *warning = at + std::to_string(past) + ": the file goes on after the " +
                       count_of(f.num_clauses, "announced clause", "announced clauses") +
                       "; the rest is not part of the formula";
    }
    return read_status::ok;
}

read_status read_whole_formula(formula& f, input_source& src, const char* name, std::string& message,
                               const read_options& options, std::string* warning) {
    scanner s;
    scanner_open(s, &src);
    s.polled = &f;
    struct closer {
        scanner& s;
        ~closer() { scanner_close(s); }
    } close_on_return{s};

    f.num_vars = 0;
    f.num_clauses = 0;
    f.first_empty_clause = -1;
    f.first_empty_clause_line = 0;

    problem_line header;
    read_status status = read_header(s, src, name, message, options, header);
    if (status != read_status::ok) return status;
    formula_builder builder;
    begin_formula(builder, f, static_cast<int32_t>(header.counts.vars), static_cast<int32_t>(header.counts.clauses));
    status = read_clauses(s, src, name, message, f, builder);
    if (status != read_status::ok) return status;
    status = read_past_clauses(s, src, name, message, options, header, f, warning);
    if (status != read_status::ok) return status;
    finish_formula(builder);
    return read_status::ok;
}

} // namespace

void free_memory(formula& f) {
    release_store_blocks(f);
    free_occurrences(f);
}

formula::~formula() { free_memory(*this); }

read_status read_formula(formula& f, input_source& src, const char* name, std::string& message,
                         const read_options& options, std::string* warning) {
    try {
        const read_status status = read_whole_formula(f, src, name, message, options, warning);
        if (status != read_status::ok) free_memory(f);
        return status;
    } catch (const std::bad_alloc&) {
        free_memory(f);
        message = std::string("error: ") + name + ": out of memory";
        return read_status::out_of_memory;
    } catch (const read_stopped&) {
        free_memory(f);
        message.clear();
        return read_status::stopped;
    }
}
