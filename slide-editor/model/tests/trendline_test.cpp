/*
 * Pins trendline fitting from the choice of usable pairs through the fitted curve and its R² to
 * the x range and the points sampled for drawing. A fit that can't be made comes back absent, so
 * the tests assert it before reading it. Several tests pass the fit on to the extent, value or
 * sampling functions, and a change in fitting can therefore fail checks on those too. The linear
 * solver and curve evaluation also have tests of their own, with hand-written inputs.
 */
#include "slide-editor/model/trendline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace quarvelin::model {
namespace {

// Everything but the kind keeps its default, so order, period and intercept count as given only
// where a test sets them.
Trendline make(TrendlineKind kind) {
  Trendline t;
  t.kind = kind;
  return t;
}

// Lowest power first: index 0 is the intercept. std::get throws if the fit holds another kind of
// curve.
std::vector<double> coefficients(const TrendlineFit& fit) {
  return std::get<PolynomialCurve>(fit.curve).coefficients;
}

// The tolerance is relative, one part in 10^9 of the expected value. An expected value of 0 would
// leave no tolerance at all.
void expect_rel(double actual, double expected, const char* what) {
  EXPECT_NEAR(actual, expected, std::fabs(expected) * 1e-9) << what;
}

TEST(TrendlineFit, ExactLineHasRSquaredOneAndTwoEndPoints) {
  const auto fit = trendline_fit(make(TrendlineKind::kLinear), {1, 2, 3}, {2, 4, 6});
  ASSERT_TRUE(fit);
  EXPECT_EQ(coefficients(*fit), (std::vector<double>{0, 2}));
  EXPECT_EQ(fit->r_squared, 1);
  EXPECT_EQ(fit->x_first, 1);
  EXPECT_EQ(fit->x_last, 3);
  // Two points are enough to draw a straight line. The ends may come in either order, and a
  // non-finite end gives no points.
  EXPECT_EQ(trendline_curve_points(*fit, 1, 3), (std::vector<TrendlinePoint>{{1, 2}, {3, 6}}));
  EXPECT_EQ(trendline_curve_points(*fit, 3, 1), trendline_curve_points(*fit, 1, 3));
  EXPECT_TRUE(trendline_curve_points(*fit, 1, std::numeric_limits<double>::infinity()).empty());
}

TEST(TrendlineFit, DegenerateData) {
  const Trendline linear = make(TrendlineKind::kLinear);
  EXPECT_FALSE(trendline_fit(linear, {2, 2, 2}, {1, 2, 3}));  // all xs equal
  EXPECT_FALSE(trendline_fit(linear, {1}, {1}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A pair is dropped when either number is not finite. Only (1, 1) is left, and one pair can't
  // fix a line.
  EXPECT_FALSE(trendline_fit(linear, {1, nan, 3}, {1, 2, nan}));  // one finite pair
  // Equal ys have no variance, so the usual R² formula would divide zero by zero; the expected
  // result is 1.
  const auto flat = trendline_fit(linear, {1, 2, 3}, {5, 5, 5});
  ASSERT_TRUE(flat);
  EXPECT_EQ(coefficients(*flat)[1], 0);
  EXPECT_EQ(flat->r_squared, 1);
}

TEST(TrendlineFit, ExclusionsKeepTheDataRange) {
  // The fit needs the logarithm of y, so (0, -1) is left out. The other pairs lie on 2^x, which is
  // e^(x ln 2), hence a = 1 and b = ln 2. The excluded x still counts for x_first.
  const auto fit = trendline_fit(make(TrendlineKind::kExponential), {0, 1, 2, 3}, {-1, 2, 4, 8});
  ASSERT_TRUE(fit);
  const auto& curve = std::get<ExponentialCurve>(fit->curve);
  EXPECT_NEAR(curve.a, 1, 1e-12);
  EXPECT_NEAR(curve.b, std::log(2.0), 1e-12);
  EXPECT_NEAR(fit->r_squared, 1, 1e-12);  // the excluded pair is not in R² either
  EXPECT_EQ(fit->x_first, 0);
  EXPECT_EQ(fit->x_last, 3);

  // A power fit needs x and y above 0; only (2, 3) qualifies, which is too few.
  EXPECT_FALSE(trendline_fit(make(TrendlineKind::kPower), {-1, 0, 2}, {1, 2, 3}));
  // The logarithms of 1 and e are 0 and 1, so y goes from 2 to 5 over one unit: a = 2 and b = 3.
  const auto log_fit = trendline_fit(make(TrendlineKind::kLogarithmic), {-5, 1, std::exp(1.0)}, {9, 2, 5});
  ASSERT_TRUE(log_fit);
  EXPECT_EQ(log_fit->x_first, -5);
  const auto& log_curve = std::get<LogarithmicCurve>(log_fit->curve);
  EXPECT_NEAR(log_curve.a, 2, 1e-12);
  EXPECT_NEAR(log_curve.b, 3, 1e-12);
  // Samples of a logarithmic curve start above 0.
  const auto points = trendline_curve_points(*log_fit, -5, 5);
  ASSERT_FALSE(points.empty());
  EXPECT_GT(points.front().x, 0);
  // The full grid has 49 samples, here 10/48 apart from -5 to 5. Sample 24 falls on x = 0, so only
  // samples 25 to 48 are kept, which makes 24.
  EXPECT_EQ(points.size(), 24u);
  EXPECT_EQ(points.back().x, 5);
}

TEST(TrendlineFit, FixedIntercepts) {
  Trendline linear = make(TrendlineKind::kLinear);
  // The intercept is held at -2 and only the slope is fitted, although the data would give 0.
  linear.intercept = -2;
  const auto line = trendline_fit(linear, {1, 2, 3}, {1, 2, 3});
  ASSERT_TRUE(line);
  EXPECT_EQ(coefficients(*line)[0], -2);
  EXPECT_EQ(trendline_curve_value(line->curve, 0), -2);

  // Exponential and power fits ignore a zero or negative intercept.
  for (TrendlineKind kind : {TrendlineKind::kExponential, TrendlineKind::kPower}) {
    Trendline fixed = make(kind);
    fixed.intercept = -2;
    // Whole fits are compared, so an ignored intercept may not affect R² or the range either.
    EXPECT_EQ(trendline_fit(fixed, {1, 2, 3}, {2, 4, 8}), trendline_fit(make(kind), {1, 2, 3}, {2, 4, 8}));
  }
  // A positive one is met at x = 0 (exponential) and x = 1 (power).
  Trendline exp_fixed = make(TrendlineKind::kExponential);
  exp_fixed.intercept = 3;
  const auto exp_fit = trendline_fit(exp_fixed, {1, 2, 3}, {2, 4, 8});
  ASSERT_TRUE(exp_fit);
  EXPECT_NEAR(*trendline_curve_value(exp_fit->curve, 0), 3, 1e-12);
  // The anchor is x = 1 because a·1^b is a for any b.
  Trendline pow_fixed = make(TrendlineKind::kPower);
  pow_fixed.intercept = 3;
  const auto pow_fit = trendline_fit(pow_fixed, {1, 2, 3}, {2, 4, 8});
  ASSERT_TRUE(pow_fit);
  EXPECT_NEAR(*trendline_curve_value(pow_fit->curve, 1), 3, 1e-12);
  // A non-finite intercept does not count.
  Trendline inf_fixed = make(TrendlineKind::kLinear);
  inf_fixed.intercept = std::numeric_limits<double>::infinity();
  EXPECT_EQ(trendline_fit(inf_fixed, {1, 2, 3}, {2, 4, 7}), trendline_fit(make(TrendlineKind::kLinear), {1, 2, 3}, {2, 4, 7}));
}

TEST(TrendlineFit, PolynomialOrderClamp) {
  // A cubic through 8 points: order 9 fits as 6, order 1 and absent as 2.
  std::vector<double> xs;
  std::vector<double> ys;
  for (int i = 0; i < 8; ++i) {
    xs.push_back(i);
    // Eight points of an exact cubic, so a fit of order 6 has enough data and should still reach
    // an R² of 1.
    ys.push_back(i * i * i - 2.0 * i + 1);
  }
  Trendline poly = make(TrendlineKind::kPolynomial);
  poly.order = 9;
  auto fit = trendline_fit(poly, xs, ys);
  ASSERT_TRUE(fit);
  // An order n gives n + 1 coefficients, so 7 shows order 6 and the 3 below shows order 2.
  EXPECT_EQ(coefficients(*fit).size(), 7u);
  EXPECT_NEAR(fit->r_squared, 1, 1e-9);
  for (std::optional<std::uint32_t> order : {std::optional<std::uint32_t>(1), std::optional<std::uint32_t>()}) {
    poly.order = order;
    fit = trendline_fit(poly, xs, ys);
    ASSERT_TRUE(fit);
    EXPECT_EQ(coefficients(*fit).size(), 3u);
  }
  poly.order = 2;
  // Three coefficients need at least three pairs; with two the fit is refused, not lowered to a
  // line.
  EXPECT_TRUE(trendline_fit(poly, {1, 2, 3}, {1, 4, 9}));
  EXPECT_FALSE(trendline_fit(poly, {1, 2}, {1, 4}));
}

TEST(TrendlineFit, MovingAverage) {
  Trendline avg = make(TrendlineKind::kMovingAverage);
  avg.period = 2;
  // Pairs are sorted by x before averaging: ys become 10, 20, 30, and period 2 gives 15 and 25.
  // Each average is placed at the last x of its window, so the curve starts at 2.
  const auto fit = trendline_fit(avg, {3, 1, 2}, {30, 10, 20});
  ASSERT_TRUE(fit);
  const auto& points = std::get<MovingAverageCurve>(fit->curve).points;
  EXPECT_EQ(points, (std::vector<TrendlinePoint>{{2, 15}, {3, 25}}));
  EXPECT_EQ(fit->x_first, 2);
  EXPECT_EQ(fit->x_last, 3);
  // A moving average can't be extended: forecasts, and the range passed to the sampling below, are
  // ignored.
  EXPECT_EQ(trendline_x_extent(*fit, 100, 100), (std::pair<double, double>{2, 3}));
  EXPECT_EQ(trendline_curve_points(*fit, 0, 0), points);
  // There must be more pairs than the period, so two pairs are too few for a period of 2.
  EXPECT_FALSE(trendline_fit(avg, {1, 2}, {1, 2}));

  // Period 300 acts as 255: 256 pairs fit, 255 do not.
  avg.period = 300;
  std::vector<double> xs(256);
  for (std::size_t i = 0; i < xs.size(); ++i) xs[i] = static_cast<double>(i);
  EXPECT_FALSE(trendline_fit(avg, std::vector<double>(xs.begin(), xs.end() - 1), std::vector<double>(xs.begin(), xs.end() - 1)));
  ASSERT_TRUE(trendline_fit(avg, xs, xs));
  // 256 pairs with a window of 255 leave 256 - 255 + 1 = 2 averages.
  EXPECT_EQ(std::get<MovingAverageCurve>(trendline_fit(avg, xs, xs)->curve).points.size(), 2u);
}

TEST(TrendlineFit, OnlyTheFirstTenThousandPairsInListOrder) {
  std::vector<double> xs;
  std::vector<double> ys;
  xs.push_back(std::numeric_limits<double>::quiet_NaN());  // skipped, not counted
  ys.push_back(0);
  for (int i = 0; i < 10000; ++i) {
    xs.push_back(i + 1);
    ys.push_back(2.0 * (i + 1));
  }
  xs.push_back(-50);  // pair 10,001: left out although its x is the smallest
  // The y is far off the line, so if this pair were counted the slope would miss 2 as well.
  ys.push_back(1e6);
  const auto fit = trendline_fit(make(TrendlineKind::kLinear), xs, ys);
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->x_first, 1);
  EXPECT_EQ(fit->x_last, 10000);
  EXPECT_NEAR(coefficients(*fit)[1], 2, 1e-9);
}

TEST(TrendlineFit, ExtentForecasts) {
  const auto fit = trendline_fit(make(TrendlineKind::kLinear), {1, 2, 3}, {2, 4, 6});
  ASSERT_TRUE(fit);
  // The first amount extends forward and the second backward. A forward 100 is cut to 24, so 3
  // becomes 27. Negative and infinite amounts add nothing, while a backward 2.5 moves the start
  // from 1 to -1.5.
  EXPECT_EQ(trendline_x_extent(*fit, 100, std::nullopt), (std::pair<double, double>{1, 27}));
  EXPECT_EQ(trendline_x_extent(*fit, -5, 0), (std::pair<double, double>{1, 3}));
  EXPECT_EQ(trendline_x_extent(*fit, std::numeric_limits<double>::infinity(), 2.5), (std::pair<double, double>{-1.5, 3}));
}

TEST(TrendlineFit, SamplesFortyNinePointsWithBothEnds) {
  const auto fit = trendline_fit(make(TrendlineKind::kPolynomial), {0, 1, 2, 3}, {0, 1, 4, 9});
  ASSERT_TRUE(fit);
  // The ends are given in reverse and come out ascending. 49 samples make 48 steps of 6/48 =
  // 0.125, and the curve is x², so the last y is 16.
  const auto points = trendline_curve_points(*fit, 4, -2);
  ASSERT_EQ(points.size(), 49u);
  EXPECT_EQ(points.front().x, -2);
  EXPECT_EQ(points.back().x, 4);
  EXPECT_NEAR(points.back().y, 16, 1e-9);
}

// Least-squares values computed independently in exact rational arithmetic.
TEST(TrendlineFit, MatchesIndependentLeastSquares) {
  const std::vector<double> xs{1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<double> ys{2.1, 3.9, 6.2, 7.8, 10.1, 12.2, 13.8, 16.1};
  auto fit = trendline_fit(make(TrendlineKind::kLinear), xs, ys);
  ASSERT_TRUE(fit);
  expect_rel(coefficients(*fit)[0], 0.03571428571428529, "linear intercept");
  expect_rel(coefficients(*fit)[1], 1.9976190476190478, "linear slope");
  expect_rel(fit->r_squared, 0.9988392866011389, "linear R²");
  Trendline fixed = make(TrendlineKind::kLinear);
  fixed.intercept = 0.5;
  fit = trendline_fit(fixed, xs, ys);
  ASSERT_TRUE(fit);
  // With the intercept held at 0.5 the slope is the sum of x(y - 0.5) over the sum of x²: 390.8 /
  // 204 = 1.9157.
  expect_rel(coefficients(*fit)[1], 1.915686274509804, "fixed slope");
  expect_rel(fit->r_squared, 0.9967233593279381, "fixed R²");

  const std::vector<double> px{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const std::vector<double> py{1.0, 0.2, -0.9, -1.1, 0.3, 2.8, 7.1, 13.2, 21.9, 33.0};
  Trendline cubic = make(TrendlineKind::kPolynomial);
  cubic.order = 3;
  fit = trendline_fit(cubic, px, py);
  ASSERT_TRUE(fit);
  const std::vector<double> expected{1.1468531468531467, -1.3974358974358971, 0.09003496503496489, 0.050990675990676};
  for (std::size_t k = 0; k < expected.size(); ++k) expect_rel(coefficients(*fit)[k], expected[k], "cubic");
  expect_rel(fit->r_squared, 0.9998385316694591, "cubic R²");
  // The order is left unset and acts as 2, while the constant term is held at 1.
  Trendline quadratic = make(TrendlineKind::kPolynomial);
  quadratic.intercept = 1;
  fit = trendline_fit(quadratic, px, py);
  ASSERT_TRUE(fit);
  expect_rel(coefficients(*fit)[0], 1, "quadratic c0");
  expect_rel(coefficients(*fit)[1], -3.1480057932263814, "quadratic c1");
  expect_rel(coefficients(*fit)[2], 0.72576871657754, "quadratic c2");
  expect_rel(fit->r_squared, 0.9904108652023957, "quadratic R²");

  const std::vector<double> x6{1, 2, 3, 4, 5, 6};
  // The curve comes from a straight-line fit to the logarithm of y, so small ys weigh as much as
  // large ones. Minimising errors in y itself would give other coefficients.
  fit = trendline_fit(make(TrendlineKind::kExponential), x6, {2.7, 7.4, 20.1, 54.6, 148.4, 403.4});
  ASSERT_TRUE(fit);
  expect_rel(std::get<ExponentialCurve>(fit->curve).a, 0.9964280669525792, "exp a");
  expect_rel(std::get<ExponentialCurve>(fit->curve).b, 1.0007997806229838, "exp b");
  // Unlike the coefficients, R² is measured on the original ys and not on their logarithms; on the
  // log scale the value would be closer to 1.
  expect_rel(fit->r_squared, 0.9999976767056669, "exp R²");
  fit = trendline_fit(make(TrendlineKind::kPower), x6, {1.1, 3.9, 9.2, 15.8, 25.3, 35.9});
  ASSERT_TRUE(fit);
  expect_rel(std::get<PowerCurve>(fit->curve).a, 1.0634965715941125, "power a");
  expect_rel(std::get<PowerCurve>(fit->curve).b, 1.957315299503313, "power b");
  expect_rel(fit->r_squared, 0.9994052748692579, "power R²");
  fit = trendline_fit(make(TrendlineKind::kLogarithmic), x6, {0.1, 0.8, 1.0, 1.45, 1.55, 1.8});
  ASSERT_TRUE(fit);
  expect_rel(std::get<LogarithmicCurve>(fit->curve).a, 0.09966774115575693, "log a");
  expect_rel(std::get<LogarithmicCurve>(fit->curve).b, 0.9274601860355428, "log b");
  expect_rel(fit->r_squared, 0.9870287299218558, "log R²");
}

TEST(LinearSystem, PivotingSingularityAndLimits) {
  // The zero in the first pivot position forces a row swap.
  const auto x = solve_linear_system({{0, 1}, {2, 1}}, {3, 5});
  ASSERT_TRUE(x);
  EXPECT_EQ(*x, (std::vector<double>{1, 3}));
  // The second row is twice the first, so there is no single solution. The next case has a nonzero
  // pivot of 1e-13, which is small enough to count as zero.
  EXPECT_FALSE(solve_linear_system({{1, 2}, {2, 4}}, {1, 2}));
  EXPECT_FALSE(solve_linear_system({{1e-13}}, {1}));
  EXPECT_FALSE(solve_linear_system({}, {}));
  // The right-hand side must have one value per row.
  EXPECT_FALSE(solve_linear_system({{1, 0}, {0, 1}}, {1}));
  // An identity matrix is trivial to solve, so a refusal at 9 rows can only come from the size
  // limit. Dropping one row and one column leaves 8, which is accepted.
  std::vector<std::vector<double>> identity(9, std::vector<double>(9, 0.0));
  for (std::size_t i = 0; i < 9; ++i) identity[i][i] = 1;
  EXPECT_FALSE(solve_linear_system(identity, std::vector<double>(9, 1.0)));
  identity.pop_back();
  for (auto& row : identity) row.pop_back();
  EXPECT_TRUE(solve_linear_system(identity, std::vector<double>(8, 1.0)));
}

TEST(CurveValue, DomainsAndOverflow) {
  // A polynomial without coefficients is the zero function, not an error.
  EXPECT_EQ(trendline_curve_value(PolynomialCurve{}, 5), 0);
  // 1e308 × 10 exceeds the range of a double; a result that isn't finite is reported as absent.
  EXPECT_FALSE(trendline_curve_value(PolynomialCurve{{1, 1e308}}, 10));
  EXPECT_FALSE(trendline_curve_value(LogarithmicCurve{1, 1}, 0));
  // Refused for the negative x although (-1)² is defined: the domain doesn't depend on the
  // exponent.
  EXPECT_FALSE(trendline_curve_value(PowerCurve{1, 2}, -1));
  EXPECT_FALSE(trendline_curve_value(ExponentialCurve{1, 1000}, 1));
  EXPECT_FALSE(trendline_curve_value(MovingAverageCurve{{{1, 1}}}, 1));
  EXPECT_EQ(trendline_curve_value(PowerCurve{2, 3}, 2), 16);
}

}  // namespace
}  // namespace quarvelin::model
