/*
 * Checks numeric helpers at the edges where plain C++ arithmetic is undefined, wraps or goes wrong
 * on NaN. Casts saturate, checked operations and parsers return an empty result on failure, and
 * the ordering helpers give NaN a fixed place. Formatting is checked as exact text.
 */
#include "base/num.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

TEST(Num, SaturatingCast) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(base::saturating_cast<int32_t>(nan), 0);
  EXPECT_EQ(base::saturating_cast<int32_t>(inf), INT32_MAX);
  EXPECT_EQ(base::saturating_cast<int32_t>(-inf), INT32_MIN);
  EXPECT_EQ(base::saturating_cast<int32_t>(3.99), 3);
  EXPECT_EQ(base::saturating_cast<int32_t>(-3.99), -3);
  EXPECT_EQ(base::saturating_cast<uint8_t>(-1.0), 0);
  EXPECT_EQ(base::saturating_cast<uint8_t>(300.0), 255);
  // 1e19 is above INT64_MAX (about 9.22e18), and a plain static_cast would be undefined there.
  EXPECT_EQ(base::saturating_cast<int64_t>(1e19), INT64_MAX);
  EXPECT_EQ(base::saturating_cast<uint64_t>(1e20), UINT64_MAX);
  EXPECT_EQ(base::saturating_cast<int64_t>(-9.3e18), INT64_MIN);
}

TEST(Num, NanSafeMinMaxAndTotalOrder) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(base::nan_min(nan, 2.0), 2.0);
  EXPECT_EQ(base::nan_max(1.0, nan), 1.0);
  // NaN clamps to the lower bound, so the result is always inside the range.
  EXPECT_EQ(base::clamp_f64(nan, 0.0, 1.0), 0.0);
  std::vector<double> v{3.0, nan, -0.0, -1.0, 0.0, -std::numeric_limits<double>::infinity()};
  // std::sort needs a strict weak ordering, which < does not give once NaN is present. The
  // expected order is -inf, -1, -0.0, 0.0, 3, NaN.
  std::sort(v.begin(), v.end(), base::total_less);
  EXPECT_EQ(v[0], -std::numeric_limits<double>::infinity());
  // Equality cannot tell the zeros apart, so the sign bit proves -0.0 came first.
  EXPECT_TRUE(std::signbit(v[2]));
  EXPECT_TRUE(std::isnan(v[5]));
  EXPECT_LT(base::total_order_key(-1.0), base::total_order_key(-0.0));
  EXPECT_LT(base::total_order_key(-0.0), base::total_order_key(0.0));
  EXPECT_LT(base::total_order_key(1.0), base::total_order_key(2.0));
}

TEST(Num, CheckedArithmeticAndRounding) {
  EXPECT_FALSE(base::checked_add<int64_t>(INT64_MAX, 1));
  // The product is 4294901760, just under 2^32; one more 65536 reaches 2^32 and must be refused.
  EXPECT_EQ(base::checked_mul<uint32_t>(65536u, 65535u), 65536u * 65535u);
  EXPECT_FALSE(base::checked_mul<uint32_t>(65536u, 65536u));
  EXPECT_EQ(base::round_half_away(2.5), 3.0);
  EXPECT_EQ(base::round_half_away(-2.5), -3.0);
  EXPECT_EQ(base::round_to(1.005, 1), 1.0);
}

TEST(Num, ParseAndFormat) {
  EXPECT_EQ(base::parse_i64("-42"), -42);
  EXPECT_FALSE(base::parse_i64("42 "));
  EXPECT_FALSE(base::parse_i64(""));
  EXPECT_FALSE(base::parse_u64("-1"));
  EXPECT_FALSE(base::parse_i32("2147483648"));
  EXPECT_EQ(base::parse_f64("1.5e3"), 1500.0);
  // Overflow is a failure here, whereas parse_decimal_f64 turns 1e400 into infinity.
  EXPECT_FALSE(base::parse_f64("1e999"));
  EXPECT_EQ(base::format_f64(0.1), "0.1");
  EXPECT_EQ(base::format_f64(1e20), "1e+20");
  EXPECT_EQ(base::format_f64_fixed(2.5, 2), "2.50");
  EXPECT_EQ(base::format_i64(INT64_MIN), "-9223372036854775808");
}

}  // namespace
