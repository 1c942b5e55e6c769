/*
 * Feeds the reader bytes from an input source through one fixed buffer and turns them into lines
 * and integers. scanner_open must come first and scanner_close last; between them the other
 * functions move pos towards end and call scanner_refill when the two meet. A refill overwrites
 * the buffer, so what spans two fills, a long line or a number, is carried in the caller's string
 * or in the accumulator.
 */
#include "instance/scanner.hpp"

#include <cstdlib>

#include "instance/read_poll.hpp"

namespace {
constexpr int64_t buffer_size = 1 << 20;
}

// The reset also clears polled, so a caller that wants polling sets it after this call.
void scanner_open(scanner& s, input_source* src) {
    s = scanner{};
    s.src = src;
    s.buf = static_cast<char*>(std::malloc(buffer_size + scanner_tail)); // and the bytes behind the data
    if (s.buf == nullptr) {
        // With at_end set, scanner_refill returns false before it touches the null buffer.
        s.failed = s.at_end = true;
        src->out_of_memory = true;
        return;
    }
    for (int i = 0; i < scanner_tail; ++i) s.buf[i] = '\0';
}

void scanner_close(scanner& s) {
    std::free(s.buf);
    s.buf = nullptr;
}

bool scanner_refill(scanner& s) {
    if (s.at_end) return false;
    if (s.polled != nullptr) poll_reading(*s.polled);
    // Must come before the read, which overwrites the byte.
    if (s.end > 0) s.last_byte = s.buf[s.end - 1];
    int64_t got = s.src->read(s.src, s.buf, buffer_size);
    s.pos = 0;
    s.end = got > 0 ? got : 0;
    for (int i = 0; i < scanner_tail; ++i) s.buf[s.end + i] = '\0'; // no digit, no blank: ends every run
    if (got <= 0) {
        // Sticky: later calls return false without asking the source again.
        s.at_end = true;
        s.failed = got < 0;
        return false;
    }
    return true;
}

void scanner_skip_line(scanner& s) {
    for (;;) {
        if (s.pos == s.end && !scanner_refill(s)) return;
        while (s.pos < s.end) {
            if (s.buf[s.pos++] == '\n') {
                ++s.line;
                s.line_start = true;
                return;
            }
        }
    }
}

void scanner_take_line(scanner& s, std::string& out) {
    for (;;) {
        if (s.pos == s.end && !scanner_refill(s)) return;
        int64_t start = s.pos;
        while (s.pos < s.end && s.buf[s.pos] != '\n') ++s.pos;
        out.append(s.buf + start, static_cast<size_t>(s.pos - start));
        if (s.pos < s.end) {
            ++s.pos;
            ++s.line;
            s.line_start = true;
            return;
        }
    }
}

int_scan scanner_next_int_slow(scanner& s, int32_t& value) {
    // Skip blanks and comment lines. A 'c' counts as a comment only as the
    // first non-blank byte of a line; elsewhere it is not a number.
    int c;
    for (;;) {
        c = scanner_peek(s);
        if (c < 0) return int_scan::end;
        if (is_blank(c)) {
            scanner_skip_byte(s);
        } else if (c == 'c' && s.line_start) {
            scanner_skip_line(s);
        } else {
            break;
        }
    }
    s.line_start = false;

    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        ++s.pos;
        c = scanner_peek(s);
        if (c < 0) return int_scan::end; // the data stops inside the literal
    }
    if (c < '0' || c > '9') return int_scan::not_a_number;

    // Accumulate negatively so that -2147483648 is representable.
    int64_t acc = 0;
    bool overflow = false;
    for (;;) {
        while (s.pos < s.end) {
            // A byte below '0' wraps to a huge unsigned value, so one comparison rejects both
            // sides.
            unsigned d = static_cast<unsigned char>(s.buf[s.pos]) - '0';
            if (d > 9) goto done;
            if (!overflow) {
                acc = acc * 10 - d;
                // Once set, acc stops growing and cannot overflow itself, while the remaining
                // digits are still consumed.
                if (acc < -int64_t{2147483648}) overflow = true;
            }
            ++s.pos;
        }
        // Data that ends right after a digit still gives a complete number.
        if (!scanner_refill(s)) break;
    }
done:
    if (!negative) {
        // For 2147483648 without a minus, acc is -2147483648: it passes the test in the loop and
        // is refused here.
        if (overflow || acc < -int64_t{2147483647}) return int_scan::overflow;
        value = static_cast<int32_t>(-acc);
    } else {
        if (overflow) return int_scan::overflow;
        value = static_cast<int32_t>(acc);
    }
    return int_scan::ok;
}
