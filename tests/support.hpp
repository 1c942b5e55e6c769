// Shared helpers of the test suite: formulas from text, runs of the real
// binary, temporary files.
#pragma once

#include <string>
#include <vector>

#include "instance/reader.hpp"

namespace test_support {

// Reads text as a formula into the store (releasing the previous one).
// Returns the reader's status; message gets its error line.
read_status load(const std::string& text, std::string* message = nullptr);

// Writes text to a fresh temporary file and returns its path.
std::string temp_file(const std::string& text, const std::string& suffix = ".cnf");

struct run_result {
    int status = -1;             // exit status, or 128 + signal
    std::string out;             // everything written to standard output
    std::string err;             // everything written to standard error
    std::vector<std::string> lines; // out split at line breaks
};

// Runs the brennik binary with args and no standard input.
run_result run_brennik(const std::vector<std::string>& args);

// The shared benchmark folder beside the project.
std::string bench_dir();

} // namespace test_support
