/*
 * Tests two tolerant number readers that take the whole text or return nullopt, so blanks and
 * trailing units are refused. They differ on extremes: the float reader yields infinity or zero,
 * while the integer reader substitutes a large finite value and refuses "inf" and "nan".
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/num.h"

namespace base {
namespace {

TEST(NumDecimal, FloatGrammar) {
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  const Case cases[] = {
      {"5.", 5.0},        {".5", 0.5},       {"-.5", -0.5},      {"+1e3", 1000.0}, {"1E-2", 0.01},
      {"0", 0.0},         {"1e", std::nullopt}, {"1e+", std::nullopt}, {".", std::nullopt}, {"", std::nullopt},
      {"+", std::nullopt}, {"0x10", std::nullopt}, {"1.2.3", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt},
      {"nan(1)", std::nullopt}, {"infinit", std::nullopt}, {"1e-400", 0.0}, {"1d", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_decimal_f64(c.text), c.want) << c.text;
  // The mantissa and exponent count together: 0.000001e400 is 1e394, still too large for a double.
  for (const char* inf : {"inf", "INF", "+Infinity", "1e400", "123456789e310", "0.000001e400"}) {
    const auto v = parse_decimal_f64(inf);
    ASSERT_TRUE(v.has_value()) << inf;
    EXPECT_TRUE(std::isinf(*v) && *v > 0) << inf;
  }
  EXPECT_TRUE(std::isinf(*parse_decimal_f64("-1e400")) && *parse_decimal_f64("-1e400") < 0);
  // Underflow keeps the sign, which only signbit can show because -0.0 equals 0.0.
  EXPECT_TRUE(std::signbit(*parse_decimal_f64("-1e-400")));
  EXPECT_EQ(parse_decimal_f64("1000e-330"), 0.0);
  // A zero mantissa wins over a huge exponent.
  EXPECT_EQ(parse_decimal_f64("0e999999999999"), 0.0);
  for (const char* nan : {"nan", "NaN", "-nan"}) EXPECT_TRUE(std::isnan(*parse_decimal_f64(nan))) << nan;
}

TEST(NumDecimal, LenientIntegers) {
  struct Case {
    const char* text;
    std::optional<int64_t> want;
  };
  // Values outside int64_t become plus or minus 9e18, not the type's limits, so
  // 9223372036854775808 gives less than 9223372036854775807 does. Fractions are cut toward zero.
  const Case cases[] = {
      {"42", 42},
      {"+7", 7},
      {"-0", 0},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", 9'000'000'000'000'000'000},
      {"-99999999999999999999", -9'000'000'000'000'000'000},
      {"12.9", 12},
      {"-1.9", -1},
      {"1e3", 1000},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"12px", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_lenient_i64(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace base
