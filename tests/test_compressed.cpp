// Compressed formulas: every format decoded to exactly the plain text, also
// when the file arrives in tiny pieces; members and streams that follow one
// another; the format told by content, never by name; corrupt and truncated
// data as one error line with status 255; the shipped benchmark files read
// whole. Fixtures are compressed here with the libraries, so the tests need
// no command-line tools.
#include <gtest/gtest.h>

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "instance/decompress.hpp"
#include "instance/file_source.hpp"
#include "instance/formula.hpp"
#include "instance/reader.hpp"
#include "instance/source.hpp"
#include "tests/support.hpp"

namespace {

using bytes = std::string;

bytes gzip_of(const std::string& text) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    bytes out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

bytes bzip2_of(const std::string& text) {
    bytes out(text.size() + text.size() / 100 + 1024, '\0');
    unsigned size = static_cast<unsigned>(out.size());
    EXPECT_EQ(BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(text.data()),
                                       static_cast<unsigned>(text.size()), 9, 0, 0),
              BZ_OK);
    out.resize(size);
    return out;
}

bytes xz_of(const std::string& text) {
    bytes out(lzma_stream_buffer_bound(text.size()), '\0');
    size_t size = 0;
    EXPECT_EQ(lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr, reinterpret_cast<const uint8_t*>(text.data()),
                                      text.size(), reinterpret_cast<uint8_t*>(out.data()), &size, out.size()),
              LZMA_OK);
    out.resize(size);
    return out;
}

// The legacy .lzma format: header with an unknown size, then an end marker.
bytes lzma_of(const std::string& text) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream s = LZMA_STREAM_INIT;
    EXPECT_EQ(lzma_alone_encoder(&s, &options), LZMA_OK);
    bytes out(text.size() + text.size() / 2 + 1024, '\0');
    s.next_in = reinterpret_cast<const uint8_t*>(text.data());
    s.avail_in = text.size();
    s.next_out = reinterpret_cast<uint8_t*>(out.data());
    s.avail_out = out.size();
    EXPECT_EQ(lzma_code(&s, LZMA_FINISH), LZMA_STREAM_END);
    out.resize(s.total_out);
    lzma_end(&s);
    return out;
}

struct format_case {
    const char* name;
    compression kind;
    bytes (*pack)(const std::string&);
};

bytes as_is(const std::string& text) { return text; }

const std::vector<format_case> formats = {
    {"plain", compression::plain, as_is}, {"gzip", compression::gzip, gzip_of}, {"bzip2", compression::bzip2, bzip2_of},
    {"xz", compression::xz, xz_of},       {"lzma", compression::lzma, lzma_of},
};
const std::vector<format_case> packed(formats.begin() + 1, formats.end());

// The decoder over data handed out at most `piece` bytes per read, as a
// pipe may: signatures and headers then arrive split.
void open_decoded(input_source& src, const bytes& data, test_support::trickle& t, int64_t piece) {
    t = test_support::trickle{data, static_cast<size_t>(piece)};
    test_support::open_trickle(src, t);
    decode_source(src);
}

// The reader's message for data that must be refused, read as file name.
std::string malformed_message(const bytes& data, const char* name) {
    input_source src;
    test_support::trickle t;
    open_decoded(src, data, t, 1 << 20);
    std::string message;
    formula f;
    EXPECT_EQ(read_formula(f, src, name, message), read_status::malformed);
    close_source(src);
    return message;
}

// Everything the decoded source yields; false with the reason on failure.
bool drain(const bytes& data, int64_t piece, std::string& text, std::string& error) {
    input_source src;
    test_support::trickle t;
    open_decoded(src, data, t, piece);
    text.clear();
    std::vector<char> buf(4096);
    bool ok = true;
    for (;;) {
        int64_t got = src.read(&src, buf.data(), static_cast<int64_t>(buf.size()));
        if (got < 0) {
            ok = false;
            error = src.error;
            break;
        }
        if (got == 0) break;
        text.append(buf.data(), static_cast<size_t>(got));
    }
    close_source(src);
    return ok;
}

