#pragma once
// Trendlines of a chart series: the record read from the chart part, least
// squares fits of six kinds with their R², the x range a curve covers with its
// forecasts, and the sample points the renderer draws.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace quarvelin::model {

enum class TrendlineKind : std::uint8_t {
  kExponential = 0,
  kLinear = 1,
  kLogarithmic = 2,
  kMovingAverage = 3,
  kPolynomial = 4,
  kPower = 5,
};

struct Trendline {
  std::optional<double> forward;
  std::optional<double> backward;
  std::optional<double> intercept;
  std::optional<std::string> name;
  std::optional<std::uint32_t> order;
  std::optional<std::uint32_t> period;
  bool display_equation = false;
  bool display_r_squared = false;
  TrendlineKind kind = TrendlineKind::kLinear;
  bool operator==(const Trendline&) const = default;
};

// Limits of a fit.
inline constexpr std::size_t kTrendlineMaxPairs = 10000;
inline constexpr std::size_t kLinearSystemMaxUnknowns = 8;
inline constexpr double kTrendlineMaxForecast = 24;
inline constexpr std::size_t kTrendlineCurveSamples = 49;

struct TrendlinePoint {
  double x = 0;
  double y = 0;
  bool operator==(const TrendlinePoint&) const = default;
};

// y = c0 + c1·x + … (lowest power first; linear fits are [intercept, slope]).
struct PolynomialCurve {
  std::vector<double> coefficients;
  bool operator==(const PolynomialCurve&) const = default;
};
// y = a·e^(b·x)
struct ExponentialCurve {
  double a = 0;
  double b = 0;
  bool operator==(const ExponentialCurve&) const = default;
};
// y = a + b·ln x
struct LogarithmicCurve {
  double a = 0;
  double b = 0;
  bool operator==(const LogarithmicCurve&) const = default;
};
// y = a·x^b
struct PowerCurve {
  double a = 0;
  double b = 0;
  bool operator==(const PowerCurve&) const = default;
};
// The averaged points, in increasing x.
struct MovingAverageCurve {
  std::vector<TrendlinePoint> points;
  bool operator==(const MovingAverageCurve&) const = default;
};

using TrendlineCurve = std::variant<PolynomialCurve, ExponentialCurve, LogarithmicCurve, PowerCurve, MovingAverageCurve>;

struct TrendlineFit {
  TrendlineCurve curve;
  double r_squared = 0;
  double x_first = 0;  // x range of the data
  double x_last = 0;
  TrendlineKind kind = TrendlineKind::kLinear;
  bool operator==(const TrendlineFit&) const = default;
};

// Fits the trendline to the pairs (xs[i], ys[i]); nothing when no fit can be made.
std::optional<TrendlineFit> trendline_fit(const Trendline& trendline, const std::vector<double>& xs,
                                          const std::vector<double>& ys);
// The x range the curve covers, forecasts (at most 24 x units each way) included.
std::pair<double, double> trendline_x_extent(const TrendlineFit& fit, std::optional<double> forward,
                                             std::optional<double> backward);
// Sample points of the curve between x_a and x_b (either order).
std::vector<TrendlinePoint> trendline_curve_points(const TrendlineFit& fit, double x_a, double x_b);
// y of the curve at x; nothing when not finite or outside the curve's domain.
std::optional<double> trendline_curve_value(const TrendlineCurve& curve, double x);

// (intercept, slope) of the least-squares line; a present fixed intercept is kept.
std::optional<std::pair<double, double>> fit_line_least_squares(const std::vector<double>& xs,
                                                                 const std::vector<double>& ys,
                                                                 std::optional<double> fixed_intercept);
// Coefficients (lowest power first) of the least-squares polynomial of the order (1..6).
std::optional<std::vector<double>> fit_polynomial_least_squares(const std::vector<double>& xs,
                                                                const std::vector<double>& ys, std::uint32_t order,
                                                                std::optional<double> fixed_intercept);
// Gauss-Jordan elimination with partial pivoting (first row wins ties); at most
// 8 unknowns; a pivot below 1e-12 in magnitude is singular.
std::optional<std::vector<double>> solve_linear_system(std::vector<std::vector<double>> rows,
                                                       std::vector<double> rhs);

}  // namespace quarvelin::model
