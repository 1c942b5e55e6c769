#include "instance/source.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "instance/decompress.hpp"

namespace {

int64_t read_fd(input_source* self, char* buf, int64_t n) {
    for (;;) {
        ssize_t got = ::read(self->fd, buf, static_cast<size_t>(n));
        if (got >= 0) return got;
        if (errno == EINTR) continue;
        self->error = std::strerror(errno);
        return -1;
    }
}

void close_fd(input_source* self) {
    if (self->fd >= 0) ::close(self->fd);
    self->fd = -1;
}

struct memory_state {
    const char* data;
    int64_t size;
    int64_t pos;
};

int64_t read_memory(input_source* self, char* buf, int64_t n) {
    auto* m = static_cast<memory_state*>(self->state);
    int64_t left = m->size - m->pos;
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

bool open_source(input_source& src, const char* path) {
    // Standard input is read through a copy of its descriptor, so that
    // closing the source leaves the process's own one alone.
    int fd = std::strcmp(path, "-") == 0 ? ::fcntl(0, F_DUPFD_CLOEXEC, 0) : ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) { // opens, but holds no formula
        ::close(fd);
        return false;
    }
    src.fd = fd;
    src.read = read_fd;
    src.close = close_fd;
    decode_source(src);
    return true;
}

void close_source(input_source& src) {
    if (src.close != nullptr) src.close(&src);
    src.close = nullptr;
}
