// A handle's formula as numbers: the closed clauses, each ended by 0, then
// the literals of the open one; with the version that tells a formula built
// from them whether it is still theirs, the assumptions of the next solve
// and what broke the formula, if anything did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "instance/formula.hpp"

// What a failed allocation reports; it fits a string without an allocation.
inline constexpr const char* memory_message = "out of memory";

class clause_store {
public:
    // Adds a literal to the open clause, or closes it (0): BRENNIK_OK, or
    // BRENNIK_ERROR_USAGE for INT32_MIN, which breaks the formula (and the
    // message of broken_message tells why).
    int add(int32_t lit);
    // After memory ran out in an add: the formula lacks a literal.
    void break_on_memory();
    void reserve_more(size_t count) { numbers_.reserve(numbers_.size() + count); }

    // f's clauses after the store's (a file read into it); true when f is
    // then the store's formula whole. Memory that runs out leaves numbers
    // past size() before the call, which truncate() takes back.
    bool append(const formula& f);
    size_t size() const { return numbers_.size(); }
    void truncate(size_t size) { numbers_.resize(size); }

    const std::vector<int32_t>& numbers() const { return numbers_; }
    bool clause_open() const { return open_literals_ > 0; }
    int64_t clauses() const { return clauses_; }
    int32_t vars() const { return vars_; }
    uint64_t version() const { return version_; }
    int broken() const { return broken_; }
    const std::string& broken_message() const { return broken_message_; }

    // The next solve's unit clauses. An assumption that could not be kept
    // (memory ran out) fails that solve.
    void assume(int32_t lit);
    const std::vector<int32_t>& assumptions() const { return assumptions_; }
    bool assumption_lost() const { return assumption_lost_; }
    void clear_assumptions();
    // The formula's variables with the assumptions'.
    int32_t vars_with_assumptions() const;

private:
    std::vector<int32_t> numbers_;
    int64_t open_literals_ = 0;
    int64_t clauses_ = 0;
    int32_t vars_ = 0;     // largest variable, or a file's announced count if more
    uint64_t version_ = 0; // grows with every change of the formula
    std::vector<int32_t> assumptions_;
    bool assumption_lost_ = false;
    int broken_ = 0; // BRENNIK_OK, or the code of a literal that could not be kept
    std::string broken_message_;
};
