// The formula a solve searches, built from a handle's numbers as the reader
// builds it from the same clauses in a file, and kept while the numbers stay
// as they are: a later solve builds nothing.
#pragma once

#include <cstdint>
#include <string>

#include "instance/append.hpp"
#include "instance/formula.hpp"
#include "instance/reader.hpp"
#include "library/clause_store.hpp"

class kept_formula {
public:
    kept_formula() = default;
    kept_formula(const kept_formula&) = delete;
    kept_formula& operator=(const kept_formula&) = delete;

    formula& get() { return built_; }

    // The formula for the next solve: the kept one, with the clauses added
    // since and one unit clause per assumption after them where they can go
    // in as they are (instance/append.hpp; the units come out again at
    // end_solve), else built anew so (and then kept only without
    // assumptions). Not ok: message tells why (empty when the build was
    // stopped).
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
        assumed_ = false;
    }
    // After a solve: the assumptions' units come out of the kept formula; a
    // formula built for its assumptions alone is freed.
    void end_solve();

private:
    // The clauses added since the formula was kept, in place; false where
    // one cannot go in so.
    bool append_added(const clause_store& store);
    // The assumptions' units after the clauses, in place; false, and the
    // formula as it was, where they cannot go in so.
    bool assume_in_place(const clause_store& store);

    formula built_;
    uint64_t version_ = 0;
    int64_t clauses_ = 0; // the store's clauses and numbers at version_
    size_t numbers_ = 0;
    bool valid_ = false; // built_ is the store's at version_, with assumed_end_'s units after it if assumed_
    bool assumed_ = false;
    formula_end assumed_end_{};
};

// The reader's status as a return code of the C interface.
int read_code(read_status status);
