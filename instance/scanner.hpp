// Buffered byte scanner over an input source: the reader's only view of the
// file. It counts lines so that every error can name one.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "instance/source.hpp"

struct formula;

struct scanner {
    input_source* src = nullptr;
    char* buf = nullptr;
    int64_t pos = 0;
    int64_t end = 0;
    int64_t line = 1;                // line of the byte at pos
    bool at_end = false;             // the source has no more bytes
    bool failed = false;             // the source reported an error (src->error)
    bool line_start = true;          // nothing but blanks since the last line break
    char last_byte = '\n';           // the last byte of the data before buf; a line break before any
    const formula* polled = nullptr; // whose read_poll is asked at every refill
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

static_assert(std::endian::native == std::endian::little, "the digit words below read bytes in memory order");

// The value of the digits at first (count of them, 1 to 7), read as one
// eight-byte word: the bytes behind them are shifted out.
inline uint64_t digits_value(const char* first, unsigned count) {
    uint64_t word;
    std::memcpy(&word, first, sizeof word);
    word = (word - 0x3030303030303030u) << (8 * (8 - count)); // leading zeros in front
    word = (word * 10) + (word >> 8);
    word = (((word & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
            (((word >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
           32;
    return word;
}

// The number of decimal digits at p, up to 8, as one eight-byte word.
inline unsigned leading_digits(const char* p) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    const uint64_t x = word ^ 0x3030303030303030u; // a digit becomes 0 .. 9
    // A byte that is no digit has a high half, or gains a bit 4 from + 6.
    // A carry out of such a byte reaches only the bytes behind it.
    const uint64_t other = (x & 0xF0F0F0F0F0F0F0F0u) | ((x + 0x0606060606060606u) & 0x1010101010101010u);
    return other == 0 ? 8 : static_cast<unsigned>(__builtin_ctzll(other)) / 8;
}

// The same, with the common case inline: plain blanks and line breaks, then
// a literal of at most ten digits that ends inside the buffer. Everything
// else (a refill, a comment, a plus sign, a long or out-of-range number, a
// stray byte) goes to the slow path, which picks up where this one stopped.
// Behind the buffer's data stand scanner_tail bytes that are no digits nor
// blanks (scanner_refill puts them there), so nothing here tests for the
// buffer's end but once a number.
inline constexpr int scanner_tail = 8;
inline int_scan scanner_next_int(scanner& s, int32_t& value) {
    const char* p = s.buf + s.pos;
    const char* const end = s.buf + s.end;
    for (;;) {
        char ch = *p;
        while (ch == ' ') ch = *++p;
        if (ch == '\n') {
            ++p;
            ++s.line;
            s.line_start = true;
            continue;
        }
        if (ch == '\t' || ch == '\r') {
            ++p;
            continue;
        }
        break;
    }
    const bool negative = *p == '-';
    const char* const first = p + negative;
    unsigned digits = leading_digits(first);
    uint64_t acc = 0;
    if (digits < 8) {
        acc = digits > 0 ? digits_value(first, digits) : 0;
    } else {
        // Longer ones a digit at a time; wraps on a long run, refused below.
        const char* d = first;
        while (static_cast<unsigned>(*d - '0') <= 9) acc = acc * 10 + static_cast<unsigned>(*d++ - '0');
        digits = static_cast<unsigned>(d - first);
    }
    const char* const after = first + digits;
    if (digits - 1 >= 10 || after >= end || acc > uint64_t{2147483647} + negative) {
        s.pos = p - s.buf;
        return scanner_next_int_slow(s, value);
    }
    value = static_cast<int32_t>(negative ? -static_cast<int64_t>(acc) : static_cast<int64_t>(acc));
    s.pos = after - s.buf;
    s.line_start = false;
    return int_scan::ok;
}
