#include "library/clause_store.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <stdexcept>
#include <string>

#include "brennik.h"

int clause_store::add(int32_t lit) {
    if (lit == INT32_MIN) {
        broken_ = BRENNIK_ERROR_USAGE;
        broken_message_ = "literal -2147483648 has no variable in the 32-bit range";
        return broken_;
    }
    ++version_;
    numbers_.push_back(lit);
    if (lit == 0) {
        ++clauses_;
        open_literals_ = 0;
    } else {
        ++open_literals_;
        vars_ = std::max(vars_, lit < 0 ? -lit : lit);
    }
    return BRENNIK_OK;
}

void clause_store::break_on_memory() {
    broken_ = BRENNIK_ERROR_MEMORY;
    broken_message_ = memory_message;
}

bool clause_store::append(const formula& f) {
    int64_t total = 0;
    for (int32_t c = 0; c < f.num_clauses; ++c) total += f.clause_lit_count[c] + 1;
    numbers_.reserve(numbers_.size() + static_cast<size_t>(total));
    for (int32_t c = 0; c < f.num_clauses; ++c) {
        for (int32_t k = 0; k < f.clause_lit_count[c]; ++k) {
            const lit_entry& l = f.clause_lit[c][k];
            numbers_.push_back(l.polarity != 0 ? l.var_index : -l.var_index);
        }
        numbers_.push_back(0);
    }
    const bool whole = clauses_ == 0 && vars_ <= f.num_vars;
    clauses_ += f.num_clauses;
    vars_ = std::max(vars_, f.num_vars);
    ++version_;
    return whole;
}

void clause_store::assume(int32_t lit) {
    try {
        assumptions_.push_back(lit);
    } catch (const std::bad_alloc&) {
        assumption_lost_ = true;
        throw;
    }
}

void clause_store::clear_assumptions() {
    assumptions_.clear();
    assumption_lost_ = false;
}

int32_t clause_store::vars_with_assumptions() const {
    int32_t vars = vars_;
    for (int32_t a : assumptions_) vars = std::max(vars, a < 0 ? -a : a);
    return vars;
}
