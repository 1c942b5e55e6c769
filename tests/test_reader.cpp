// The CNF reader: what it accepts and how it reads it (in process, whole and
// byte by byte), and every error as the real binary reports it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "instance/file_source.hpp"
#include "instance/formula.hpp"
#include "instance/reader.hpp"
#include "instance/source.hpp"
#include "tests/support.hpp"

namespace {

using clause_list = std::vector<std::vector<int>>;

// The clauses as the formula holds them, rebuilt as signed literals; also
// checks that every clause list ends with its closing entry.
clause_list stored_clauses(const formula& f) {
    clause_list out;
    for (int32_t c = 0; c < f.num_clauses; ++c) {
        std::vector<int> lits;
        for (int32_t k = 0; k < f.clause_lit_count[c]; ++k) {
            const lit_entry& e = f.clause_lit[c][k];
            lits.push_back(e.polarity == 1 ? e.var_index : -e.var_index);
        }
        EXPECT_EQ(f.clause_lit[c][f.clause_lit_count[c]].var_index, 0);
        out.push_back(lits);
    }
    return out;
}

// Reads text handed out at most `chunk` bytes per read, so that every byte
// boundary of the text can fall between two reads; the source fails with
// "device gone" once `fail_at` bytes have been handed out.
read_status load_trickled(formula& f, const std::string& text, size_t chunk, std::string& message,
                          size_t fail_at = std::string::npos, const read_options& options = {},
                          std::string* warning = nullptr) {
    free_memory(f);
    test_support::trickle t{text, chunk, fail_at};
    input_source src;
    test_support::open_trickle(src, t);
    return read_formula(f, src, "test.cnf", message, options, warning);
}

using test_support::scratch_file;

using Reader = test_support::search_test;
using ReaderErrors = test_support::search_test;

// Replaces each occurrence from left to right. The search goes on behind the inserted text, so a
// replacement that itself contains the pattern is not expanded again. The pattern must not be
// empty: it would match at every position and the loop would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// ---------------------------------------------------------------------------
// What the reader accepts.

struct accepted_case {
    // The table rows fill these fields by position, so a field added or moved here has to be moved
    // in every row as well.
    std::string name;
    std::string text;
    int vars;
    clause_list clauses;
    // The lengths and the class expected in the formula. In the rows below, equal lengths up to 3
    // give class 0, lengths 4 and 5 class 1, 6 and above class 2, and mixed lengths class 3.
    // Without clauses the shortest length stays at the variable count and the longest at 0, so "p
    // cnf 5" gives 5, 0 and class 3, while "p cnf" gives 0, 0 and class 0.
    int min_len, max_len, type;
};

// Each row pins one rule of the format. The problem line is the first line whose very first byte
// is p, so " p cnf 9 9" with a leading blank is passed over. The two words after that are skipped
// whatever they say, and the counts follow: in "p 3 1" the 3 is taken as the second word, which
// leaves 1 variable and no clause count, read as 0.
std::vector<accepted_case> accepted_cases() {
    // A line longer than any fixed line buffer: if the reader split it, the
    // piece after the split would begin with p and pass for the problem line.
    std::string line_1023 = std::string("c").append(1022, 'p');
    // The line begins with x, so it is no problem line, but every later byte is p: a split at any
    // point would produce a false one.
    std::string line_5000 = std::string("x").append(4999, 'p');
    std::string long_word = "p " + std::string(3000, 'w') + " 3 1";
    return {
        {"junk_before_problem_line",
         "c comment\n\nno p here 1 2 0\n p cnf 9 9 (blank before p)\n%\n0\n\t\np cnf 3 1\n1 -2 3 0\n",
         3,
         {{1, -2, 3}},
         3,
         3,
         0},
        {"line_of_1023_characters", line_1023 + "\n" + line_1023 + "\np cnf 3 1\n1 -2 3 0\n", 3, {{1, -2, 3}}, 3, 3, 0},
        {"line_of_5000_characters", line_5000 + "\np cnf 3 1\n1 -2 3 0\n", 3, {{1, -2, 3}}, 3, 3, 0},
        {"second_word_not_cnf", "p knf 3 1\n1 2 3 0\n", 3, {{1, 2, 3}}, 3, 3, 0},
        {"first_word_only_begins_with_p", "problem cnf 3 1\n1 2 3 0\n", 3, {{1, 2, 3}}, 3, 3, 0},
        {"words_longer_than_9_characters", "p cnfcnfcnfcnfcnf 3 1\n1 2 3 0\n", 3, {{1, 2, 3}}, 3, 3, 0},
        {"problem_line_of_3000_characters", long_word + "\n1 2 3 0\n", 3, {{1, 2, 3}}, 3, 3, 0},
        {"counts_taken_after_two_words", "p 3 1\n", 1, {}, 1, 0, 3},
        {"problem_line_tail_ignored", "p cnf 3 1 7 extra\n1 2 3 0\n", 3, {{1, 2, 3}}, 3, 3, 0},
        {"missing_clause_count_is_0", "p cnf 5\n", 5, {}, 5, 0, 3},
        {"missing_counts_are_0", "p cnf\n", 0, {}, 0, 0, 0},
        {"bare_p_line", "p\n", 0, {}, 0, 0, 0},
        {"no_variables_no_clauses", "p cnf 0 0\n", 0, {}, 0, 0, 0},
        {"problem_line_without_line_break", "p cnf 0 0", 0, {}, 0, 0, 0},
        {"variables_without_clauses", "p cnf 4 0\n", 4, {}, 4, 0, 3},
        {"clause_across_lines", "p cnf 3 2\n1\n-2\n\n3 0 -1\n 0\n", 3, {{1, -2, 3}, {-1}}, 1, 3, 3},
        {"several_clauses_on_one_line", "p cnf 3 3\n1 2 0 -2 3 0 3 -1 0\n", 3, {{1, 2}, {-2, 3}, {3, -1}}, 2, 2, 0},
        {"tabs_and_blanks", "p\tcnf\t3\t2\n\t1\t-3  0\v2\f0\n", 3, {{1, -3}, {2}}, 1, 2, 3},
        {"crlf_line_endings", "c crlf\r\np cnf 3 2\r\n1 -2 0\r\n2 3 0\r\n", 3, {{1, -2}, {2, 3}}, 2, 2, 0},
        {"plus_signs_and_leading_zeros", "p cnf 3 2\n+1 -002 0003 0 +03 -0\n", 3, {{1, -2, 3}, {3}}, 1, 3, 3},
        // Literals of one to eleven digits, leading zeros counted.
        {"literals_of_every_length",
         "p cnf 2000009 1\n1 -02 003 -0004 00005 -000006 0000007 -00000008 000000009 -0000000010 00000000011 12 "
         "-123 1234 -12345 123456 -1234567 2000009 -1999999 0\n",
         2000009,
         {{1, -2, 3, -4, 5, -6, 7, -8, 9, -10, 11, 12, -123, 1234, -12345, 123456, -1234567, 2000009, -1999999}},
         19,
         19,
         2},
        {"comment_lines_between_clauses",
         "p cnf 3 3\nc after the problem line\n1 2 0\nc between\n   c indented\n-1\nc inside a clause\n3 0\n2 0\n",
         3,
         {{1, 2}, {-1, 3}, {2}},
         1,
         2,
         3},
        {"satlib_trailer_not_read", "p cnf 3 2\n1 -2 3 0\n-1 2 -3 0\n%\n0\n\n", 3, {{1, -2, 3}, {-1, 2, -3}}, 3, 3, 0},
        {"later_clauses_not_read", "p cnf 3 1\n1 2 3 0\n4 5 0 x y z\n", 3, {{1, 2, 3}}, 3, 3, 0},
        {"text_right_behind_last_0_not_read", "p cnf 3 1\n1 2 3 0%junk", 3, {{1, 2, 3}}, 3, 3, 0},
        {"empty_clause", "p cnf 2 3\n1 2 0\n0\n-1 0\n", 2, {{1, 2}, {}, {-1}}, 0, 2, 3},
        {"repeated_and_complementary_literals_kept", "p cnf 2 1\n1 -1 1 2 0\n", 2, {{1, -1, 1, 2}}, 2, 4, 3},
        // Clause lengths and the class.
        {"all_units", "p cnf 3 3\n1 0\n-2 0\n3 0\n", 3, {{1}, {-2}, {3}}, 1, 1, 0},
        {"all_length_2", "p cnf 3 2\n1 2 0\n-2 3 0\n", 3, {{1, 2}, {-2, 3}}, 2, 2, 0},
        {"all_length_3", "p cnf 4 2\n1 2 3 0\n-2 3 4 0\n", 4, {{1, 2, 3}, {-2, 3, 4}}, 3, 3, 0},
        {"all_length_4", "p cnf 5 2\n1 2 3 4 0\n-2 3 4 5 0\n", 5, {{1, 2, 3, 4}, {-2, 3, 4, 5}}, 4, 4, 1},
        {"all_length_5",
         "p cnf 5 2\n1 2 3 4 5 0\n-1 -2 -3 -4 -5 0\n",
         5,
         {{1, 2, 3, 4, 5}, {-1, -2, -3, -4, -5}},
         5,
         5,
         1},
        {"all_length_6", "p cnf 6 1\n1 2 3 4 5 6 0\n", 6, {{1, 2, 3, 4, 5, 6}}, 6, 6, 2},
        {"all_length_7",
         "p cnf 7 2\n1 2 3 4 5 6 7 0\n-7 -6 -5 -4 -3 -2 -1 0\n",
         7,
         {{1, 2, 3, 4, 5, 6, 7}, {-7, -6, -5, -4, -3, -2, -1}},
         7,
         7,
         2},
        {"lengths_3_and_4", "p cnf 4 2\n1 2 3 0\n1 2 3 4 0\n", 4, {{1, 2, 3}, {1, 2, 3, 4}}, 3, 4, 3},
        {"first_clause_2_then_3", "p cnf 4 3\n1 2 0\n1 2 3 0\n2 3 4 0\n", 4, {{1, 2}, {1, 2, 3}, {2, 3, 4}}, 2, 3, 3},
        // The shortest length starts at num_vars, so clauses longer than
        // num_vars (possible only with repeats) never lower it.
        {"clauses_longer_than_num_vars_3", "p cnf 2 2\n1 2 1 0\n-2 -1 2 0\n", 2, {{1, 2, 1}, {-2, -1, 2}}, 2, 3, 3},
        {"clauses_longer_than_num_vars_4", "p cnf 3 1\n1 2 3 1 0\n", 3, {{1, 2, 3, 1}}, 3, 4, 3},
        {"clauses_as_long_as_num_vars", "p cnf 3 2\n1 2 3 0\n-1 -2 -3 0\n", 3, {{1, 2, 3}, {-1, -2, -3}}, 3, 3, 0},
    };
}

TEST_F(Reader, AcceptsEveryRuleWholeAndByteByByte) {
    for (const accepted_case& t : accepted_cases()) {
        for (size_t chunk : {size_t{0}, size_t{1}, size_t{3}}) {
            SCOPED_TRACE(t.name + (chunk == 0 ? " (whole)" : " (chunks of " + std::to_string(chunk) + ")"));
            std::string message;
            read_status status = chunk == 0 ? test_support::load(s, t.text, &message)
                                            : load_trickled(f, t.text, chunk, message);
            ASSERT_EQ(status, read_status::ok) << message;
            EXPECT_EQ(f.num_vars, t.vars);
            EXPECT_EQ(f.num_clauses, static_cast<int32_t>(t.clauses.size()));
            EXPECT_EQ(stored_clauses(f), t.clauses);
            EXPECT_EQ(f.min_clause_len, t.min_len);
            EXPECT_EQ(f.max_clause_len, t.max_len);
            EXPECT_EQ(f.probtype, t.type);
        }
    }
}

TEST_F(Reader, SatlibFileWithTrailerGivesExactlyTheAnnouncedClauses) {
    SKIP_WITHOUT_BENCH();
    const std::string path = test_support::bench_dir() + "/satlib-uf-raw/uf250-1065/uf250-01.cnf";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    auto percent = std::find(lines.begin(), lines.end(), "%");
    ASSERT_NE(percent, lines.end()) << "the file no longer ends with the % trailer";
    ASSERT_NE(percent, lines.begin());
    std::vector<int> last;
    std::istringstream last_line(*(percent - 1));
    for (int lit; last_line >> lit && lit != 0;) last.push_back(lit);

    free_memory(f); // read_formula expects a fresh formula, as at program start
    input_source src;
    ASSERT_TRUE(open_source(src, path.c_str())) << path;
    std::string message;
    const read_status status = read_formula(f, src, path.c_str(), message);
    close_source(src);
    ASSERT_EQ(status, read_status::ok) << message;
    EXPECT_EQ(f.num_vars, 250);
    EXPECT_EQ(f.num_clauses, 1065);
    EXPECT_EQ(f.min_clause_len, 3);
    EXPECT_EQ(f.max_clause_len, 3);
    EXPECT_EQ(f.probtype, 0);
    EXPECT_EQ(stored_clauses(f).back(), last);
}

TEST_F(Reader, ClauseLongerThanScratchArrayIsRefused) {
    // One variable repeated: the scratch array holds MAX_VARS literals.
    std::string text = "p cnf 1 1\n";
    text.reserve(text.size() + 2 * (MAX_VARS + 2));
    for (int i = 0; i < MAX_VARS + 1; ++i) text += "1 ";
    text += "0\n";
    std::string message;
    EXPECT_EQ(test_support::load(s, text, &message), read_status::malformed);
    EXPECT_EQ(message, "error: test.cnf:2: clause 0 has more than 2000010 literals");
}

// A failing read anywhere, the problem line included, must not pass for the
// end of a shorter file; nor behind the last announced clause, where
// compressed data still has its check to pass.
TEST_F(Reader, ReadFailureIsReportedWherever) {
    const std::string text = "c x\np cnf 3 2\n1 2 0\n3 0\nc end\n";
    for (size_t fail_at = 0; fail_at < text.size(); ++fail_at) {
        SCOPED_TRACE("read fails after " + std::to_string(fail_at) +
                     " bytes: " + replace_all(std::string(text, 0, fail_at), "\n", "\\n"));
        std::string message;
        EXPECT_EQ(load_trickled(f, text, 1, message, fail_at), read_status::malformed);
        EXPECT_EQ(message, "error: test.cnf: read failed: device gone");
    }
    std::string message;
    EXPECT_EQ(load_trickled(f, text, 1, message), read_status::ok) << message;
}

// What follows the announced clauses is looked at to the end of the file,
// across every boundary between reads; strict reading refuses it, and
// otherwise it is only a warning.
TEST_F(Reader, WhatFollowsTheClausesIsWarnedOfOrRefused) {
    const std::string past =
        "test.cnf:6: the file goes on after the 2 announced clauses; the rest is not part of the formula";
    struct tail_case {
        std::string tail;
        std::string warning; // "" for none
    };
    const tail_case cases[] = {
        {"", ""},
        {"%\n0\n\n", ""},
        {"c end\n  \t\nc more\n", ""},
        {"\n\n3 0\n", past},
        {"c x\n%\n0\n1 0\n",
         "test.cnf:7: the file goes on after the 2 announced clauses; the rest is not part of the formula"},
        {"%\n%\n0 0\n",
         "test.cnf:6: the file goes on after the 2 announced clauses; the rest is not part of the formula"},
        {"\n\nx\n", past},
    };
    for (const tail_case& c : cases) {
        const std::string text = "p cnf 3 2\n1 2 0\n3 0\n" + c.tail;
        SCOPED_TRACE(replace_all(text, "\n", "\\n"));
        for (size_t chunk : {size_t{1}, size_t{1} << 20}) {
            std::string message, warning = "stale";
            ASSERT_EQ(load_trickled(f, text, chunk, message, std::string::npos, {}, &warning), read_status::ok);
            EXPECT_EQ(warning, c.warning.empty() ? "" : "brennik: warning: " + c.warning);
            const read_status strict = load_trickled(f, text, chunk, message, std::string::npos, {true});
            if (c.warning.empty()) {
                EXPECT_EQ(strict, read_status::ok) << message;
            } else {
                EXPECT_EQ(strict, read_status::malformed);
                EXPECT_EQ(message, "error: " + c.warning.substr(0, c.warning.find(": the file")) +
                                       ": clause past the 2 announced clauses");
            }
        }
    }
}

// The problem line is the C string it is: a NUL byte ends it.
TEST_F(Reader, ProblemLineEndsAtANulByte) {
    std::string message, warning;
    ASSERT_EQ(load_trickled(f, std::string("p cnf 2 1\0 9 9\n1 2 0\n", 21), 1, message, std::string::npos, {},
                            &warning),
              read_status::ok)
        << message;
    EXPECT_EQ(f.num_vars, 2);
    EXPECT_EQ(f.num_clauses, 1);
    EXPECT_EQ(warning, "");
    ASSERT_EQ(load_trickled(f, std::string("p cnf 2\0 1\n", 11), 1, message, std::string::npos, {}, &warning),
              read_status::ok);
    EXPECT_EQ(f.num_vars, 2);
    EXPECT_EQ(f.num_clauses, 0);
    EXPECT_EQ(warning, "brennik: warning: test.cnf:1: problem line is not 'p cnf VARIABLES CLAUSES'; read as 2 "
                       "variables and 0 clauses");
}

// The problem line is read a byte at a time, in constant memory, exactly as
// sscanf("%s %s %d %d") takes it, and checked as strict reading wants it;
// both against the library's sscanf and a plain split, on random lines.
TEST_F(Reader, ProblemLineIsReadAsTheScanfFormatWould) {
    std::mt19937 rng(7);
    const std::vector<std::string> pieces = {"p", "cnf", " ", "  ", "\t", "-", "+", "0", "1", "7", "42", "x", "p cnf"};
    for (int trial = 0; trial < 3000; ++trial) {
        std::string line = "p";
        for (int k = 0, n = static_cast<int>(rng() % 8); k < n; ++k) line += pieces[rng() % pieces.size()];
        SCOPED_TRACE("'" + line + "'");
        // sscanf's "%d" has no defined value beyond 32 bits; those lines say nothing.
        if (std::regex_search(line, std::regex("[0-9]{10}"))) continue;
        char w1[64], w2[64];
        int vars = 0, clauses = 0;
        std::sscanf(line.c_str(), "%63s %63s %d %d", w1, w2, &vars, &clauses);
        std::istringstream split(line);
        std::vector<std::string> tokens;
        for (std::string t; split >> t;) tokens.push_back(t);
        auto count = [](const std::string& t) { return t.find_first_not_of("0123456789") == std::string::npos; };
        const bool well_formed = tokens.size() == 4 && tokens[0] == "p" && tokens[1] == "cnf" && count(tokens[2]) &&
                                 count(tokens[3]);

        std::string message, warning;
        const read_status status = load_trickled(f, line + "\n", 1 + rng() % 3, message, std::string::npos, {},
                                                 &warning);
        if (vars < 0 || clauses < 0) {
            EXPECT_EQ(status, read_status::malformed);
            EXPECT_NE(message.find("negative count in the problem line"), std::string::npos) << message;
            continue;
        }
        EXPECT_EQ(f.num_vars, vars);
        EXPECT_EQ(f.num_clauses, clauses);
        if (status == read_status::ok) {
            EXPECT_EQ(warning.empty(), well_formed) << warning;
        }
    }
}

TEST_F(Reader, CapacityBoundsInProcess) {
    std::string message;
    EXPECT_EQ(test_support::load(s, "p cnf 2000009 0\n", &message), read_status::ok) << message;
    EXPECT_EQ(f.num_vars, 2000009);
    EXPECT_EQ(test_support::load(s, "p cnf 2000010 0\n", &message), read_status::over_capacity);
    EXPECT_EQ(message, capacity_message);
    EXPECT_EQ(test_support::load(s, "p cnf 1 10000000\n", &message), read_status::over_capacity);
    EXPECT_EQ(message, capacity_message);
}

// ---------------------------------------------------------------------------
// Errors, through the real binary. FILE stands for the path given.

struct error_case {
    std::string name;
    // The whole content of the input, from which the line numbers in the expected message can be
    // counted.
    std::string text;
    std::string line; // the one line after the banner
};

// Also serves as a mark: a row whose expected line equals this one is expected to end as over
// capacity, every other row as malformed.
const std::string capacity_line = capacity_message;

// Limits are shown from both sides. To prove that 2000009 variables pass, the row goes on to a
// clause with variable 2000010 and expects the complaint about that one. Likewise 2147483648 is
// outside the 32-bit range, while -2147483648 is inside it and is refused only as variable
// 2147483648, a magnitude that a signed 32-bit integer cannot hold.
std::vector<error_case> error_cases() {
    const std::string no_problem = "error: FILE: no problem line (p cnf VARIABLES CLAUSES)";
    return {
        {"empty_file", "", no_problem},
        {"only_comments", "c one\nc two\n", no_problem},
        {"blank_before_the_only_p", " p cnf 1 1\n1 0\n", no_problem},
        {"too_many_variables", "p cnf 2000010 1\n1 0\n", capacity_line},
        {"too_many_clauses", "p cnf 1 10000000\n1 0\n", capacity_line},
        {"count_beyond_32_bits", "p cnf 99999999999 1\n", capacity_line},
        {"max_variables_accepted", "p cnf 2000009 1\n2000010 0\n",
         "error: FILE:2: variable 2000010 out of range 1 to 2000009"},
        {"max_clauses_accepted", "p cnf 1 9999999\n1 0\n",
         "error: FILE:2: file ends after 1 of 9999999 announced clauses"},
        {"negative_variable_count", "c x\nc y\np cnf -1 1\n", "error: FILE:3: negative count in the problem line"},
        {"negative_clause_count", "p cnf 3 -2\n", "error: FILE:1: negative count in the problem line"},
        {"letter_literal", "p cnf 3 1\n1 x 0\n", "error: FILE:2: expected a literal or 0, found 'x'"},
        {"decimal_literal", "p cnf 3 1\n1\n2.5 0\n", "error: FILE:3: expected a literal or 0, found '.'"},
        {"lone_sign", "p cnf 3 1\n1 - 2 0\n", "error: FILE:2: expected a literal or 0, found byte 0x20"},
        {"c_behind_a_literal", "p cnf 3 1\n1 2 c no\n0\n", "error: FILE:2: expected a literal or 0, found 'c'"},
        {"trailer_before_the_announced_clauses", "p cnf 3 3\n1 0\n2 0\n%\n0\n",
         "error: FILE:4: expected a literal or 0, found '%'"},
        {"literal_overflow", "p cnf 3 1\n2147483648 0\n", "error: FILE:2: literal outside the 32-bit range"},
        {"negative_literal_overflow", "p cnf 3 1\n1\n-2147483649 0\n",
         "error: FILE:3: literal outside the 32-bit range"},
        {"literal_of_30_digits", "p cnf 3 1\n999999999999999999999999999999 0\n",
         "error: FILE:2: literal outside the 32-bit range"},
        {"seven_digit_variable", "p cnf 3 1\n1\n-2000010 0\n", "error: FILE:3: variable 2000010 out of range 1 to 3"},
        {"eight_digit_variable", "p cnf 3 1\n12345678 0\n", "error: FILE:2: variable 12345678 out of range 1 to 3"},
        {"largest_int_literal", "p cnf 3 1\n2147483647 0\n", "error: FILE:2: variable 2147483647 out of range 1 to 3"},
        {"smallest_int_literal", "p cnf 3 1\n-2147483648 0\n",
         "error: FILE:2: variable 2147483648 out of range 1 to 3"},
        {"variable_above_count", "p cnf 3 2\n1 2 0\n-4 0\n", "error: FILE:3: variable 4 out of range 1 to 3"},
        {"variable_with_0_variables", "p cnf 0 1\n1 0\n", "error: FILE:2: variable 1 out of range 1 to 0"},
        {"eof_inside_clause", "p cnf 3 1\n1 2",
         "error: FILE:2: file ends inside a clause, after 0 of 1 announced clause"},
        {"eof_inside_clause_after_line_break", "p cnf 3 2\n1 0\n2 3\n",
         "error: FILE:3: file ends inside a clause, after 1 of 2 announced clauses"},
        {"eof_before_announced_clauses", "p cnf 3 3\n1 0\n2 0\n",
         "error: FILE:3: file ends after 2 of 3 announced clauses"},
        {"eof_right_after_problem_line", "p cnf 3 1", "error: FILE:1: file ends after 0 of 1 announced clause"},
        {"empty_clause_then_bad_variable", "p cnf 2 3\n0\n1 2 0\n3 0\n",
         "error: FILE:4: variable 3 out of range 1 to 2"},
        {"empty_clause_then_eof", "p cnf 2 3\n0\n1 2 0\n", "error: FILE:3: file ends after 2 of 3 announced clauses"},
        // The last line is named whether or not a line break ends it.
        {"eof_after_comment_without_line_break", "p cnf 2 2\n1 0\nc tail",
         "error: FILE:3: file ends after 1 of 2 announced clauses"},
        {"eof_after_blanks_without_line_break", "p cnf 2 2\n1 0\n   ",
         "error: FILE:3: file ends after 1 of 2 announced clauses"},
        {"eof_after_blank_line", "p cnf 2 2\n1 0\n   \n", "error: FILE:3: file ends after 1 of 2 announced clauses"},
    };
}

// One table, one process: each run of the sanitizer build costs a quarter
// of a second to start, so the cases do not get a test process each.
TEST_F(ReaderErrors, BinaryPrintsBannerAndOneLineThenExits255) {
    for (const error_case& t : error_cases()) {
        SCOPED_TRACE(t.name);
        scratch_file file(t.text);
        test_support::run_result r = test_support::run_brennik({file.path, "1"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.lines, (std::vector<std::string>{"c this is Brennik", replace_all(t.line, "FILE", file.path)}));
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(ReaderErrors, SameMessageWhenReadByteByByte) {
    for (const error_case& t : error_cases()) {
        SCOPED_TRACE(t.name);
        std::string message;
        read_status status = load_trickled(f, t.text, 1, message);
        EXPECT_EQ(status, t.line == capacity_line ? read_status::over_capacity : read_status::malformed);
        EXPECT_EQ(message, replace_all(t.line, "FILE", "test.cnf"));
    }
}

TEST_F(ReaderErrors, UnopenablePath) {
    const std::string dir = test_support::temp_dir();
    const std::pair<std::string, std::string> cases[] = {
        {dir + "/brennik-no-such-file.cnf", "No such file or directory"},
        {dir, "Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        test_support::run_result r = test_support::run_brennik({path, "1"});
        EXPECT_EQ(r.status, 255);
        EXPECT_EQ(r.lines, (std::vector<std::string>{"c this is Brennik", "Invalid filename: " + path}));
        EXPECT_EQ(r.err, "brennik: " + path + ": " + reason + "\n");
    }
}

TEST_F(ReaderErrors, EmptyClauseEndsTheRunUnsatisfiable) {
    struct {
        std::string text, line;
    } cases[] = {
        {"p cnf 2 3\n1 2 0\n0\n2 0\n", "c clause 1 (line 3) is empty"},
        {"p cnf 2 4\n1 2 0 0\n-1 0 0\n", "c clause 1 (line 2) is empty"},
        {"p cnf 0 1\n0\n", "c clause 0 (line 2) is empty"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.text);
        scratch_file file(t.text);
        test_support::run_result r = test_support::run_brennik({file.path, "1"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.lines, (std::vector<std::string>{"c this is Brennik", t.line, "s UNSATISFIABLE"}));
    }
}

TEST_F(ReaderErrors, LargestAcceptedVariableCountRuns) {
    scratch_file file("p cnf 2000009 1\n-2000009 0\n");
    test_support::run_result r = test_support::run_brennik({file.path, "7"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 2u + 200001u + 2u);
    EXPECT_EQ(r.lines[1], "s SATISFIABLE");
    EXPECT_EQ(r.lines[2].rfind("v ", 0), 0u);
    const std::string& last = r.lines[2 + 200000];
    EXPECT_EQ(last.rfind("v ", 0), 0u);
    EXPECT_TRUE(last.ends_with(" -2000009 0")) << last;
    EXPECT_EQ(r.lines[2 + 200001].rfind("c solveSteps = ", 0), 0u);
}

} // namespace
