/*
 * Tells uniform formulas from mixed ones by comparing the shortest and longest clause length.
 */
#include "instance/formula.hpp"

int32_t classify(int32_t min_len, int32_t max_len) {
    if (min_len != max_len) return class_mixed;
    if (max_len <= 3) return class_short_uniform;
    if (max_len <= 5) return class_uniform_4_5;
    return class_uniform_6_up;
}
