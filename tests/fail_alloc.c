/* Preloaded into the solver by the out-of-memory test: the Nth request for
 * memory (malloc and its kin, anonymous mmap) fails, N from
 * BRENNIK_FAIL_ALLOC_AT; with BRENNIK_ALLOC_COUNT_FILE set, the number of
 * requests made is written there at exit. Counting starts when the program's
 * main code may run: requests of the dynamic loader and of the runtimes'
 * start-up are not ours to handle. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);

static long fail_at = 0;
static long count = 0;
static int counting = 0;

static int fails(void) {
    if (!counting) return 0;
    return ++count == fail_at;
}

void* malloc(size_t n) {
    if (fails()) { errno = ENOMEM; return NULL; }
    return __libc_malloc(n);
}
void* calloc(size_t a, size_t b) {
    if (fails()) { errno = ENOMEM; return NULL; }
    return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n) {
    if (fails()) { errno = ENOMEM; return NULL; }
    return __libc_realloc(p, n);
}
void* aligned_alloc(size_t a, size_t n) {
    if (fails()) { errno = ENOMEM; return NULL; }
    return __libc_memalign(a, n);
}
void* memalign(size_t a, size_t n) {
    if (fails()) { errno = ENOMEM; return NULL; }
    return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) {
    if (fails()) return ENOMEM;
    void* p = __libc_memalign(a, n);
    if (p == NULL) return ENOMEM;
    *out = p;
    return 0;
}
void* mmap(void* addr, size_t len, int prot, int flags, int fd, off_t off) {
    if ((flags & MAP_ANONYMOUS) && fails()) { errno = ENOMEM; return MAP_FAILED; }
    return (void*)syscall(SYS_mmap, addr, len, prot, flags, fd, off);
}

static void report(void) {
    const char* path = getenv("BRENNIK_ALLOC_COUNT_FILE");
    if (path == NULL) return;
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    char text[32];
    int n = snprintf(text, sizeof text, "%ld\n", count);
    if (n > 0 && write(fd, text, (size_t)n) < 0) { /* nothing to do */ }
    close(fd);
}

/* The last constructors to run are the program's own; this one runs after
 * the runtimes', and the count starts there. */
__attribute__((constructor(65535))) static void start_counting(void) {
    const char* at = getenv("BRENNIK_FAIL_ALLOC_AT");
    fail_at = at != NULL ? atol(at) : 0;
    atexit(report);
    counting = 1;
}