// The formula's clauses, literal by literal, for comparing two reads.
std::vector<std::vector<int32_t>> clauses_in_formula(const formula& f) {
    std::vector<std::vector<int32_t>> all(static_cast<size_t>(f.num_clauses));
    for (int32_t c = 0; c < f.num_clauses; ++c)
        for (int32_t k = 0; k < f.clause_lit_count[c]; ++k) {
            const lit_entry& e = f.clause_lit[c][k];
            all[static_cast<size_t>(c)].push_back(e.polarity ? e.var_index : -e.var_index);
        }
    return all;
}

std::string generated_formula(int32_t vars, int32_t clauses, int32_t seed) {
    std::string command = std::string(BRENNIK_GEN) + " uniform 3 " + std::to_string(vars) + " " +
                          std::to_string(clauses) + " " + std::to_string(seed);
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
    pclose(pipe);
    return text;
}

// About 450 KB of text: many decoder calls and many reads of the file.
const std::string& big_formula() {
    static const std::string text = generated_formula(6000, 25200, 7);
    return text;
}

using Compressed = test_support::search_test;

// big_formula() in format f, compressed once for all tests.
const bytes& packed_big(const format_case& f) {
    static std::map<std::string, bytes> cache;
    auto it = cache.find(f.name);
    if (it == cache.end()) it = cache.emplace(f.name, f.pack(big_formula())).first;
    return it->second;
}

TEST_F(Compressed, EveryFormatDecodesToThePlainTextInAnyPieceSize) {
    const std::string& text = big_formula();
    ASSERT_GT(text.size(), 400000u);
    for (const format_case& f : formats) {
        const bytes& data = packed_big(f);
        EXPECT_EQ(detect_compression(reinterpret_cast<const unsigned char*>(data.data()),
                                     static_cast<int64_t>(data.size())),
                  f.kind)
            << f.name;
        for (int64_t piece : {int64_t{1} << 30, int64_t{1}, int64_t{4099}}) {
            SCOPED_TRACE(std::string(f.name) + ", pieces of " + std::to_string(piece));
            std::string got, error;
            ASSERT_TRUE(drain(data, piece, got, error)) << error;
            EXPECT_TRUE(got == text) << "decoded " << got.size() << " of " << text.size() << " bytes";
        }
    }
}

TEST_F(Compressed, ReaderBuildsTheSameInstanceFromEveryFormat) {
    const std::string& text = big_formula();
    ASSERT_EQ(test_support::load(s, text), read_status::ok);
    const int32_t vars = f.num_vars, count = f.num_clauses;
    const auto expected = clauses_in_formula(f);
    for (const format_case& format : packed) {
        SCOPED_TRACE(format.name);
        const bytes& data = packed_big(format);
        input_source src;
        test_support::trickle t;
        open_decoded(src, data, t, 65536);
        std::string message;
        free_memory(f);
        ASSERT_EQ(read_formula(f, src, "f.cnf", message), read_status::ok) << message;
        close_source(src);
        EXPECT_EQ(f.num_vars, vars);
        EXPECT_EQ(f.num_clauses, count);
        EXPECT_TRUE(clauses_in_formula(f) == expected);
    }
    free_memory(f);
}

// One formula cut into two members or streams: the second holds the end of
// a clause, so only full decoding gives the formula.
TEST_F(Compressed, FollowingMembersAndStreamsAreDecodedInTurn) {
    const std::string first = "c two parts\np cnf 3 2\n1 -2", second = " 0\n2 3 0\n";
    struct joined {
        const char* name;
        bytes data;
    };
    const std::vector<joined> cases = {
        {"gzip members", gzip_of(first) + gzip_of(second)},
        {"gzip member, trailing NUL bytes", gzip_of(first + second) + std::string(512, '\0')},
        {"gzip member, trailing garbage", gzip_of(first + second) + "garbage after the member\n"},
        {"bzip2 streams", bzip2_of(first) + bzip2_of(second)},
        {"xz streams", xz_of(first) + xz_of(second)},
        {"xz streams with stream padding", xz_of(first) + std::string(4, '\0') + xz_of(second)},
        {"xz stream, trailing stream padding", xz_of(first + second) + std::string(8, '\0')},
        {"three gzip members, one empty", gzip_of(first) + gzip_of("") + gzip_of(second)},
    };
    for (const joined& c : cases) {
        SCOPED_TRACE(c.name);
        for (int64_t piece : {int64_t{1} << 30, int64_t{1}, int64_t{3}}) {
            std::string got, error;
            ASSERT_TRUE(drain(c.data, piece, got, error)) << error;
            EXPECT_EQ(got, first + second);
        }
    }
}

