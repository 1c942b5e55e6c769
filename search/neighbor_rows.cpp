#include "search/neighbor_rows.hpp"

#include <cstdlib>

#include "instance/neighbors.hpp"

namespace {

// A row costs a fixed pass over all variables, a list a pass over its
// entries that costs several times more per entry; rows win once the lists
// hold about a sixth of all variables on average. Rows never take more
// than twice the memory of the lists they repeat, and not more than this.
constexpr int64_t density_divisor = 6;
constexpr int64_t max_row_bytes = int64_t{64} << 20;

int64_t row_stride(solver& s) { return (int64_t{s.f->num_vars} + 1 + 15) / 16 * 16; }

} // namespace

bool neighbor_rows_pay_off(solver& s) {
    if (s.f->var_neighbor_count == nullptr) return false; // no lists to repeat
    const int64_t entries = neighbor_list_entries(*s.f);
    const int64_t n = s.f->num_vars;
    return n > 0 && entries * density_divisor >= n * n && row_stride(s) * (n + 1) <= max_row_bytes;
}

bool build_neighbor_rows(solver& s) {
    free_neighbor_rows(s);
    const int64_t stride = row_stride(s);
    s.neighbor_rows = static_cast<bool*>(
        std::calloc(static_cast<size_t>(stride * (int64_t{s.f->num_vars} + 1)), sizeof(bool)));
    if (s.neighbor_rows == nullptr) return false;
    s.neighbor_row_stride = static_cast<size_t>(stride);
    for (int32_t v = 1; v <= s.f->num_vars; ++v) {
        bool* row = s.neighbor_rows + static_cast<size_t>(v) * s.neighbor_row_stride;
        for (const int32_t* x = s.f->var_neighbor[v]; *x != 0; ++x) row[*x] = true;
    }
    return true;
}

void free_neighbor_rows(solver& s) {
    std::free(s.neighbor_rows);
    s.neighbor_rows = nullptr;
    s.neighbor_row_stride = 0;
}
