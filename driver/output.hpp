// Every line of the report goes out whole and is flushed at once, so a
// harness that stops the process never sees half a line from us.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// An answer that cannot be written must not end as a success: a full disk
// or a closed standard output is one line on standard error and status 255.
// (A reader that closed the pipe still ends the process by SIGPIPE.)
[[noreturn]] inline void write_failed() {
    const int error = errno;
    std::fprintf(stderr, "brennik: cannot write standard output: %s\n", std::strerror(error));
    std::_Exit(255);
}

inline void emit(std::string_view line) {
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fputc('\n', stdout) == EOF ||
        std::fflush(stdout) != 0)
        write_failed();
}

// Lines ended by line breaks, each written and flushed on its own (no
// allocation: the text is composed before, where running out of memory
// still leaves nothing half written).
inline void emit_lines(std::string_view text) {
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const size_t length = end == std::string_view::npos ? text.size() : end;
        emit(text.substr(0, length));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

// A path or a seed echoed in a message, with its control characters written
// as escapes, so that every message stays one line: a name holding a line
// break cannot put a status line of its own into the report.
// escape_char gives each byte's form (at most four bytes, no allocation).
inline size_t escape_char(char ch, char out[4]) {
    const auto c = static_cast<unsigned char>(ch);
    static constexpr char hex[] = "0123456789abcdef";
    if (c == '\n' || c == '\t' || c == '\r') {
        out[0] = '\\';
        out[1] = c == '\n' ? 'n' : c == '\t' ? 't' : 'r';
        return 2;
    }
    if (c < 0x20 || c == 0x7f) {
        out[0] = '\\';
        out[1] = 'x';
        out[2] = hex[c >> 4];
        out[3] = hex[c & 15];
        return 4;
    }
    out[0] = ch;
    return 1;
}
inline std::string printable(std::string_view text) {
    std::string out;
    char form[4];
    for (const char ch : text) out.append(form, escape_char(ch, form));
    return out;
}

// -q: no comment lines at all; the status and value lines stay.
inline bool comments_off = false;

// "1 step", "2 steps": a count and its noun.
inline std::string count_of(int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

inline void emit_comment(std::string_view line) {
    if (!comments_off) emit(line);
}
