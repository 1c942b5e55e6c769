// The reading's look-up to a caller who may want it stopped (read_poll,
// instance/formula.hpp). The reader and its building passes call
// poll_reading() at points where everything they hold is owned by the
// formula or by a local that frees itself, so that stopping is an unwinding.
#pragma once

#include <cstdint>

#include "instance/formula.hpp"

// Thrown by poll_reading(); caught by read_formula alone.
struct read_stopped {};

inline void poll_reading(const formula& f) {
    if (f.read_poll != nullptr && f.read_poll(f.read_poll_context)) throw read_stopped{};
}

// For a loop over items: asks every 65,536 items, a few milliseconds of
// work on large formulas and nothing measurable per item.
inline void poll_reading_at(const formula& f, int64_t item) {
    if ((item & 0xffff) == 0) poll_reading(f);
}
