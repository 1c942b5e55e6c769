#include "library/formula_build.hpp"

#include <new>
#include <vector>

#include "brennik.h"
#include "instance/builder.hpp"
#include "instance/read_poll.hpp"

namespace {

// Clause c on line c + 2, behind the problem line, as in a file.
read_status build_clauses(const clause_store& store, formula& built, std::string& message) {
    const int32_t vars = store.vars_with_assumptions();
    const std::vector<int32_t>& assumptions = store.assumptions();
    const int64_t clauses = store.clauses() + static_cast<int64_t>(assumptions.size());
    if (!within_capacity(vars, clauses)) {
        message = capacity_message;
        return read_status::over_capacity;
    }
    formula_builder builder;
    begin_formula(builder, built, vars, static_cast<int32_t>(clauses));
    const int32_t* at = store.numbers().data();
    for (int32_t c = 0; c < static_cast<int32_t>(store.clauses()); ++c) {
        poll_reading_at(built, c);
        const int32_t* end = at;
        while (*end != 0) ++end;
        if (end - at > MAX_VARS) {
            free_memory(built);
            message = "error: formula:" + std::to_string(int64_t{c} + 2) + ": clause " + std::to_string(c) +
                      " has more than " + std::to_string(MAX_VARS) + " literals";
            return read_status::malformed;
        }
        store_clause(builder, at, static_cast<int32_t>(end - at), int64_t{c} + 2);
        at = end + 1;
    }
    for (size_t i = 0; i < assumptions.size(); ++i)
        store_clause(builder, &assumptions[i], 1, store.clauses() + static_cast<int64_t>(i) + 2);
    finish_formula(builder);
    return read_status::ok;
}

} // namespace

bool kept_formula::append_added(const clause_store& store) {
    if (store.clauses() <= clauses_ || store.size() <= numbers_ || !grow_variables(built_, store.vars())) return false;
    const int32_t* at = store.numbers().data() + numbers_;
    for (int64_t c = clauses_; c < store.clauses(); ++c) {
        const int32_t* end = at;
        while (*end != 0) ++end;
        if (end - at > MAX_VARS || !append_clause(built_, at, static_cast<int32_t>(end - at))) return false;
        at = end + 1;
    }
    return true;
}

bool kept_formula::assume_in_place(const clause_store& store) {
    if (store.vars_with_assumptions() != built_.num_vars) return false;
    const formula_end end = end_of(built_);
    try {
        for (const int32_t& lit : store.assumptions()) {
            if (!append_clause(built_, &lit, 1)) {
                remove_appended(built_, end);
                return false;
            }
        }
    } catch (const std::bad_alloc&) {
        remove_appended(built_, end);
        throw;
    }
    assumed_ = true;
    assumed_end_ = end;
    return true;
}

void kept_formula::end_solve() {
    if (assumed_) {
        remove_appended(built_, assumed_end_);
        assumed_ = false;
    } else if (!valid_) {
        free_memory(built_);
    }
}

read_status kept_formula::prepare(const clause_store& store, std::string& message) {
    if (valid_ && version_ == store.version() && store.assumptions().empty()) return read_status::ok;
    if (valid_) {
        try {
            if (version_ == store.version() || append_added(store)) {
                keep(store);
                if (store.assumptions().empty() || assume_in_place(store)) return read_status::ok;
            }
        } catch (const std::bad_alloc&) {
            // built anew below, or reported there
        }
    }
    drop();
    read_status status;
    try {
        status = build_clauses(store, built_, message);
    } catch (const std::bad_alloc&) {
        free_memory(built_);
        message = "error: formula: out of memory";
        status = read_status::out_of_memory;
    } catch (const read_stopped&) {
        free_memory(built_);
        message.clear();
        status = read_status::stopped;
    }
    if (status == read_status::ok && store.assumptions().empty()) keep(store);
    return status;
}

int read_code(read_status status) {
    switch (status) {
    case read_status::ok: return BRENNIK_OK;
    case read_status::over_capacity: return BRENNIK_ERROR_CAPACITY;
    case read_status::malformed: return BRENNIK_ERROR_INPUT;
    case read_status::out_of_memory: return BRENNIK_ERROR_MEMORY;
    case read_status::stopped: return BRENNIK_UNKNOWN;
    }
    return BRENNIK_ERROR_INTERNAL;
}
