// Writes a formula file's text to standard output exactly as the reader
// receives it: decompressed when the file is compressed, "-" for standard
// input. With --read it reads the formula into the store instead and
// prints its size. Used to measure decoding and reading on their own.
//
//   cnfcat FILE
//   cnfcat --read FILE
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "instance/file_source.hpp"
#include "instance/formula.hpp"
#include "instance/reader.hpp"
#include "instance/source.hpp"

namespace {

bool write_all(const char* p, int64_t n) {
    while (n > 0) {
        ssize_t w = ::write(1, p, static_cast<size_t>(n));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= w;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bool parse = argc == 3 && std::strcmp(argv[1], "--read") == 0;
    if (argc != 2 && !parse) {
        std::fprintf(stderr, "usage: cnfcat [--read] FILE\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    input_source src;
    if (!open_source(src, path)) {
        std::fprintf(stderr, "cnfcat: cannot open %s\n", path);
        return 1;
    }
    int status = 0;
    if (parse) {
        std::string message;
        formula f;
        if (read_formula(f, src, path, message) != read_status::ok) {
            std::fprintf(stderr, "%s\n", message.c_str());
            status = 1;
        } else {
            std::printf("%d variables, %d clauses\n", f.num_vars, f.num_clauses);
        }
    } else {
        constexpr int64_t chunk = 1 << 20;
        char* buf = static_cast<char*>(std::aligned_alloc(4096, chunk)); // as a reader's buffer should be
        for (;;) {
            int64_t got = src.read(&src, buf, chunk);
            if (got < 0) {
                std::fprintf(stderr, "cnfcat: %s: %s\n", path, src.error.c_str());
                status = 1;
                break;
            }
            if (got == 0) break;
            if (!write_all(buf, got)) {
                status = 1;
                break;
            }
        }
        std::free(buf);
    }
    close_source(src);
    return status;
}
