// The command line's own texts: the usage line, help and version.
#pragma once

// The one line printed after the banner when the argument count is wrong.
inline constexpr const char* usage_line =
    "usage: brennik <formula.cnf | -> <seed>   (- reads the formula from standard input; see brennik --help)";

// Usage, arguments, output lines and exit statuses, on standard output.
void print_help();

// Version, git revision, compiler and build type, on standard output.
void print_version();
