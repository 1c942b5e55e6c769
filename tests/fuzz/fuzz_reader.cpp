// Feeds arbitrary bytes to the reader as a formula file. Every input must end
// in a read formula or one of the reader's error lines, and the memory it
// takes must follow from what the bytes hold, not from the counts that the
// problem line announces.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sanitizer/allocator_interface.h>
#include <string>

#include "instance/arrays.hpp"
#include "instance/formula.hpp"
#include "instance/reader.hpp"
#include "instance/source.hpp"

namespace {

bool counting = false;
size_t allocated = 0;

void on_malloc(const volatile void*, size_t size) {
    if (counting) allocated += size;
}
void on_free(const volatile void*) {}

// The input's last byte picks an allocation of the store to fail (0: none),
// so that every way out of memory is taken somewhere.
int fail_countdown = 0;
bool countdown_fails() { return fail_countdown > 0 && --fail_countdown == 0; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
    allocation_fails = countdown_fails;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    input_source src;
    open_memory_source(src, reinterpret_cast<const char*>(data), static_cast<int64_t>(size));
    std::string message;
    allocated = 0;
    fail_countdown = size > 0 ? data[size - 1] % 24 : 0;
    counting = true;
    formula f;
    read_status status = read_formula(f, src, "fuzz.cnf", message);
    counting = false;
    close_source(src);

    // The scanner's buffer, then a bounded cost per input byte; the
    // neighbour lists may take up to the square of each clause's length
    // (repeats included) while they are built, so that is allowed on top.
    // The arrays sized to the announced counts are allowed too: their pages
    // are touched only as far as the clauses read reach (the sanitizer's
    // allocator, like the kernel, hands out untouched zero pages).
    size_t allowed = (size_t{2} << 20) + 256 * size;
    allowed += 64 * size_t(var_slots(f.num_vars)) + 32 * size_t(clause_slots(f.num_clauses));
    if (status == read_status::ok) {
        for (int32_t c = 0; c < f.num_clauses; ++c)
            allowed += 4 * (size_t(f.clause_lit_count[c]) * size_t(f.clause_lit_count[c]) + 1);
    } else if (message.empty()) {
        std::fprintf(stderr, "reader failed without a message\n");
        std::abort();
    } else if (status == read_status::out_of_memory && message != "error: fuzz.cnf: out of memory") {
        std::fprintf(stderr, "out of memory reported as: %s\n", message.c_str());
        std::abort();
    }
    fail_countdown = 0;
    if (allocated > allowed) {
        std::fprintf(stderr, "reader allocated %zu bytes for %zu input bytes (allowed %zu)\n", allocated, size,
                     allowed);
        std::abort();
    }
    return 0;
}
