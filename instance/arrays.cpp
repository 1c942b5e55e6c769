#include "instance/arrays.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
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

// The mapping's start and length sit in front of the data. Mappings start
// on page boundaries, and the kernel puts large ones on huge-page
// boundaries: were every array's data at the same offset there, the
// entries of one index in all arrays (the busy start of every dense set,
// the top of every tree) would compete for the same few cache sets, in the
// last-level cache too, which huge pages index by these addresses. So each
// array starts a different number of lines in: within a page for small
// arrays, within a huge page for large ones.
constexpr size_t line = 64;
constexpr size_t page = 4096;
constexpr size_t huge_page = size_t{2} << 20;
// Shared by every solver of the process; only the spread matters, not the order.
std::atomic<size_t> next_colour{0};
constexpr size_t huge_lines = huge_page / line;

struct mapping {
    void* start;
    size_t length; // 0: a small block of the heap, start what it gave
};

// Blocks below this come from the heap, which keeps what they give back
// for the next: a solver that solves a small formula again and again so
// makes no system call for its arrays. They are few lines long, so cache
// sets are no concern.
constexpr size_t heap_block_below = 64 << 10;

} // namespace

namespace {

// A "Key: N kB" line of /proc/meminfo, in bytes; -1 when absent.
int64_t meminfo_bytes(const char* key) {
    FILE* f = std::fopen("/proc/meminfo", "r");
    if (f == nullptr) return -1;
    char name[64];
    long long kib = 0;
    int64_t found = -1;
    while (std::fscanf(f, "%63s %lld kB", name, &kib) == 2)
        if (std::string_view(name) == key) found = int64_t{kib} * 1024;
    std::fclose(f);
    return found;
}

// A single number in a file of the control group's; -1 when absent or "max".
int64_t cgroup_value(const char* path) {
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) return -1;
    long long value = -1;
    if (std::fscanf(f, "%lld", &value) != 1) value = -1;
    std::fclose(f);
    return value;
}

} // namespace

bool fits_in_memory(uint64_t bytes) {
    // Small blocks are not worth the files' reads: they cost a few system
    // calls, and a formula may be built again for every solve.
    constexpr uint64_t never_asked_below = uint64_t{16} << 20;
    if (bytes < never_asked_below) return true;
    const int64_t available = meminfo_bytes("MemAvailable:");
    if (available >= 0) {
        const int64_t swap = meminfo_bytes("SwapFree:");
        if (bytes > static_cast<uint64_t>(available + (swap > 0 ? swap : 0))) return false;
    }
    const int64_t limit = cgroup_value("/sys/fs/cgroup/memory.max");
    const int64_t used = cgroup_value("/sys/fs/cgroup/memory.current");
    if (limit >= 0 && used >= 0 && limit > used && bytes > static_cast<uint64_t>(limit - used)) return false;
    return true;
}

int64_t var_slots(int64_t vars) { return vars + 1 + 16; }
int64_t clause_slots(int64_t clauses) { return clauses + 1; }

namespace {

void advise_huge_pages(void* raw, size_t offset, size_t length) {
#ifdef MADV_HUGEPAGE
    // Only a hint: where the kernel has none to give, small pages serve.
    // From the first huge-page boundary inside the data on: the lines in
    // front of it, never touched, then take no huge page.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(raw) + offset + huge_page - 1) & ~(huge_page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(raw) + length;
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
    (void)raw, (void)offset, (void)length;
#endif
}

} // namespace

bool (*allocation_fails)() = nullptr;

