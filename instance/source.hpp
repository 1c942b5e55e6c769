// Where the formula's bytes come from. The reader's scanner pulls from a
// source and never knows whether it is a file, a pipe or a decoder.
#pragma once

#include <cstdint>
#include <string>

struct input_source {
    // Fills up to n bytes of buf; returns the count, 0 at the end of the
    // data, -1 on failure (with a one-line reason in error).
    int64_t (*read)(input_source* self, char* buf, int64_t n) = nullptr;
    void (*close)(input_source* self) = nullptr;
    void* state = nullptr;
    int fd = -1;
    std::string error;
    bool out_of_memory = false; // the failure was memory running out
};

inline constexpr const char* out_of_memory_reason = "out of memory";

// A source over bytes in memory (tests, fuzzing); data must outlive it.
// It yields the bytes as they are; decode_source (instance/decompress.hpp)
// puts a decoder in front of it. Files: open_source (instance/file_source.hpp).
void open_memory_source(input_source& src, const char* data, int64_t size);
void close_source(input_source& src);
