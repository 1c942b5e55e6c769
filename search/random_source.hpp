#pragma once
// The search's own random source. It makes exactly the draws of the C
// library's srandom(seed) and rand() (the additive generator of degree 31
// and separation 3 behind the default 128-byte state), from a state of its
// own: a caller's use of rand(), in any thread, never shifts a run's draws,
// and a draw takes no lock.

#include <cstdint>

struct random_source {
    static constexpr int degree = 31;
    static constexpr int separation = 3;
    uint32_t table[degree]; // the additive generator's state
    int32_t front;          // the index that receives the sum
    int32_t rear;           // the index that lags it by the separation
};

// As srandom(seed): seed 0 is taken as 1, and the first 310 values are
// discarded.
void seed_random(random_source& source, unsigned seed);

// As rand(): a value from 0 to 2147483647.
inline int32_t next_random(random_source& source) {
    const uint32_t sum = source.table[source.front] += source.table[source.rear];
    if (++source.front == random_source::degree) source.front = 0;
    if (++source.rear == random_source::degree) source.rear = 0;
    return static_cast<int32_t>(sum >> 1);
}
