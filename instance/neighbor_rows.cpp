#include "instance/neighbor_rows.hpp"

#include <cstdlib>

size_t neighbor_row_stride = 0;
bool* neighbor_rows = nullptr;

namespace {

// A row costs a fixed pass over all variables, a list a pass over its
// entries that costs several times more per entry; rows win once the lists
// hold about a sixth of all variables on average. Rows never take more
// than twice the memory of the lists they repeat, and not more than this.
constexpr int64_t density_divisor = 6;
constexpr int64_t max_row_bytes = int64_t{64} << 20;

int64_t row_stride() { return (int64_t{num_vars} + 1 + 15) / 16 * 16; }

} // namespace

bool neighbor_rows_pay_off() {
    int64_t entries = 0;
    for (int32_t v = 1; v <= num_vars; ++v) entries += var_neighbor_count[v];
    const int64_t n = num_vars;
    return n > 0 && entries * density_divisor >= n * n && row_stride() * (n + 1) <= max_row_bytes;
}

bool build_neighbor_rows() {
    free_neighbor_rows();
    const int64_t stride = row_stride();
    neighbor_rows = static_cast<bool*>(
        std::calloc(static_cast<size_t>(stride * (int64_t{num_vars} + 1)), sizeof(bool)));
    if (neighbor_rows == nullptr) return false;
    neighbor_row_stride = static_cast<size_t>(stride);
    for (int32_t v = 1; v <= num_vars; ++v) {
        bool* row = neighbor_rows + static_cast<size_t>(v) * neighbor_row_stride;
        for (const int32_t* x = var_neighbor[v]; *x != 0; ++x) row[*x] = true;
    }
    return true;
}

void free_neighbor_rows() {
    std::free(neighbor_rows);
    neighbor_rows = nullptr;
    neighbor_row_stride = 0;
}
