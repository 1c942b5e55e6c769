/*
 * Checks one value of the scale_ave choice: 209 gives 146.
 */
#include <gtest/gtest.h>

#include "weighting/select.hpp"

TEST(Smoke, ScaleAve) { EXPECT_EQ(scale_ave_for(209), 146); }