namespace {

// growable: no huge pages. Such a block is written in order as a file is
// read, and the step reads it seldom (the clause lists); a hint would also
// split the mapping, which mremap must find in one piece.
void* allocate_mapping(size_t bytes, bool growable) {
    if (allocation_fails != nullptr && allocation_fails()) throw std::bad_alloc();
    if (bytes > SIZE_MAX - 2 * page - huge_page) throw std::bad_alloc();
    if (use_heap) {
        void* p = std::calloc(bytes > 0 ? bytes : 1, 1);
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    if (!growable && bytes < heap_block_below) {
        // One line in front for the header, so that the data stays aligned
        // to a line as a mapping's is.
        const size_t length = line + (bytes + line - 1) / line * line;
        void* raw = std::aligned_alloc(line, length);
        if (raw == nullptr) throw std::bad_alloc();
        std::memset(raw, 0, length);
        char* data = static_cast<char*>(raw) + line;
        *reinterpret_cast<mapping*>(data - sizeof(mapping)) = mapping{raw, 0};
        return data;
    }
    // The multipliers are prime to the counts of offsets they cycle
    // through, so that consecutive arrays land far apart.
    const size_t colour = next_colour.fetch_add(1, std::memory_order_relaxed) + 1;
    const bool large = bytes >= 2 * huge_page;
    const size_t offset = line * (1 + (large ? colour * 9973 % (huge_lines - 1) : colour * 61 % (page / line - 1)));
    const size_t length = bytes + offset;
    void* raw = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    if (large && !growable) advise_huge_pages(raw, offset, length);
    char* data = static_cast<char*>(raw) + offset;
    *reinterpret_cast<mapping*>(data - sizeof(mapping)) = mapping{raw, length};
    return data;
}

} // namespace

void* allocate_zeroed(size_t bytes) { return allocate_mapping(bytes, false); }

void* grow_zeroed(void* p, size_t old_bytes, size_t new_bytes) {
    if (p == nullptr) return allocate_mapping(new_bytes, true);
    if (allocation_fails != nullptr && allocation_fails()) throw std::bad_alloc();
    if (new_bytes > SIZE_MAX - 2 * page - huge_page) throw std::bad_alloc();
    if (use_heap) {
        void* q = std::realloc(p, new_bytes > 0 ? new_bytes : 1);
        if (q == nullptr) throw std::bad_alloc();
        if (new_bytes > old_bytes) std::memset(static_cast<char*>(q) + old_bytes, 0, new_bytes - old_bytes);
        return q;
    }
    const mapping m = *reinterpret_cast<const mapping*>(static_cast<char*>(p) - sizeof(mapping));
    if (m.length == 0) {
        char* q = static_cast<char*>(allocate_mapping(new_bytes, true));
        std::memcpy(q, p, old_bytes < new_bytes ? old_bytes : new_bytes);
        release_zeroed(p);
        return q;
    }
    const size_t offset = static_cast<size_t>(static_cast<char*>(p) - static_cast<char*>(m.start));
    const size_t length = offset + new_bytes;
    // The kernel moves the pages, not their bytes.
    void* raw = mremap(m.start, m.length, length, MREMAP_MAYMOVE);
    if (raw == MAP_FAILED) {
        // Where it cannot, a copy does.
        char* q = static_cast<char*>(allocate_mapping(new_bytes, true));
        std::memcpy(q, p, old_bytes < new_bytes ? old_bytes : new_bytes);
        release_zeroed(p);
        return q;
    }
    char* data = static_cast<char*>(raw) + offset;
    *reinterpret_cast<mapping*>(data - sizeof(mapping)) = mapping{raw, length};
    return data;
}

void shrink_zeroed(void* p, size_t bytes) {
    if (p == nullptr || use_heap) return;
    const mapping m = *reinterpret_cast<const mapping*>(static_cast<char*>(p) - sizeof(mapping));
    if (m.length == 0) return;
    const size_t offset = static_cast<size_t>(static_cast<char*>(p) - static_cast<char*>(m.start));
    const size_t length = (offset + bytes + page - 1) / page * page;
    if (length >= m.length) return;
    if (munmap(static_cast<char*>(m.start) + length, m.length - length) != 0) return;
    *reinterpret_cast<mapping*>(static_cast<char*>(p) - sizeof(mapping)) = mapping{m.start, length};
}

void release_zeroed(void* p) {
    if (p == nullptr) return;
    if (use_heap) {
        std::free(p);
        return;
    }
    const mapping m = *reinterpret_cast<const mapping*>(static_cast<char*>(p) - sizeof(mapping));
    if (m.length == 0)
        std::free(m.start);
    else
        munmap(m.start, m.length);
}
