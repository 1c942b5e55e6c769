#include "driver/options.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Accepts digits alone, so a sign, a space or an empty string is refused. out is written only on
// success, which keeps the caller's default after a bad value.
bool parse_count(const char* text, int64_t low, int64_t& out) {
    if (*text < '0' || *text > '9') return false;
    int64_t value = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        // Checked after each digit, so the next multiplication by ten starts from at most
        // 2147483647 and cannot overflow 64 bits.
        if (value > 2147483647) return false;
    }
    if (value < low) return false;
    out = value;
    return true;
}

// A positive decimal number of seconds: digits with an optional fraction,
// no sign, no exponent, below a million years.
bool parse_seconds(const char* text, double& out) {
    const char* p = text;
    // Set by a digit on either side of the point: "5." and ".5" pass, "." alone does not.
    bool digits = false;
    while (*p >= '0' && *p <= '9') ++p, digits = true;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') ++p, digits = true;
    }
    if (!digits || *p != '\0') return false;
    // strtod reports a range error through errno but never clears it. The test below also refuses
    // zero, as in "0.0".
    errno = 0;
    const double value = std::strtod(text, nullptr);
    if (errno != 0 || !(value > 0) || value > 3.0e13) return false;
    out = value;
    return true;
}

struct option_info {
    const char* long_name; // without the dashes
    char short_name;       // 0 when none
    bool takes_value;
};

// A new entry needs its own branch in parse_command_line, where the last else takes whatever
// remains as version.
constexpr option_info known_options[] = {
    {"time", 't', true},   {"tries", 0, true},      {"steps", 0, true},       {"no-witness", 'n', false},
    {"quiet", 'q', false}, {"verbose", 'v', false}, {"exit-codes", 0, false}, {"strict", 0, false},
    {"help", 'h', false},  {"version", 0, false},   {"threads", 'j', true},
};

// The option that arg names, and its value where the argument carries one
// (--name=value, -Xvalue); name is what messages call it. nullptr, error
// set, for an unknown option or a flag given a value.
const option_info* find_option(const char* arg, const char*& value, std::string& name, std::string& error) {
    const option_info* found = nullptr;
    if (arg[1] == '-') {
        std::string_view body(arg + 2);
        const size_t eq = body.find('=');
        const std::string_view key = body.substr(0, eq);
        for (const option_info& s : known_options)
            if (key == s.long_name) found = &s;
        name = "--" + std::string(key);
        if (found != nullptr && eq != std::string_view::npos) {
            if (!found->takes_value) {
                error = "brennik: option " + name + " takes no value";
                return nullptr;
            }
            value = arg + 2 + eq + 1;
        }
    } else {
        for (const option_info& s : known_options)
            if (s.short_name == arg[1]) found = &s;
        name = std::string("-") + arg[1];
        if (found != nullptr && arg[2] != '\0') {
            if (!found->takes_value)
                found = nullptr; // no bundling of flags
            else
                value = arg + 2;
        }
        if (found == nullptr) name = arg;
    }
    if (found == nullptr) error = "brennik: unknown option " + name + " (see brennik --help)";
    return found;
}

// What the option sets, in options or as a question (help, version); false,
// error set, for a value out of its range.
bool apply_option(std::string_view key, const std::string& name, const char* value, run_options& options, bool& help,
                  bool& version, std::string& error) {
    if (key == "time") {
        if (!parse_seconds(value, options.time_limit)) {
            error = "brennik: option " + name + ": '" + value + "' is not a positive number of seconds";
            return false;
        }
    } else if (key == "tries" || key == "steps") {
        int64_t& target = key == "tries" ? options.tries : options.steps;
        if (!parse_count(value, key == "tries" ? 1 : 0, target)) {
            error = "brennik: option " + name + ": '" + value + "' is not a whole number from " +
                    (key == "tries" ? "1" : "0") + " to 2147483647";
            return false;
        }
        if (key == "steps") options.steps_given = true;
        if (key == "tries") options.tries_given = true;
    } else if (key == "threads") {
        int64_t threads = 0;
        if (!parse_count(value, 1, threads) || threads > max_threads) {
            error = "brennik: option " + name + ": '" + value + "' is not a whole number from 1 to " +
                    std::to_string(max_threads);
            return false;
        }
        options.threads = static_cast<int32_t>(threads);
    } else if (key == "no-witness") {
        options.witness = false;
    } else if (key == "quiet") {
        options.quiet = true;
    } else if (key == "verbose") {
        options.verbose = true;
    } else if (key == "exit-codes") {
        options.exit_codes = true;
    } else if (key == "strict") {
        options.strict = true;
    } else if (key == "help") {
        help = true;
    } else {
        version = true;
    }
    return true;
}

} // namespace

command_line parse_command_line(int argc, char** argv, run_options& options, std::string& error) {
    if (argc == 2) {
        if (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) return command_line::help;
        if (std::strcmp(argv[1], "--version") == 0) return command_line::version;
    }
    int i = 1;
    bool help = false, version = false;
    // Two arguments or fewer hold no options.
    while (argc > 3 && i < argc) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) {
            ++i;
            break;
        }
        if (arg[0] != '-' || arg[1] == '\0') break; // FILE, or - for standard input
        const char* value = nullptr;
        std::string name;
        const option_info* found = find_option(arg, value, name, error);
        if (found == nullptr) return command_line::error;
        ++i;
        if (found->takes_value && value == nullptr) {
            if (i >= argc) {
                error = "brennik: option " + name + " needs a value";
                return command_line::error;
            }
            value = argv[i++];
        }
        if (!apply_option(found->long_name, name, value, options, help, version, error)) return command_line::error;
    }
    if (help) return command_line::help;
    if (version) return command_line::version;
    if (argc - i != 2) return command_line::usage;
    options.file = argv[i];
    options.seed = argv[i + 1];
    return command_line::run;
}
