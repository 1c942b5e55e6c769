// Transparent decompression of a formula source. The format is told by the
// first bytes of the data, never by the file name, so a plain file named
// .gz is read as text and a compressed file under any name is decoded.
#pragma once

#include <cstdint>

#include "instance/source.hpp"

enum class compression { plain, gzip, bzip2, xz, lzma };

// What the leading bytes of a source say it holds. size is how many bytes
// are at hand; the lzma check needs 13, the others at most 6.
compression detect_compression(const unsigned char* head, int64_t size);

// Puts a decoder in front of an open source. The format is decided at the
// first read; from then on reads yield the decompressed text. Gzip members
// and bzip2 and xz streams that follow one another are decoded in turn, as
// the command-line tools do; bytes after the last one that begin no further
// member are ignored. Corrupt or truncated data makes a read return -1 with
// the reason in src.error. Built with BRENNIK_NO_DECODERS, it decodes
// nothing: compressed data fails the first read.
void decode_source(input_source& src);
