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

// A path or a seed echoed in a message, with its control characters written
// as escapes, so that every message stays one line: a name holding a line
// break cannot put a status line of its own into the report.
inline std::string printable(std::string_view text) {
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c < 0x20 || c == 0x7f) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

// -q: no comment lines at all; the status and value lines stay.
inline bool comments_off = false;

inline void emit_comment(std::string_view line) {
    if (!comments_off) emit(line);
}
