// replay_reader DIR...
//
// Reads every file of the given folders the way the fuzz target does, so
// the seed corpus and every input that once found a fault run in each build
// of the suite (the sanitizer build included). Exit status 1 when the reader
// fails without a message; a crash or a sanitizer report ends it anyway.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "instance/formula.hpp"
#include "instance/reader.hpp"
#include "instance/source.hpp"

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i)
        for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
            if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    int failures = 0, read_ok = 0;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        input_source src;
        open_memory_source(src, data.data(), static_cast<int64_t>(data.size()));
        std::string message;
        formula f;
        read_status status = read_formula(f, src, path.filename().c_str(), message);
        close_source(src);
        if (status == read_status::ok) {
            ++read_ok;
        } else if (message.empty()) {
            std::printf("%s: reader failed without a message\n", path.c_str());
            ++failures;
        }
    }
    std::printf("%zu files, %d read, %zu refused with a message, %d faults\n", files.size(), read_ok,
                files.size() - static_cast<size_t>(read_ok) - static_cast<size_t>(failures), failures);
    return failures == 0 && !files.empty() ? 0 : 1;
}
