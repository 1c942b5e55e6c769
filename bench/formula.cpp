/*
 * Supplies benchmarks with formula files and a clock. The first request creates a temporary
 * directory, held in temp_dir for the rest of the process, and each distinct set of parameters is
 * generated there once. load_formula then reads such a path, or another file's, into a formula.
 */
#include "bench/formula.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "instance/file_source.hpp"
#include "instance/formula.hpp"
#include "instance/reader.hpp"

namespace {

std::filesystem::path temp_dir;

// Registered with atexit after temp_dir is constructed, so it runs before that object is
// destroyed.
void remove_temp_dir() {
    if (!temp_dir.empty()) std::filesystem::remove_all(temp_dir);
}

} // namespace

std::string generated_formula(int k, int n, int m, uint64_t seed) {
    if (temp_dir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "brennik-bench-XXXXXX").string();
        // mkdtemp replaces the X characters in place and needs a writable, null-terminated buffer.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        temp_dir = buf.data();
        std::atexit(remove_temp_dir);
    }
    char name[96];
    std::snprintf(name, sizeof name, "u%d-%d-%d-%llu.cnf", k, n, m, static_cast<unsigned long long>(seed));
    std::filesystem::path path = temp_dir / name;
    // The name carries all four parameters, as in u3-250-1065-1.cnf, so an existing file can be
    // reused.
    if (!std::filesystem::exists(path)) {
        char args[96];
        std::snprintf(args, sizeof args, " uniform %d %d %d %llu > '", k, n, m, static_cast<unsigned long long>(seed));
        std::string cmd = BRENNIK_GEN;
        cmd.append(args).append(path.string()).append("'");
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "generator failed: %s\n", cmd.c_str());
            std::exit(1);
        }
    }
    return path.string();
}

bool load_formula(formula& f, const std::string& path) {
    free_memory(f);
    input_source src;
    if (!open_source(src, path.c_str())) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return false;
    }
    std::string message;
    read_status status = read_formula(f, src, path.c_str(), message);
    // Closed before the status is looked at, so both outcomes release the source.
    close_source(src);
    if (status != read_status::ok) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return false;
    }
    return true;
}

// Only differences between two calls mean anything.
double seconds_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