// Damage far behind the last clause is found: the whole stream is decoded
// and checked before there is an answer.
TEST_F(Compressed, DamageBehindTheClausesIsFound) {
    std::string text = "p cnf 3 2\n1 -2 0\n2 3 0\n";
    while (text.size() < (3u << 20)) text += "c a long tail of comments behind the clauses\n";
    bytes gz = gzip_of(text);
    gz[gz.size() - 6] ^= 0x40; // inside the CRC of the trailer
    EXPECT_EQ(malformed_message(gz, "f").rfind("error: f: read failed: corrupt gzip data", 0), 0u)
        << malformed_message(gz, "f");
    bytes xz = xz_of(text);
    xz[xz.size() - 20] ^= 0x01; // the stream's index and footer
    EXPECT_EQ(malformed_message(xz, "f").rfind("error: f: read failed: ", 0), 0u) << malformed_message(xz, "f");
    bytes bz = bzip2_of(text);
    bz[bz.size() - 3] ^= 0x10; // the stream's CRC
    EXPECT_EQ(malformed_message(bz, "f").rfind("error: f: read failed: ", 0), 0u) << malformed_message(bz, "f");
}

// Stream padding between and after xz streams comes in four-byte units;
// any other amount is corrupt data, as the format's own tool says.
TEST_F(Compressed, XzStreamPaddingComesInFourByteUnits) {
    const std::string first = "p cnf 3 2\n1 -2", second = " 0\n2 3 0\n";
    for (size_t nul : {size_t{1}, size_t{3}, size_t{6}}) {
        SCOPED_TRACE(std::to_string(nul) + " NUL bytes");
        EXPECT_EQ(malformed_message(xz_of(first) + std::string(nul, '\0') + xz_of(second), "f"),
                  "error: f: read failed: corrupt xz data");
        std::string got, error;
        EXPECT_FALSE(drain(xz_of(first + second) + std::string(nul, '\0'), 1 << 20, got, error));
        EXPECT_EQ(error, "corrupt xz data");
    }
}

// Formats that are not decoded are refused by name, never read as text: an
// lz4 header once passed for a problem line without counts, an empty formula.
TEST_F(Compressed, OtherFormatsAreRefusedByName) {
    const std::vector<std::pair<std::string, bytes>> cases = {
        {"lz4", bytes("\x04\x22\x4d\x18\x64\x40\xa7 p cnf", 13)},
        {"lz4", bytes("\x02\x21\x4c\x18\x10\x00\x00\x00", 8)},
        {"zstd", bytes("\x28\xb5\x2f\xfd\x24\x10\x81", 7)},
        {"zip", bytes("PK\x03\x04\x14\x00\x00\x00", 8)},
        {"zip", bytes("PK\x05\x06\x00\x00", 6)},
        {"7z", bytes("7z\xbc\xaf\x27\x1c\x00\x04", 8)},
    };
    for (const auto& [name, data] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(malformed_message(data, "f"),
                  "error: f: read failed: " + name + " data, which brennik does not decode; decompress it first");
    }
}

