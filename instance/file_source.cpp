#include "instance/file_source.hpp"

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

} // namespace

bool open_source(input_source& src, const char* path) {
    // Standard input is read through a copy of its descriptor, so that
    // closing the source leaves the process's own one alone.
    int fd = std::strcmp(path, "-") == 0 ? ::fcntl(0, F_DUPFD_CLOEXEC, 0) : ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) { // opens, but holds no formula
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    src.fd = fd;
    src.read = read_fd;
    src.close = close_fd;
    decode_source(src);
    return true;
}
