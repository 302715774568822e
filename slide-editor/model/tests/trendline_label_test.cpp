/*
 * Pins the exact text of trendline labels: how numbers are shortened, how a curve is spelled as an
 * equation, and how the equation and R² lines are joined. Curves and fits are written by hand, so
 * a failure points at the formatting and not at the fitting.
 */
#include "slide-editor/model/trendline_label.h"

#include <gtest/gtest.h>

#include <limits>

namespace quarvelin::model {
namespace {

TEST(TrendlineLabel, NumberText) {
  // Large and very small magnitudes use an exponent with two decimals; others are rounded and lose
  // trailing zeros. The form is chosen before rounding: 999999.96 is below a million, so it prints
  // as "1000000" and not "1.00e6". NaN and negative zero print as "0".
  const std::pair<double, const char*> cases[] = {
      {1234567, "1.23e6"}, {1000000, "1.00e6"}, {-2500000, "-2.50e6"}, {0.000456, "4.56e-4"},
      {3.14159, "3.142"},  {12.5, "12.5"},      {12, "12"},            {150, "150"},
      {0.5, "0.5"},        {-0.25, "-0.25"},    {1234.56, "1234.6"},   {999999.96, "1000000"},
      {0, "0"},            {-0.0, "0"},         {std::numeric_limits<double>::quiet_NaN(), "0"},
      {1e-300, "1.00e-300"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(trendline_number_text(v), text) << v;
}

TEST(TrendlineLabel, Equations) {
  // Coefficients are listed from the constant up but printed from the highest power down, so {3,
  // -1} reads "-x + 3". Near-zero terms vanish and a factor of about 1 is dropped, except before
  // e^, where "1e^" keeps it.
  const std::pair<TrendlineCurve, const char*> cases[] = {
      {PolynomialCurve{{0, 2}}, "y = 2x"},
      {PolynomialCurve{{1e-12, 2}}, "y = 2x"},
      {PolynomialCurve{{1, 1}}, "y = x + 1"},
      {PolynomialCurve{{-1, -1}}, "y = -x - 1"},
      {PolynomialCurve{{3, -1}}, "y = -x + 3"},
      {PolynomialCurve{{1, 2}}, "y = 2x + 1"},
      {PolynomialCurve{{0.5, 0, -1}}, "y = -x\u00B2 + 0.5"},
      {PolynomialCurve{{0, 0, 1 + 1e-9}}, "y = x\u00B2"},
      {PolynomialCurve{{0, 0, 0}}, "y = 0"},
      {PolynomialCurve{{}}, "y = 0"},
      {PolynomialCurve{{0, 0, 0, 2, 0, 0, -3}}, "y = -3x^6 + 2x\u00B3"},
      {ExponentialCurve{2, 0.5}, "y = 2e^(0.5x)"},
      {ExponentialCurve{1, -0.0001}, "y = 1e^(-1.00e-4x)"},
      {PowerCurve{1, 3}, "y = x\u00B3"},
      {PowerCurve{2.5, -1}, "y = 2.5x^-1"},
      {PowerCurve{2, 0.5}, "y = 2x^0.5"},
      {PowerCurve{-1, 2}, "y = -x\u00B2"},
      {LogarithmicCurve{2, 1}, "y = ln(x) + 2"},
      {LogarithmicCurve{2, 1.5}, "y = 1.5ln(x) + 2"},
      {LogarithmicCurve{0, 3}, "y = 3ln(x)"},
      {LogarithmicCurve{2, 0}, "y = 2"},
  };
  for (const auto& [curve, text] : cases) EXPECT_EQ(trendline_equation_text(curve), text) << text;
  // A moving average has no formula, so the result is absent, not an empty string.
  EXPECT_FALSE(trendline_equation_text(MovingAverageCurve{}));
}

TEST(TrendlineLabel, RSquaredLines) {
  Trendline t;
  t.display_r_squared = true;
  // 0.99951 would round to 1.000 and is shortened to "1", while 0.9994 keeps three decimals. NaN
  // is shown as zero.
  const std::pair<double, const char*> cases[] = {
      {0.99951, "R\u00B2 = 1"},      {1, "R\u00B2 = 1"},       {0.9994, "R\u00B2 = 0.999"},
      {0.98765, "R\u00B2 = 0.988"},  {0.5, "R\u00B2 = 0.500"}, {-0.25, "R\u00B2 = -0.250"},
      {std::numeric_limits<double>::quiet_NaN(), "R\u00B2 = 0.000"},
  };
  for (const auto& [r, line] : cases) {
    TrendlineFit fit;
    fit.r_squared = r;
    EXPECT_EQ(trendline_label_text(t, fit), line) << r;
  }
}

TEST(TrendlineLabel, LinesAndMovingAverage) {
  Trendline t;
  t.display_equation = true;
  t.display_r_squared = true;
  TrendlineFit fit;
  fit.curve = PolynomialCurve{{0, 2}};
  fit.r_squared = 1;
  EXPECT_EQ(trendline_label_text(t, fit), "y = 2x\nR\u00B2 = 1");
  t.display_r_squared = false;
  EXPECT_EQ(trendline_label_text(t, fit), "y = 2x");
  t.display_equation = false;
  EXPECT_EQ(trendline_label_text(t, fit), "");

  // The fit still holds an R² of 1 from above and both flags are on, yet a moving average gets no
  // label.
  Trendline avg;
  avg.kind = TrendlineKind::kMovingAverage;
  avg.display_equation = true;
  avg.display_r_squared = true;
  fit.curve = MovingAverageCurve{{{1, 1}, {2, 2}}};
  fit.kind = TrendlineKind::kMovingAverage;
  EXPECT_EQ(trendline_label_text(avg, fit), "");
}

}  // namespace
}  // namespace quarvelin::model
