/*
 * checkedMul and checkedAdd return the result, or an empty optional when it does not fit the
 * integer type; the multi-factor form fails wherever the overflow falls among the factors. For
 * example, 46340 × 46340 = 2147395600 fits, but 46341 × 46341 = 2147488281 exceeds INT32_MAX
 * (2147483647).
 */
#include "util/checked_math.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(CheckedMathTest, OverflowGivesNullopt) {
  EXPECT_EQ(checkedMul<int32_t>(46340, 46340), 2147395600);
  EXPECT_FALSE(checkedMul<int32_t>(46341, 46341));
  EXPECT_FALSE(checkedMul<int32_t>(-2, INT32_MIN));
  EXPECT_EQ(checkedAdd<int32_t>(INT32_MAX - 1, 1), INT32_MAX);
  EXPECT_FALSE(checkedAdd<int32_t>(INT32_MAX, 1));
  EXPECT_FALSE(checkedAdd<uint32_t>(UINT32_MAX, 1u));
  // Several factors: width x height x components.
  EXPECT_EQ(checkedMul<int64_t>(1000, 1000, 4), 4000000);
  EXPECT_FALSE(checkedMul<int32_t>(65536, 65536, 1));
  EXPECT_FALSE(checkedMul<int32_t>(1, 65536, 65536));
}

}  // namespace
