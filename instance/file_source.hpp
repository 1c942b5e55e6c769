// A formula source over a file or standard input, decoded as it is read.
#pragma once

#include "instance/source.hpp"

// Opens path for reading; "-" is standard input. Compressed data (gzip,
// bzip2, xz, lzma, told by its first bytes) is decompressed while it is
// read. Returns false when the path cannot be opened.
bool open_source(input_source& src, const char* path);