// Plain DIMACS text starts with c, p or white space, and no text matches a
// signature, the lzma header included (it needs NUL or 0xff bytes). A
// header byte split off by a short file is plain too.
TEST_F(Compressed, PlainTextIsNeverTakenForCompressedData) {
    const std::vector<std::string> plain = {
        "c comment\np cnf 1 1\n1 0\n",
        "p cnf 1 1\n1 0\n",
        " p cnf 0 0\n",
        "\n\n\n",
        std::string("]\x00\x00\x80\x00", 5), // an lzma properties byte and a dictionary, too short for a header
        "] ab cdef ghijkl",
        "\x1f",
        "BZh",
        "BZhx....",
        std::string("\xfd"
                    "7zXZ",
                    5),
    };
    for (const std::string& text : plain) {
        EXPECT_EQ(detect_compression(reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int64_t>(text.size())),
                  compression::plain)
            << text;
        std::string got, error;
        ASSERT_TRUE(drain(text, 1, got, error)) << error;
        EXPECT_EQ(got, text);
    }
}

using test_support::scratch_file;

TEST_F(Compressed, FormatIsToldByContentNotByName) {
    const std::string text = "p cnf 3 3\n1 0\n-2 0\n3 0\n"; // one model
    struct named {
        const char* suffix;
        bytes data;
    };
    const std::vector<named> cases = {
        {".cnf.gz", text},     {".cnf.xz", text},           {".cnf.bz2", text},  // plain text under compressed names
        {".cnf", xz_of(text)}, {".cnf.gz", bzip2_of(text)}, {"", gzip_of(text)}, // compressed under other names
    };
    for (const named& c : cases) {
        scratch_file file(c.data, c.suffix);
        test_support::run_result r = test_support::run_brennik({file.path, "1"});
        SCOPED_TRACE(file.path);
        EXPECT_EQ(r.status, 0);
        ASSERT_GE(r.lines.size(), 3u);
        EXPECT_EQ(r.lines[1], "s SATISFIABLE");
        EXPECT_EQ(r.lines[2], "v 1 -2 3 0");
    }
}

// Cut-off and damaged data: the reader's error naming the file; through
// the binary (one case per format) two lines and status 255. Losing only
// the last byte (the end of the checksum, trailer or end marker) must be
// noticed too, though the text is whole by then.
TEST_F(Compressed, CorruptOrTruncatedDataIsAnErrorWithStatus255) {
    const std::string small = "p cnf 3 2\n1 -2 0\n2 3 0\n";
    for (const format_case& f : packed) {
        const bytes& data = packed_big(f);
        const bytes small_data = f.pack(small);
        struct damaged {
            std::string what;
            bytes data;
            std::string reason; // after "read failed: "
        };
        bytes flipped = data;
        for (size_t i = data.size() / 2; i < data.size() / 2 + 16; ++i)
            flipped[i] = static_cast<char>(flipped[i] ^ 0x55);
        const std::string name = f.name;
        const std::vector<damaged> cases = {
            {"cut in the middle", data.substr(0, data.size() / 2), name + " data is truncated"},
            {"cut after the header", data.substr(0, 20), name + " data is truncated"},
            {"small file without its last byte", small_data.substr(0, small_data.size() - 1),
             name + " data is truncated"},
            {"16 bytes changed in the middle", flipped, "corrupt " + name + " data"},
        };
        for (const damaged& c : cases) {
            SCOPED_TRACE(name + ", " + c.what);
            if (&c == &cases[0]) {
                scratch_file file(c.data, ".cnf");
                test_support::run_result r = test_support::run_brennik({file.path, "1"});
                EXPECT_EQ(r.status, 255);
                ASSERT_EQ(r.lines.size(), 2u) << r.out;
                EXPECT_EQ(r.lines[0], "c this is Brennik");
                EXPECT_EQ(r.err, "");
                EXPECT_EQ(r.lines[1], "error: " + file.path + ": read failed: " + c.reason);
                continue;
            }
            const std::string line = malformed_message(c.data, "f.cnf");
            const std::string head = "error: f.cnf: read failed: " + c.reason;
            // zlib adds its own words on what is wrong: "corrupt gzip data (...)"
            if (f.kind == compression::gzip && c.reason.rfind("corrupt", 0) == 0)
                EXPECT_EQ(line.rfind(head + " (", 0), 0u) << line;
            else
                EXPECT_EQ(line, head);
        }
    }
}

