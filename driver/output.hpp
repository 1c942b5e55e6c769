// Every line of the report goes out whole and is flushed at once, so a
// harness that stops the process never sees half a line from us.
#pragma once

#include <cstdio>
#include <string_view>

inline void emit(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// -q: no comment lines at all; the status and value lines stay.
inline bool comments_off = false;

inline void emit_comment(std::string_view line) {
    if (!comments_off) emit(line);
}
