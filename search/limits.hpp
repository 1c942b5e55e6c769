// The run's defaults and limits, for the program, the library (whose C
// header restates them as macros, checked against these when it is built)
// and, through the library, its bindings.
#pragma once

#include <cstdint>

inline constexpr int32_t default_seed = 1;
inline constexpr int64_t default_tries = 10000001;
inline constexpr int64_t default_steps = 2000000000; // per try
inline constexpr int32_t default_threads = 1;        // the library's; the program's plain run has none
inline constexpr int32_t max_race_threads = 4096;

// How often a race's calling thread looks at its time limit and its
// caller's stop, in seconds.
inline constexpr double race_watch_seconds = 0.005;
