#include <climits>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "search/random_source.hpp"

// The search's generator against the C library's srandom and rand: the same
// values, for seeds across the whole unsigned range, over long runs.
TEST(RandomSource, MakesTheCLibraryDraws) {
    const unsigned seeds[] = {0u,          1u,          2u,          3u,          7u,           42u,     127773u,
                              2147483646u, 2147483647u, 2147483648u, 3000000000u, UINT_MAX - 1, UINT_MAX};
    for (unsigned seed : seeds) {
        random_source source;
        seed_random(source, seed);
        srandom(seed);
        const int draws = seed < 8 ? 3000000 : 20000;
        int first_difference = -1;
        for (int i = 0; i < draws && first_difference < 0; ++i)
            if (next_random(source) != rand()) first_difference = i;
        EXPECT_EQ(first_difference, -1) << "seed " << seed;
    }
    for (unsigned seed = 100; seed < 2100; ++seed) {
        random_source source;
        seed_random(source, seed);
        srandom(seed);
        bool same = true;
        for (int i = 0; i < 100 && same; ++i) same = next_random(source) == rand();
        EXPECT_TRUE(same) << "seed " << seed;
    }
}

// Two sources, and the C library's own, draw independently of each other
// even when used from other threads at the same time.
TEST(RandomSource, SourcesAreIndependent) {
    random_source reference;
    seed_random(reference, 9);
    std::vector<int32_t> expected(100000);
    for (int32_t& value : expected) value = next_random(reference);

    std::vector<int32_t> got[2];
    std::thread threads[2];
    for (int t = 0; t < 2; ++t)
        threads[t] = std::thread([&got, t] {
            random_source source;
            seed_random(source, 9);
            for (int i = 0; i < 100000; ++i) {
                got[t].push_back(next_random(source));
                if (i % 7 == 0) (void)rand();
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(got[0], expected);
    EXPECT_EQ(got[1], expected);
}
