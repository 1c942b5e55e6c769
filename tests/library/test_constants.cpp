// The header's constants as the library hands them to bindings.
#include <gtest/gtest.h>

#include <cstdint>

#include "brennik.h"

TEST(Library, ConstantsByName) {
    const struct {
        const char* name;
        int64_t value;
    } cases[] = {
        {"DEFAULT_SEED", BRENNIK_DEFAULT_SEED},
        {"DEFAULT_TRIES", BRENNIK_DEFAULT_TRIES},
        {"DEFAULT_STEPS", BRENNIK_DEFAULT_STEPS},
        {"DEFAULT_THREADS", BRENNIK_DEFAULT_THREADS},
        {"MAX_THREADS", BRENNIK_MAX_THREADS},
        // Names that are not a constant's.
        {"BRENNIK_DEFAULT_SEED", BRENNIK_ERROR_USAGE},
        {"default_seed", BRENNIK_ERROR_USAGE},
        {"DEFAULT", BRENNIK_ERROR_USAGE},
        {"DEFAULT_SEEDS", BRENNIK_ERROR_USAGE},
        {"", BRENNIK_ERROR_USAGE},
        {nullptr, BRENNIK_ERROR_USAGE},
    };
    for (const auto& c : cases) EXPECT_EQ(brennik_constant(c.name), c.value) << (c.name ? c.name : "NULL");
}
