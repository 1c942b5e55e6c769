// The tuning values of both strategies and their weighting schemes, where
// they can be read and changed; the binding (binding.cpp) sets them per run.
// The integer forms that the schemes compute with are derived from them
// here, at compile time.
#pragma once

#include <cstdint>

// Threshold scheme (3-SAT and mixed formulas).
inline constexpr float p_scale = 0.3f;                       // factor on the old weight when smoothing
inline constexpr float q_scale = 0.7f;                       // weights the average at which smoothing starts
inline constexpr int32_t short_uniform_threshold_base = 200; // plus one per 500 variables, rounded
inline constexpr int32_t mixed_threshold = 300;

// Probabilistic scheme (uniform formulas of four literals and more).
inline constexpr float smooth_probability_4_5_small = 0.75f; // up to this many variables:
inline constexpr int32_t smooth_probability_small_vars = 1499;
inline constexpr float smooth_probability_4_5_large = 0.725f; // above it
inline constexpr float smooth_probability_6_up = 0.92f;
inline constexpr float smooth_draw_scale = 1e-7f;      // turns a residue below 10,000,000 into a fraction
inline constexpr int32_t heavy_clauses_to_smooth = 10; // smoothing needs strictly more heavy clauses

// The long-clause rule's age window: twice (class 4-5) or twenty times
// (class 6 and up) the number of variables, at most these.
inline constexpr int32_t max_age_window_4_5 = 2000;
inline constexpr int32_t max_age_window_6_up = 2500;

// A single-precision value is a binary fraction: numerator / 2^shift. A
// product with it is formed exactly from that fraction; rounding it to
// single precision would move some results (0.3f is just above 0.3, 0.7f
// just below 0.7, so 210 * 0.7f gives 146, not 147).
struct binary_fraction {
    int64_t numerator;
    int shift;
};

constexpr binary_fraction exact_fraction(float f) {
    double d = f; // exact
    int shift = 0;
    while (d != static_cast<double>(static_cast<int64_t>(d))) {
        d *= 2;
        ++shift;
    }
    return {static_cast<int64_t>(d), shift};
}

inline constexpr binary_fraction p_fraction = exact_fraction(p_scale);
inline constexpr binary_fraction q_fraction = exact_fraction(q_scale);
static_assert(p_fraction.numerator < (int64_t{1} << 24) && q_fraction.numerator < (int64_t{1} << 24),
              "products with a weight must stay within 64 bits");

// floor(x * f) for x >= 0, exactly.
constexpr int64_t floor_times(int64_t x, binary_fraction f) { return (x * f.numerator) >> f.shift; }
