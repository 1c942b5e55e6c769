#include "instance/arrays.hpp"

#include <cstdlib>
#include <sys/mman.h>

namespace {

// The sanitizers guard heap blocks but not mappings: under them, every
// array is a heap block, so that a step past its end is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool use_heap = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool use_heap = true;
#else
constexpr bool use_heap = false;
#endif
#else
constexpr bool use_heap = false;
#endif

// The mapping's length sits in front of the data, a cache line ahead, so
// that the data starts on a line of its own.
constexpr size_t header = 64;
constexpr size_t huge_page = size_t{2} << 20;

} // namespace

int64_t var_slots(int64_t vars) { return vars + 1 + 16; }
int64_t clause_slots(int64_t clauses) { return clauses + 1; }

void* allocate_zeroed(size_t bytes) {
    if (bytes > SIZE_MAX - header - huge_page) throw std::bad_alloc();
    if (use_heap) {
        void* p = std::calloc(bytes > 0 ? bytes : 1, 1);
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    const size_t length = bytes + header;
    void* raw = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    // Only a hint: where the kernel has none to give, small pages serve.
    if (length >= 2 * huge_page) madvise(raw, length, MADV_HUGEPAGE);
#endif
    *static_cast<size_t*>(raw) = length;
    return static_cast<char*>(raw) + header;
}

void release_zeroed(void* p) {
    if (p == nullptr) return;
    if (use_heap) {
        std::free(p);
        return;
    }
    char* raw = static_cast<char*>(p) - header;
    munmap(raw, *reinterpret_cast<size_t*>(raw));
}
