// Buffered byte scanner over an input source: the reader's only view of the
// file. It counts lines so that every error can name one.
#pragma once

#include <cstdint>
#include <string>

#include "instance/source.hpp"

struct scanner {
    input_source* src = nullptr;
    char* buf = nullptr;
    int64_t pos = 0;
    int64_t end = 0;
    int64_t line = 1;       // line of the byte at pos
    bool at_end = false;    // the source has no more bytes
    bool failed = false;    // the source reported an error (src->error)
    bool line_start = true; // nothing but blanks since the last line break
    char last_byte = '\n';  // the last byte of the data before buf; a line break before any
};

void scanner_open(scanner& s, input_source* src);
void scanner_close(scanner& s);
bool scanner_refill(scanner& s); // false at the end of the data or on failure

// Next byte without consuming it; -1 at the end.
inline int scanner_peek(scanner& s) {
    if (s.pos == s.end && !scanner_refill(s)) return -1;
    return static_cast<unsigned char>(s.buf[s.pos]);
}

inline void scanner_skip_byte(scanner& s) {
    if (s.buf[s.pos] == '\n') ++s.line, s.line_start = true;
    ++s.pos;
}

// Skips the rest of the current line, its line break included.
void scanner_skip_line(scanner& s);
// Appends the rest of the current line to out, without its line break.
void scanner_take_line(scanner& s, std::string& out);

inline bool is_blank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The outcome of reading one integer the way stream extraction does:
// optional blanks, an optional sign, one or more decimal digits.
enum class int_scan { ok, end, not_a_number, overflow };

// Skips blanks; a line whose first non-blank byte is 'c' is a comment and is
// skipped whole. Then reads one integer into value.
int_scan scanner_next_int_slow(scanner& s, int32_t& value);

// The same, with the common case inline: plain blanks and line breaks, then
// a literal of at most ten digits that ends inside the buffer. Everything
// else (a refill, a comment, a plus sign, a long or out-of-range number, a
// stray byte) goes to the slow path, which picks up where this one stopped.
inline int_scan scanner_next_int(scanner& s, int32_t& value) {
    const char* p = s.buf + s.pos;
    const char* const end = s.buf + s.end;
    while (p != end) {
        const char ch = *p;
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            ++p;
            continue;
        }
        if (ch == '\n') {
            ++p;
            ++s.line;
            s.line_start = true;
            continue;
        }
        if (ch != '-' && (ch < '0' || ch > '9')) break;
        const char* first = p + (ch == '-');
        const char* d = first;
        int64_t acc = 0;
        while (d != end && d - first < 11 && static_cast<unsigned>(*d - '0') <= 9) acc = acc * 10 + (*d++ - '0');
        if (d == first || d == end || d - first > 10) break;
        if (ch == '-') acc = -acc;
        if (acc > 2147483647 || acc < -int64_t{2147483648}) break;
        value = static_cast<int32_t>(acc);
        s.pos = d - s.buf;
        s.line_start = false;
        return int_scan::ok;
    }
    s.pos = p - s.buf;
    return scanner_next_int_slow(s, value);
}
