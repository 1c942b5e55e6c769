/*
 * Serves a caller's byte range through the input_source callbacks, with a heap-allocated cursor in
 * state that close_source frees.
 */
#include "instance/source.hpp"

namespace {

struct memory_state {
    const char* data;
    int64_t size;
    int64_t pos;
};

int64_t read_memory(input_source* self, char* buf, int64_t n) {
    auto* m = static_cast<memory_state*>(self->state);
    int64_t left = m->size - m->pos;
    // When nothing is left, n becomes 0, which tells the caller the data has ended.
    if (n > left) n = left;
    for (int64_t i = 0; i < n; ++i) buf[i] = m->data[m->pos + i];
    m->pos += n;
    return n;
}

void close_memory(input_source* self) {
    delete static_cast<memory_state*>(self->state);
    self->state = nullptr;
}

} // namespace

void open_memory_source(input_source& src, const char* data, int64_t size) {
    src.state = new memory_state{data, size, 0};
    src.read = read_memory;
    src.close = close_memory;
}

void close_source(input_source& src) {
    if (src.close != nullptr) src.close(&src);
    // Makes a second close_source do nothing.
    src.close = nullptr;
}
