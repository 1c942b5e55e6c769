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
};

// Opens path for reading; "-" is standard input. Compressed data (gzip,
// bzip2, xz, lzma, told by its first bytes) is decompressed while it is
// read. Returns false when the path cannot be opened.
bool open_source(input_source& src, const char* path);
// A source over bytes in memory (tests, fuzzing); data must outlive it.
// It yields the bytes as they are; decode_source (instance/decompress.hpp)
// puts a decoder in front of it.
void open_memory_source(input_source& src, const char* data, int64_t size);
void close_source(input_source& src);
