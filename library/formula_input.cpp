// The handle's calls that add to its formula: literals, clauses, a file,
// assumptions (library/handle.hpp).
#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <stdexcept>
#include <string>

#include "instance/file_source.hpp"
#include "instance/reader.hpp"
#include "library/handle.hpp"

int brennik_solver::break_on_memory() {
    // The formula lacks a literal now.
    store_.break_on_memory();
    error_ = memory_message;
    return BRENNIK_ERROR_MEMORY;
}

int brennik_solver::add(int32_t literal) {
    if (solving_) return refuse_during_solve();
    try {
        if (const int code = store_.add(literal); code != BRENNIK_OK) return fail(code, store_.broken_message());
        return BRENNIK_OK;
    } catch (const std::bad_alloc&) {
        return break_on_memory();
    }
}

int brennik_solver::add_clauses(const int32_t* literals, size_t count) {
    if (solving_) return refuse_during_solve();
    if (literals == nullptr && count > 0) return fail(BRENNIK_ERROR_USAGE, "no literals (NULL) to add");
    // Wherever memory runs out, the clauses are not all there: the formula
    // is broken, as after a failed brennik_add.
    try {
        store_.reserve_more(count);
        for (size_t i = 0; i < count; ++i)
            if (const int code = store_.add(literals[i]); code != BRENNIK_OK)
                return fail(code, store_.broken_message());
        return BRENNIK_OK;
    } catch (const std::bad_alloc&) {
        return break_on_memory();
    } catch (const std::length_error&) {
        return break_on_memory();
    }
}

int brennik_solver::read_file(const char* path) {
    if (solving_) return refuse_during_solve();
    if (path == nullptr) return fail(BRENNIK_ERROR_USAGE, "no path (NULL) to read");
    if (store_.clause_open()) return fail(BRENNIK_ERROR_USAGE, "the last clause added is not closed by 0");
    warning_.clear();
    open_errno_ = 0;
    errno = 0;
    const size_t before = store_.size();
    try {
        return take_file(path);
    } catch (...) {
        built_.drop();
        store_.truncate(before);
        throw;
    }
}

// The file's clauses after the handle's, read into its formula. Read into a
// handle without clauses, that formula is the handle's and stays.
int brennik_solver::take_file(const char* path) {
    built_.drop();
    input_source src;
    if (!open_source(src, path)) {
        open_errno_ = errno != 0 ? errno : ENOENT;
        return fail(BRENNIK_ERROR_INPUT, std::string("Invalid filename: ") + path);
    }
    std::string message, warning;
    formula& f = built_.get();
    const read_status status = read_formula(f, src, path, message, read_options{}, &warning);
    close_source(src);
    if (status != read_status::ok) return fail(read_code(status), message);
    const bool whole = store_.append(f);
    warning_.swap(warning);
    if (whole)
        built_.keep(store_);
    else
        free_memory(f);
    return BRENNIK_OK;
}

int brennik_solver::assume(int32_t literal) {
    if (solving_) return refuse_during_solve();
    if (literal == 0 || literal == INT32_MIN)
        return fail(BRENNIK_ERROR_USAGE, "an assumption is a literal: not 0 nor -2147483648");
    store_.assume(literal);
    return BRENNIK_OK;
}