// No proper prefix of a compressed formula reads as a formula: once the
// signature is whole the error says the data is truncated; before that the
// bytes are plain text without a problem line.
TEST_F(Compressed, EveryPrefixOfAStreamIsRefused) {
    const std::string text = "c every prefix\np cnf 4 3\n1 -2 0\n2 3 -4 0\n-1 4 0\n";
    for (const format_case& f : packed) {
        const bytes data = f.pack(text);
        const size_t signature = f.kind == compression::gzip    ? 2
                                 : f.kind == compression::bzip2 ? 4
                                 : f.kind == compression::xz    ? 6
                                                                : 13;
        for (size_t cut = 0; cut < data.size(); ++cut) {
            SCOPED_TRACE(std::string(f.name) + " cut to " + std::to_string(cut) + " of " + std::to_string(data.size()));
            const bytes prefix = data.substr(0, cut);
            input_source src;
            test_support::trickle t;
            open_decoded(src, prefix, t, 3);
            std::string message;
            EXPECT_EQ(read_formula(this->f, src, "f", message), read_status::malformed);
            close_source(src);
            if (cut >= signature)
                EXPECT_EQ(message, std::string("error: f: read failed: ") + f.name + " data is truncated");
            else
                EXPECT_EQ(message, "error: f: no problem line (p cnf VARIABLES CLAUSES)");
        }
    }
}

// Garbage behind a signature ends in an error or in text, never in a
// crash or a read that does not return.
TEST_F(Compressed, GarbageBehindASignatureEndsInAnErrorOrText) {
    uint32_t state = 12345;
    auto next = [&] { return state = state * 1664525u + 1013904223u; };
    const std::vector<bytes> heads = {"\x1f\x8b\x08", "\x1f\x8b", "BZh9",
                                      std::string("\xfd"
                                                  "7zXZ\0",
                                                  6),
                                      std::string("\x5d\x00\x00\x80\x00\xff\xff\xff\xff\xff\xff\xff\xff", 13)};
    for (const bytes& head : heads) {
        for (int trial = 0; trial < 200; ++trial) {
            bytes data = head;
            const size_t extra = next() % 300;
            for (size_t i = 0; i < extra; ++i) data.push_back(static_cast<char>(next() >> 24));
            std::string text, error;
            if (!drain(data, 1 + next() % 7, text, error)) {
                EXPECT_FALSE(error.empty());
            }
        }
    }
}

// Data that stops right after a sign: a read failure there is named as one,
// and a plain file cut after a sign is an early end (the scanner once took
// both for a stray byte, "byte 0xffffffff").
TEST_F(Compressed, DataStoppingAfterASignIsAnEarlyEndOrAReadFailure) {
    // A '-' as the last byte of the scanner's first 1 MiB of 2, the stream cut off behind it.
    std::string text = "p cnf 2 200000\n";
    while (text.size() < (2u << 20)) text += "1 -2 0\n";
    const size_t minus = text.find('-', (1u << 20) - 8);
    text.insert(0, std::string((1u << 20) - 1 - minus, '\n'));
    ASSERT_EQ(text[(1u << 20) - 1], '-');
    const bytes data = gzip_of(text);
    struct cut_case {
        const char* what;
        bytes data;
        std::string message;
    };
    const std::vector<cut_case> cases = {
        {"gzip cut after the sign's chunk", data.substr(0, data.size() * 3 / 4),
         "error: f: read failed: gzip data is truncated"},
        {"plain file ending in a sign", "p cnf 2 1\n1 -",
         "error: f:2: file ends inside a clause, after 0 of 1 announced clause"},
    };
    for (const cut_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(malformed_message(c.data, "f"), c.message);
    }
}

