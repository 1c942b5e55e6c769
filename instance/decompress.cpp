#include "instance/decompress.hpp"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// BRENNIK_NO_DECODERS: the IPASIR archive's build. IPASIR reads no files,
// so its hosts must not need the decoders' libraries; compressed data is
// still told by its first bytes, and refused rather than read as text.
#ifndef BRENNIK_NO_DECODERS
#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>
#endif

namespace {

constexpr int64_t head_size = 13;       // an lzma header, the longest signature looked at
constexpr int64_t input_size = 1 << 18; // compressed bytes taken from the file at a time

struct decoder {
    input_source raw; // the file, pipe or memory underneath
    compression format = compression::plain;
    unsigned char* in = nullptr; // bytes from raw not yet used: in[pos, len)
    int64_t pos = 0;
    int64_t len = 0;
    bool in_end = false;      // raw has no more bytes
    bool failed = false;      // a read has returned -1; so will every later one
    bool member_open = false; // a gzip member or a stream is being decoded
    bool done = false;        // the last member has ended
#ifndef BRENNIK_NO_DECODERS
    bool z_live = false, bz_live = false, xz_live = false;
    z_stream z{};
    bz_stream bz{};
    lzma_stream xz = LZMA_STREAM_INIT;
#endif
};

const char* format_name(compression c) {
    switch (c) {
    case compression::gzip: return "gzip";
    case compression::bzip2: return "bzip2";
    case compression::xz: return "xz";
    case compression::lzma: return "lzma";
    case compression::plain: break;
    }
    return "plain";
}

int64_t fail(input_source* self, decoder* d, std::string reason) {
    self->out_of_memory = self->out_of_memory || d->raw.out_of_memory;
    self->error = std::move(reason);
    d->failed = true;
    return -1;
}

// The decoder could not get its memory: an error of its own kind.
int64_t fail_memory(input_source* self, decoder* d) {
    fail(self, d, out_of_memory_reason);
    self->out_of_memory = true;
    return -1;
}

int64_t fail_raw(input_source* self, decoder* d) {
    return fail(self, d, d->raw.error.empty() ? std::string("input error") : d->raw.error);
}

// Makes at least want bytes available in in[pos, len) unless raw ends
// first. False when raw fails.
bool fill(decoder* d, int64_t want) {
    if (d->len - d->pos >= want || d->in_end) return true;
    if (d->pos > 0) {
        std::memmove(d->in, d->in + d->pos, static_cast<size_t>(d->len - d->pos));
        d->len -= d->pos;
        d->pos = 0;
    }
    while (d->len - d->pos < want && !d->in_end) {
        int64_t got = d->raw.read(&d->raw, reinterpret_cast<char*>(d->in) + d->len, input_size - d->len);
        if (got < 0) return false;
        if (got == 0) d->in_end = true;
        d->len += got;
    }
    return true;
}

#ifndef BRENNIK_NO_DECODERS
constexpr int64_t max_room = 1 << 30; // output per decoder call; its counters are 32-bit

// Outcome of one decoder call.
enum class step_result { progress, member_end, failure, out_of_memory };

bool start_member(decoder* d) {
    switch (d->format) {
    case compression::gzip:
        if (d->z_live) return inflateReset(&d->z) == Z_OK;
        d->z_live = inflateInit2(&d->z, 15 + 16) == Z_OK; // 16: gzip wrapper only
        return d->z_live;
    case compression::bzip2:
        if (d->bz_live) BZ2_bzDecompressEnd(&d->bz);
        d->bz = bz_stream{};
        d->bz_live = BZ2_bzDecompressInit(&d->bz, 0, 0) == BZ_OK;
        return d->bz_live;
    case compression::xz: d->xz_live = lzma_stream_decoder(&d->xz, UINT64_MAX, 0) == LZMA_OK; return d->xz_live;
    case compression::lzma: d->xz_live = lzma_alone_decoder(&d->xz, UINT64_MAX) == LZMA_OK; return d->xz_live;
    case compression::plain: break;
    }
    return false;
}

step_result step_gzip(decoder* d, char* out, int64_t& room, std::string& why) {
    d->z.next_in = d->in + d->pos;
    d->z.avail_in = static_cast<uInt>(d->len - d->pos);
    d->z.next_out = reinterpret_cast<Bytef*>(out);
    d->z.avail_out = static_cast<uInt>(room);
    int rc = inflate(&d->z, Z_NO_FLUSH);
    d->pos = d->len - d->z.avail_in;
    room = d->z.avail_out;
    if (rc == Z_STREAM_END) return step_result::member_end;
    if (rc == Z_OK || rc == Z_BUF_ERROR) return step_result::progress; // BUF_ERROR: nothing to do yet
    if (rc == Z_MEM_ERROR) return step_result::out_of_memory;
    why = std::string("corrupt gzip data (") + (d->z.msg != nullptr ? d->z.msg : "bad stream") + ")";
    return step_result::failure;
}

step_result step_bzip2(decoder* d, char* out, int64_t& room, std::string& why) {
    d->bz.next_in = reinterpret_cast<char*>(d->in + d->pos);
    d->bz.avail_in = static_cast<unsigned>(d->len - d->pos);
    d->bz.next_out = out;
    d->bz.avail_out = static_cast<unsigned>(room);
    int rc = BZ2_bzDecompress(&d->bz);
    d->pos = d->len - d->bz.avail_in;
    room = d->bz.avail_out;
    if (rc == BZ_STREAM_END) return step_result::member_end;
    if (rc == BZ_OK) return step_result::progress;
    if (rc == BZ_MEM_ERROR) return step_result::out_of_memory;
    why = "corrupt bzip2 data";
    return step_result::failure;
}

step_result step_lzma(decoder* d, char* out, int64_t& room, std::string& why) {
    d->xz.next_in = d->in + d->pos;
    d->xz.avail_in = static_cast<size_t>(d->len - d->pos);
    d->xz.next_out = reinterpret_cast<uint8_t*>(out);
    d->xz.avail_out = static_cast<size_t>(room);
    // FINISH once the file has ended, so that a cut-off stream stalls
    // instead of waiting for input.
    lzma_ret rc = lzma_code(&d->xz, d->in_end ? LZMA_FINISH : LZMA_RUN);
    d->pos = d->len - static_cast<int64_t>(d->xz.avail_in);
    room = static_cast<int64_t>(d->xz.avail_out);
    if (rc == LZMA_STREAM_END) return step_result::member_end;
    if (rc == LZMA_OK || rc == LZMA_BUF_ERROR) return step_result::progress; // a stall is judged by the caller
    const char* name = format_name(d->format);
    if (rc == LZMA_MEM_ERROR || rc == LZMA_MEMLIMIT_ERROR) return step_result::out_of_memory;
    if (rc == LZMA_OPTIONS_ERROR)
        why = std::string(name) + " data uses unsupported options";
    else
        why = std::string("corrupt ") + name + " data";
    return step_result::failure;
}

// Looks for the next member behind the one that ended: stream padding
// (NUL bytes) is skipped; anything else that is not the format's signature
// ends the data. xz allows padding only in whole four-byte units, as its
// own tool checks; padding counts how many NUL bytes were skipped.
bool next_member(decoder* d, bool& found, int64_t& padding) {
    padding = 0;
    for (;;) {
        if (!fill(d, head_size)) return false;
        while (d->pos < d->len && d->in[d->pos] == 0) ++d->pos, ++padding;
        if (d->pos < d->len || d->in_end) break;
    }
    if (!fill(d, head_size)) return false;
    found = detect_compression(d->in + d->pos, d->len - d->pos) == d->format;
    return true;
}

int64_t read_decoded(input_source* self, char* buf, int64_t n) {
    auto* d = static_cast<decoder*>(self->state);
    if (d->failed) return -1;
    int64_t produced = 0;
    while (produced < n && !d->done) {
        if (!d->member_open) {
            bool found = false;
            int64_t padding = 0;
            if (!next_member(d, found, padding)) return fail_raw(self, d);
            if (d->format == compression::xz && padding % 4 != 0) return fail(self, d, "corrupt xz data");
            if (!found) {
                d->done = true;
                break;
            }
            if (!start_member(d)) return fail_memory(self, d);
            d->member_open = true;
        }
        if (d->pos == d->len && !fill(d, 1)) return fail_raw(self, d);

        int64_t before = d->pos;
        int64_t room = n - produced < max_room ? n - produced : max_room;
        int64_t offered = room;
        std::string why;
        step_result r;
        switch (d->format) {
        case compression::gzip: r = step_gzip(d, buf + produced, room, why); break;
        case compression::bzip2: r = step_bzip2(d, buf + produced, room, why); break;
        default: r = step_lzma(d, buf + produced, room, why); break;
        }
        produced += offered - room;
        if (r == step_result::out_of_memory) return fail_memory(self, d);
        if (r == step_result::failure) return fail(self, d, why);
        if (r == step_result::member_end) {
            d->member_open = false;
            if (d->format == compression::lzma) d->done = true; // the format has no concatenation
            continue;
        }
        if (d->pos == before && room == offered) {
            // No progress: with the file at its end the member was cut off.
            if (d->in_end && d->pos == d->len)
                return fail(self, d, std::string(format_name(d->format)) + " data is truncated");
            if (d->pos < d->len) return fail(self, d, std::string("corrupt ") + format_name(d->format) + " data");
        }
    }
    return produced;
}
#endif

int64_t read_plain(input_source* self, char* buf, int64_t n) {
    auto* d = static_cast<decoder*>(self->state);
    if (d->failed) return -1;
    if (d->pos < d->len) { // the bytes looked at first
        int64_t k = d->len - d->pos < n ? d->len - d->pos : n;
        std::memcpy(buf, d->in + d->pos, static_cast<size_t>(k));
        d->pos += k;
        return k;
    }
    if (d->in_end) return 0;
    int64_t got = d->raw.read(&d->raw, buf, n);
    if (got < 0) return fail_raw(self, d);
    return got;
}

// Compressed or archived data of a format that is not decoded here. Its
// binary header could otherwise pass for a problem line without counts,
// which reads as an empty formula: a model of a file the user never had.
const char* foreign_format(const unsigned char* h, int64_t n) {
    struct magic {
        const char* name;
        unsigned char bytes[6];
        int size;
    };
    static constexpr magic magics[] = {
        {"lz4", {0x04, 0x22, 0x4d, 0x18}, 4},  {"lz4", {0x02, 0x21, 0x4c, 0x18}, 4},
        {"zstd", {0x28, 0xb5, 0x2f, 0xfd}, 4}, {"zip", {'P', 'K', 0x03, 0x04}, 4},
        {"zip", {'P', 'K', 0x05, 0x06}, 4},    {"7z", {'7', 'z', 0xbc, 0xaf, 0x27, 0x1c}, 6},
    };
    for (const magic& m : magics)
        if (n >= m.size && std::memcmp(h, m.bytes, static_cast<size_t>(m.size)) == 0) return m.name;
    return nullptr;
}

int64_t read_first(input_source* self, char* buf, int64_t n) {
    auto* d = static_cast<decoder*>(self->state);
    if (d->in == nullptr) return fail_memory(self, d);
    if (!fill(d, head_size)) return fail_raw(self, d);
    if (const char* other = foreign_format(d->in + d->pos, d->len - d->pos))
        return fail(self, d, std::string(other) + " data, which brennik does not decode; decompress it first");
    d->format = detect_compression(d->in + d->pos, d->len - d->pos);
#ifdef BRENNIK_NO_DECODERS
    if (d->format != compression::plain)
        return fail(self, d,
                    std::string(format_name(d->format)) +
                        " data, which libipasirbrennik does not decode; decompress it first");
    self->read = read_plain;
#else
    self->read = d->format == compression::plain ? read_plain : read_decoded;
#endif
    return self->read(self, buf, n);
}

void close_decoded(input_source* self) {
    auto* d = static_cast<decoder*>(self->state);
#ifndef BRENNIK_NO_DECODERS
    if (d->z_live) inflateEnd(&d->z);
    if (d->bz_live) BZ2_bzDecompressEnd(&d->bz);
    if (d->xz_live) lzma_end(&d->xz);
#endif
    std::free(d->in);
    if (d->raw.close != nullptr) d->raw.close(&d->raw);
    delete d;
    self->state = nullptr;
    self->fd = -1;
}

uint32_t le32(const unsigned char* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The lzma header has no signature: a properties byte, the dictionary size
// and the uncompressed size. Accept only what an encoder writes: a valid
// properties byte, a dictionary of 2^k or 2^k + 2^(k-1) bytes, and a size
// that is unknown (all ones) or below 256 GiB. Text never matches: the
// dictionary and size fields need NUL or 0xff bytes.
bool looks_like_lzma(const unsigned char* h) {
    if (h[0] >= 9 * 5 * 5) return false;
    uint32_t dict = le32(h + 1);
    if (dict != UINT32_MAX) {
        if (dict < 4096) return false;
        uint32_t top = uint32_t{1} << (31 - __builtin_clz(dict));
        if (dict != top && dict != top + (top >> 1)) return false;
    }
    bool unknown_size = true;
    for (int i = 5; i < 13; ++i) unknown_size = unknown_size && h[i] == 0xff;
    if (unknown_size) return true;
    return h[12] == 0 && h[11] == 0 && h[10] == 0 && h[9] < 0x40;
}

} // namespace

compression detect_compression(const unsigned char* h, int64_t n) {
    if (n >= 2 && h[0] == 0x1f && h[1] == 0x8b) return compression::gzip;
    if (n >= 4 && h[0] == 'B' && h[1] == 'Z' && h[2] == 'h' && h[3] >= '1' && h[3] <= '9') return compression::bzip2;
    static const unsigned char xz_magic[6] = {0xfd, '7', 'z', 'X', 'Z', 0x00};
    if (n >= 6 && std::memcmp(h, xz_magic, 6) == 0) return compression::xz;
    if (n >= 13 && looks_like_lzma(h)) return compression::lzma;
    return compression::plain;
}

void decode_source(input_source& src) {
    auto* d = new (std::nothrow) decoder;
    if (d == nullptr) {
        // Read as it is, compressed data would be taken for a formula.
        src.out_of_memory = true;
        src.error = out_of_memory_reason;
        src.read = [](input_source*, char*, int64_t) -> int64_t { return -1; };
        return;
    }
    d->raw.read = src.read;
    d->raw.close = src.close;
    d->raw.state = src.state;
    d->raw.fd = src.fd;
    // Page-aligned: the kernel copies file data into such a buffer several
    // times faster than into one at malloc's 16-byte offset.
    d->in = static_cast<unsigned char*>(std::aligned_alloc(4096, input_size));
    src.state = d;
    src.read = read_first;
    src.close = close_decoded;
}
