// Choice of the clause-weighting scheme and its parameters from the
// instance class, once per run before the first try.
#pragma once

extern float q_scale; // 0.7f: weights the average at which smoothing starts

void set_clause_weighting();

// floor((threshold + 1) * 0.7f) formed exactly: 0.7f is 11744051 / 2^24,
// just below 0.7, so 210 * 0.7f gives 146, not 147.
inline int scale_ave_for(int threshold_value) {
    return static_cast<int>((static_cast<long long>(threshold_value + 1) * 11744051) >> 24);
}
