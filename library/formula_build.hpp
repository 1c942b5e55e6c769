// The formula a solve searches, built from a handle's numbers as the reader
// builds it from the same clauses in a file, and kept while the numbers stay
// as they are: a later solve builds nothing.
#pragma once

#include <cstdint>
#include <string>

#include "instance/formula.hpp"
#include "instance/reader.hpp"
#include "library/clause_store.hpp"

class kept_formula {
public:
    kept_formula() = default;
    kept_formula(const kept_formula&) = delete;
    kept_formula& operator=(const kept_formula&) = delete;

    formula& get() { return built_; }

    // The formula for the next solve: the kept one while the store is
    // unchanged and nothing is assumed, else built anew with one unit clause
    // per assumption after the clauses (and then kept only without them).
    // Not ok: message tells why (empty when the build was stopped).
    read_status prepare(const clause_store& store, std::string& message);

    // The formula in memory is the store's at version.
    void keep(uint64_t version) {
        valid_ = true;
        version_ = version;
    }
    void drop() {
        free_memory(built_);
        valid_ = false;
    }
    // After a solve: a formula built for its assumptions alone is freed.
    void end_solve() {
        if (!valid_) free_memory(built_);
    }

private:
    formula built_;
    uint64_t version_ = 0;
    bool valid_ = false; // built_ is the store's at version_, without assumptions
};

// The reader's status as a return code of the C interface.
int read_code(read_status status);
