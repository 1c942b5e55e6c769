#include "search/random_source.hpp"

void seed_random(random_source& source, unsigned seed) {
    if (seed == 0) seed = 1;
    // The start values are seed * 16807^i mod 2^31 - 1, by Schrage's
    // method; the seed word is signed as in the C library, so that seeds
    // from 2^31 up give its values too.
    int32_t word = static_cast<int32_t>(seed);
    source.table[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < random_source::degree; ++i) {
        const int64_t hi = word / 127773;
        const int64_t lo = word % 127773;
        word = static_cast<int32_t>(16807 * lo - 2836 * hi);
        if (word < 0) word += 2147483647;
        source.table[i] = static_cast<uint32_t>(word);
    }
    source.front = random_source::separation;
    source.rear = 0;
    for (int i = 0; i < 10 * random_source::degree; ++i) next_random(source);
}