TEST_F(Compressed, EmptyAndHeaderOnlyFiles) {
    // An empty file is plain and holds no problem line; an empty but complete
    // stream is the same; a lone signature is a truncated stream.
    struct tiny {
        const char* what;
        bytes data;
        std::string reason;
    };
    const std::vector<tiny> cases = {
        {"empty file", "", "no problem line (p cnf VARIABLES CLAUSES)"},
        {"empty gzip member", gzip_of(""), "no problem line (p cnf VARIABLES CLAUSES)"},
        {"empty xz stream", xz_of(""), "no problem line (p cnf VARIABLES CLAUSES)"},
        {"gzip signature only", "\x1f\x8b", "read failed: gzip data is truncated"},
        {"bzip2 signature only", "BZh9", "read failed: bzip2 data is truncated"},
        {"xz signature only",
         std::string("\xfd"
                     "7zXZ\0",
                     6),
         "read failed: xz data is truncated"},
    };
    for (const tiny& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(malformed_message(c.data, "f"), "error: f: " + c.reason);
    }
}

// A whole run on a compressed benchmark: the model is checked by the
// independent checker against the decompressed text.
TEST_F(Compressed, CompressedBenchmarkSolvesAndItsModelChecks) {
    SKIP_WITHOUT_BENCH();
    const std::string path = test_support::bench_dir() + "/satlib-qg/qg3-08.cnf.xz";
    test_support::run_result r = test_support::run_brennik({path, "1"});
    EXPECT_EQ(r.status, 0);
    ASSERT_GE(r.lines.size(), 2u);
    ASSERT_EQ(r.lines[1], "s SATISFIABLE");
    std::string text, error;
    {
        std::ifstream in(path, std::ios::binary);
        const bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(drain(data, 1 << 20, text, error)) << error;
    }
    scratch_file plain(text, ".cnf"), report(r.out, ".out");
    std::string command = std::string(BRENNIK_CNFCHECK) + " '" + plain.path + "' '" + report.path + "' >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// The clauses of a formula text, parsed here without the reader: lines
// before the p line skipped, then integers, 0 ending each clause.
std::vector<std::vector<int32_t>> clauses_of(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && text[i] != 'p') i = text.find('\n', i) + 1;
    i = text.find('\n', i);
    std::vector<std::vector<int32_t>> all(1);
    const char* p = text.data() + i;
    const char* end = text.data() + text.size();
    while (p < end) {
        if (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r') {
            ++p;
            continue;
        }
        int32_t lit = 0;
        auto [next, ec] = std::from_chars(p, end, lit);
        if (ec != std::errc()) break;
        p = next;
        if (lit == 0)
            all.emplace_back();
        else
            all.back().push_back(lit);
    }
    all.pop_back();
    return all;
}

// The shipped collections are xz files: each, read through the file source
// and the reader, holds the clauses that the library's one-call decoder and
// a separate parse find.
TEST_F(Compressed, BenchmarkCollectionsReadWhole) {
    SKIP_WITHOUT_BENCH();
    std::vector<std::string> files;
    for (const char* name :
         {"qg1-07", "qg1-08", "qg2-07", "qg2-08", "qg3-08", "qg4-09", "qg5-11", "qg6-09", "qg7-09", "qg7-13"})
        files.push_back(test_support::bench_dir() + "/satlib-qg/" + name + ".cnf.xz");
    files.push_back(test_support::bench_dir() + "/satlib-bmc/bmc-ibm-2.cnf.xz");
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << "missing benchmark file";
        const bytes packed_data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string text(packed_data.size() * 64, '\0');
        size_t in_pos = 0, out_pos = 0;
        uint64_t limit = UINT64_MAX;
        ASSERT_EQ(lzma_stream_buffer_decode(&limit, 0, nullptr, reinterpret_cast<const uint8_t*>(packed_data.data()),
                                            &in_pos, packed_data.size(), reinterpret_cast<uint8_t*>(text.data()),
                                            &out_pos, text.size()),
                  LZMA_OK);
        text.resize(out_pos);
        const auto expected = clauses_of(text);

        free_memory(f);
        input_source src;
        ASSERT_TRUE(open_source(src, path.c_str()));
        std::string message;
        ASSERT_EQ(read_formula(f, src, path.c_str(), message), read_status::ok) << message;
        close_source(src);
        EXPECT_GT(f.num_clauses, 0);
        EXPECT_EQ(static_cast<size_t>(f.num_clauses), expected.size());
        EXPECT_TRUE(clauses_in_formula(f) == expected);
        free_memory(f);
    }
}

} // namespace
