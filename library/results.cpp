// What a handle's last solve found, as the C interface hands it out.
#include <algorithm>

#include "library/handle.hpp"

namespace {

template <typename Values>
int32_t signed_value(const Values& values, int32_t var) {
    if (var <= 0 || static_cast<size_t>(var) >= values.size()) return 0;
    return values[var] != 0 ? var : -var;
}

template <typename Values>
int32_t copy_values(const Values& values, int32_t* literals, int32_t capacity) {
    if (literals == nullptr && capacity > 0) return BRENNIK_ERROR_USAGE;
    if (values.empty()) return 0;
    const int32_t n = static_cast<int32_t>(values.size() - 1);
    if (literals != nullptr)
        for (int32_t v = 1; v <= std::min(n, capacity); ++v) literals[v - 1] = signed_value(values, v);
    return n;
}

} // namespace

int32_t brennik_solver::value(int32_t var) const { return signed_value(model_, var); }

int32_t brennik_solver::model(int32_t* literals, int32_t capacity) const {
    return copy_values(model_, literals, capacity);
}

int32_t brennik_solver::best_value(int32_t var) const { return signed_value(best_, var); }

int32_t brennik_solver::best(int32_t* literals, int32_t capacity) const {
    return copy_values(best_, literals, capacity);
}
