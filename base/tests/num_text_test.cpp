// Number texts for chart labels: exact fixed notation, shortest plain decimals
// and re-cut scientific notation.
#include <gtest/gtest.h>

#include <limits>

#include "base/num.h"

namespace base {
namespace {

TEST(NumText, FixedExactRoundsTheBinaryValueTiesToEven) {
  // 0.125 and 0.375 are exact in binary, so both are true ties: the last digit goes to the even 2
  // and the even 8.
  EXPECT_EQ(format_f64_fixed_exact(0.125, 2), "0.12");
  EXPECT_EQ(format_f64_fixed_exact(0.375, 2), "0.38");
  EXPECT_EQ(format_f64_fixed_exact(2.5, 0), "2");
  EXPECT_EQ(format_f64_fixed_exact(1.005, 2), "1.00");  // 1.005 is just below as a double
  // A negative digit count still gives a whole number, and the sign survives rounding to zero.
  EXPECT_EQ(format_f64_fixed_exact(-0.5, -3), "-0");
  // 301 integer digits, the point and one decimal make 303.
  EXPECT_EQ(format_f64_fixed_exact(1e300, 1).size(), 303u);
  // "0." plus 65535 decimals: long requests are not cut short.
  EXPECT_EQ(format_f64_fixed_exact(0.1, 65535).size(), 65537u);
  EXPECT_EQ(format_f64_fixed_exact(std::numeric_limits<double>::infinity(), 2), "");
}

TEST(NumText, ShortestFixedAndScientific) {
  EXPECT_EQ(format_f64_shortest_fixed(1.005), "1.005");
  EXPECT_EQ(format_f64_shortest_fixed(1e21), "1000000000000000000000");
  EXPECT_EQ(format_f64_shortest_fixed(0.0001), "0.0001");
  EXPECT_EQ(format_f64_scientific(1234567, 2, 'e'), "1.23e6");
  EXPECT_EQ(format_f64_scientific(0.000456, 2, 'e'), "4.56e-4");
  // Digits are rounded, not cut: 1.23456789 becomes 1.23457. The exponent has no plus sign or
  // padding.
  EXPECT_EQ(format_f64_scientific(123456789012, 5, 'E'), "1.23457E11");
  EXPECT_EQ(format_f64_scientific(1e-10, 5, 'E'), "1.00000E-10");
  EXPECT_EQ(format_f64_scientific(-2.5e300, 2, 'e'), "-2.50e300");
  EXPECT_EQ(format_f64_scientific(0, 2, 'e'), "0.00e0");
  EXPECT_EQ(format_f64_scientific(std::numeric_limits<double>::quiet_NaN(), 2, 'e'), "");
}

}  // namespace
}  // namespace base
