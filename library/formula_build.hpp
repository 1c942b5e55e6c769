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
    // unchanged and nothing is assumed, with the clauses added since where
    // they can go in as they are (instance/append.hpp), else built anew
    // with one unit clause per assumption after the clauses (and then kept
    // only without them). Not ok: message tells why (empty when the build
    // was stopped).
    read_status prepare(const clause_store& store, std::string& message);

    // The formula in memory is the store's as it stands.
    void keep(const clause_store& store) {
        valid_ = true;
        version_ = store.version();
        clauses_ = store.clauses();
        numbers_ = store.size();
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
    // The clauses added since the formula was kept, in place; false where
    // one cannot go in so.
    bool append_added(const clause_store& store);

    formula built_;
    uint64_t version_ = 0;
    int64_t clauses_ = 0; // the store's clauses and numbers at version_
    size_t numbers_ = 0;
    bool valid_ = false; // built_ is the store's at version_, without assumptions
};

// The reader's status as a return code of the C interface.
int read_code(read_status status);
