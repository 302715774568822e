/*
 * Fits a curve to paired samples, rates the fit and evaluates the curve for drawing. trendline_fit
 * drops unusable pairs, sorts the rest by x and reduces each kind except the moving average to a
 * least-squares line or polynomial, taking logarithms where the formula needs them. The resulting
 * TrendlineFit carries the curve, its R² and the data range; trendline_x_extent widens that range
 * and trendline_curve_points samples the curve over a range through trendline_curve_value. A
 * failed step returns an empty optional, which the callers pass upwards. No state is kept between
 * calls.
 */
#include "slide-editor/model/trendline.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace quarvelin::model {
namespace {

// Sums used as divisors count as zero below this magnitude.
constexpr double kTinyDenominator = 1e-18;
// Smallest usable pivot in the solver; r_squared also uses it as the limit for a residual that
// counts as zero.
constexpr double kSingularPivot = 1e-12;
constexpr std::uint32_t kMinPolynomialOrder = 2;
constexpr std::uint32_t kMaxPolynomialOrder = 6;
constexpr std::uint32_t kMinPeriod = 2;
constexpr std::uint32_t kMaxPeriod = 255;

bool all_finite(const std::vector<double>& v) {
  return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}

// Computes 1 - residual sum / total sum of squares. Observed 1, 2, 3 against fitted 1, 2, 4 has
// mean 2, total 2 and residual 1, so the result is 0.5. It can go below zero when the curve fits
// worse than the mean, as a fixed intercept may cause.
double r_squared(const std::vector<double>& observed, const std::vector<double>& fitted) {
  if (observed.size() != fitted.size() || observed.empty()) return 0;
  double sum = -0.0;
  for (double o : observed) sum += o;
  const double mean = sum / static_cast<double>(observed.size());
  double ss_tot = 0;
  double ss_res = 0;
  for (std::size_t i = 0; i < observed.size(); ++i) {
    const double d = observed[i] - mean;
    ss_tot += d * d;
    const double e = observed[i] - fitted[i];
    ss_res += e * e;
  }
  // Constant observations leave nothing to divide by: a curve that meets them scores 1, one that
  // misses them scores 0.
  if (ss_tot < kTinyDenominator) return ss_res < kSingularPivot ? 1 : 0;
  const double r = 1 - ss_res / ss_tot;
  return std::isfinite(r) ? r : 0;
}

struct Pairs {
  std::vector<double> xs;
  std::vector<double> ys;
};

// The pairs that pass `keep`, with x and y mapped.
template <class Keep, class MapX, class MapY>
Pairs select(const std::vector<TrendlinePoint>& points, Keep keep, MapX map_x, MapY map_y) {
  Pairs out;
  for (const TrendlinePoint& p : points) {
    if (!keep(p)) continue;
    out.xs.push_back(map_x(p.x));
    out.ys.push_back(map_y(p.y));
  }
  return out;
}

double identity(double v) { return v; }
double natural_log(double v) { return std::log(v); }

// Expects finite points sorted by x. Each average stands at the x of the last point in its window:
// period 3 over y = 3, 6, 9, 12 gives 6 at the third x and 9 at the fourth. A missing period
// counts as 2.
std::optional<TrendlineFit> moving_average_fit(const Trendline& t, const std::vector<TrendlinePoint>& points) {
  const std::uint32_t p = std::clamp(t.period.value_or(kMinPeriod), kMinPeriod, kMaxPeriod);
  const std::size_t n = points.size();
  // More points than the period means at least two windows, the fewest that make a line.
  if (n <= p) return std::nullopt;
  MovingAverageCurve curve;
  std::vector<double> observed;
  std::vector<double> fitted;
  for (std::size_t i = p - 1; i < n; ++i) {
    // Negative zero is the neutral start of a sum: a window holding nothing but -0.0 keeps its
    // sign.
    double sum = -0.0;
    // i + 1 is at least p here, so the unsigned start index cannot wrap. Each window is summed
    // afresh, so an overflow in one does not spread to the next.
    for (std::size_t k = i + 1 - p; k <= i; ++k) sum += points[k].y;
    const double avg = sum / static_cast<double>(p);
    // Finite values can still overflow when summed; such a window is left out of both the curve
    // and R².
    if (!std::isfinite(avg)) continue;
    curve.points.push_back({points[i].x, avg});
    observed.push_back(points[i].y);
    fitted.push_back(avg);
  }
  if (curve.points.size() < 2) return std::nullopt;
  TrendlineFit fit;
  fit.r_squared = r_squared(observed, fitted);
  fit.x_first = curve.points.front().x;
  fit.x_last = curve.points.back().x;
  fit.curve = std::move(curve);
  fit.kind = t.kind;
  return fit;
}

}  // namespace

// Coefficients {1, 2, 3} at x = 2 add up as 1 + 4 + 12 = 17. A moving average has no formula, so
// it falls to the last branch and yields nothing.
std::optional<double> trendline_curve_value(const TrendlineCurve& curve, double x) {
  double y = 0;
  if (const auto* poly = std::get_if<PolynomialCurve>(&curve)) {
    double sum = 0;
    double power = 1;
    for (double c : poly->coefficients) {
      sum += c * power;
      // Once the sum is infinite or NaN, no later term can make it finite again.
      if (!std::isfinite(sum)) return std::nullopt;
      power *= x;
    }
    y = sum;
  } else if (const auto* e = std::get_if<ExponentialCurve>(&curve)) {
    y = std::exp(e->b * x) * e->a;
  } else if (const auto* l = std::get_if<LogarithmicCurve>(&curve)) {
    // Written as a negation so that a NaN x is rejected together with zero and negative values.
    if (!(x > 0)) return std::nullopt;
    y = std::log(x) * l->b + l->a;
  } else if (const auto* pw = std::get_if<PowerCurve>(&curve)) {
    if (!(x > 0)) return std::nullopt;
    y = std::pow(x, pw->b) * pw->a;
  } else {
    return std::nullopt;
  }
  if (!std::isfinite(y)) return std::nullopt;
  return y;
}

std::optional<std::pair<double, double>> fit_line_least_squares(const std::vector<double>& xs,
                                                                 const std::vector<double>& ys,
                                                                 std::optional<double> fixed_intercept) {
  if (xs.size() != ys.size() || xs.size() < 2) return std::nullopt;
  // With the intercept c held, only the slope is free: sum of x(y - c) over sum of x². For x = 1,
  // 2, y = 3, 5 and c = 1 that is 10 / 5 = 2.
  if (fixed_intercept) {
    const double c = *fixed_intercept;
    if (!std::isfinite(c)) return std::nullopt;
    double sxx = 0;
    double sxr = 0;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      sxx += xs[i] * xs[i];
      sxr += xs[i] * (ys[i] - c);
    }
    // Happens when the x values are all practically zero, where every slope fits equally well.
    if (std::fabs(sxx) < kTinyDenominator) return std::nullopt;
    const double slope = sxr / sxx;
    if (!std::isfinite(slope)) return std::nullopt;
    return std::pair{c, slope};
  }
  double sx = 0;
  double sy = 0;
  double sxy = 0;
  double sxx = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    sx += xs[i];
    sy += ys[i];
    sxy += xs[i] * ys[i];
    sxx += xs[i] * xs[i];
  }
  const auto n = static_cast<double>(xs.size());
  // The determinant of the normal equations, which vanishes when all x are equal. For x = 0, 1, 2
  // and y = 1, 3, 5 it is 3·5 - 3·3 = 6, the slope (39 - 27) / 6 = 2 and the intercept (9 - 6) / 3
  // = 1.
  const double d = n * sxx - sx * sx;
  if (std::fabs(d) < kTinyDenominator) return std::nullopt;
  const double slope = (n * sxy - sx * sy) / d;
  const double intercept = (sy - sx * slope) / n;
  if (!std::isfinite(slope) || !std::isfinite(intercept)) return std::nullopt;
  return std::pair{intercept, slope};
}

// Both arguments are taken by value because the elimination overwrites them; b ends up as the
// solution. Rows {2, 1} and {1, 3} with right side {5, 10} give {1, 3}.
std::optional<std::vector<double>> solve_linear_system(std::vector<std::vector<double>> a, std::vector<double> b) {
  const std::size_t n = b.size();
  if (n < 1 || n > kLinearSystemMaxUnknowns || a.size() != n) return std::nullopt;
  for (const auto& row : a) {
    if (row.size() != n) return std::nullopt;
  }
  // After round j, column j holds 1 in row j and 0 elsewhere.
  for (std::size_t j = 0; j < n; ++j) {
    std::size_t pivot = j;
    for (std::size_t r = j + 1; r < n; ++r) {
      if (std::fabs(a[r][j]) > std::fabs(a[pivot][j])) pivot = r;
    }
    // NaN pivots fail here as well.
    if (!(std::fabs(a[pivot][j]) >= kSingularPivot)) return std::nullopt;
    // The right side must move with its row, or the equations would be mixed up.
    std::swap(a[j], a[pivot]);
    std::swap(b[j], b[pivot]);
    // Copied first, since the division loop overwrites a[j][j] while the other entries still need
    // the old value.
    const double p = a[j][j];
    for (std::size_t c = j; c < n; ++c) a[j][c] /= p;
    b[j] /= p;
    // Rows above the pivot are cleared as well as those below, so no back substitution is needed.
    for (std::size_t k = 0; k < n; ++k) {
      if (k == j) continue;
      const double f = a[k][j];
      if (f == 0) continue;
      for (std::size_t c = j; c < n; ++c) a[k][c] -= f * a[j][c];
      b[k] -= f * b[j];
    }
  }
  if (!all_finite(b)) return std::nullopt;
  return b;
}

std::optional<std::vector<double>> fit_polynomial_least_squares(const std::vector<double>& xs,
                                                                const std::vector<double>& ys, std::uint32_t order,
                                                                std::optional<double> fixed_intercept) {
  const std::size_t m = order;
  // A polynomial of order m has m + 1 coefficients and needs at least as many points. Too few
  // distinct x values pass this test and are left to the solver's pivot check.
  if (xs.size() != ys.size() || m < 1 || m > kMaxPolynomialOrder || xs.size() <= m) return std::nullopt;
  // The entry for powers j and k of the normal matrix is a sum of x^(j+k), hence powers up to 2m.
  std::vector<double> powers(2 * m + 1);
  auto fill_powers = [&](double base) {
    powers[0] = 1;
    for (std::size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * base;
  };
  std::vector<double> coefficients;
  // A non-finite intercept is treated as absent here, whereas fit_line_least_squares refuses it.
  if (fixed_intercept && std::isfinite(*fixed_intercept)) {
    const double c = *fixed_intercept;
    // Only c1 to cm are unknown, so row and column j - 1 belong to power j. The x values are not
    // centred, because the held intercept is the value at x = 0 and not at the mean.
    std::vector<std::vector<double>> a(m, std::vector<double>(m, 0.0));
    std::vector<double> r(m, 0.0);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      fill_powers(xs[i]);
      for (std::size_t j = 1; j <= m; ++j) {
        for (std::size_t k = j; k <= m; ++k) a[j - 1][k - 1] += powers[j + k];
        r[j - 1] += (ys[i] - c) * powers[j];
      }
    }
    // The sums above fill the upper triangle alone; the matrix is symmetric, so the rest is
    // mirrored.
    for (std::size_t j = 0; j < m; ++j) {
      for (std::size_t k = 0; k < j; ++k) a[j][k] = a[k][j];
    }
    auto solved = solve_linear_system(std::move(a), std::move(r));
    if (!solved) return std::nullopt;
    coefficients.push_back(c);
    coefficients.insert(coefficients.end(), solved->begin(), solved->end());
  } else {
    double sum = 0;
    for (double x : xs) sum += x;
    const double mean = sum / static_cast<double>(xs.size());
    const std::size_t size = m + 1;
    std::vector<std::vector<double>> a(size, std::vector<double>(size, 0.0));
    std::vector<double> r(size, 0.0);
    for (std::size_t i = 0; i < xs.size(); ++i) {
      // Centring keeps the power sums small and the system better conditioned: x from 2020 to 2024
      // becomes -2 to 2.
      fill_powers(xs[i] - mean);
      for (std::size_t p = 0; p < size; ++p) {
        for (std::size_t q = p; q < size; ++q) a[p][q] += powers[p + q];
        r[p] += ys[i] * powers[p];
      }
    }
    for (std::size_t p = 0; p < size; ++p) {
      for (std::size_t q = 0; q < p; ++q) a[p][q] = a[q][p];
    }
    auto d = solve_linear_system(std::move(a), std::move(r));
    if (!d) return std::nullopt;
    // Back from powers of (x - mean) to powers of x.
    coefficients.assign(size, 0.0);
    // Expands d_j·(x - mean)^j by the binomial theorem and adds each part to its power of x. With
    // mean 2 and d = {0, 0, 1}, the shifts are 4, -2, 1 and the binomials 1, 2, 1, giving {4, -4,
    // 1}, which is x² - 4x + 4.
    for (std::size_t j = 0; j < size; ++j) {
      double binomial = 1;
      double shift = 1;  // (-mean)^(j-k), from k = j downwards
      std::vector<double> shifts(j + 1);
      // The test comes before the decrement, so the unsigned k runs from j down to 0 without
      // wrapping.
      for (std::size_t k = j + 1; k-- > 0;) {
        shifts[k] = shift;
        shift *= -mean;
      }
      for (std::size_t k = 0; k <= j; ++k) {
        coefficients[k] += (*d)[j] * binomial * shifts[k];
        // Steps from C(j, k) to C(j, k+1); for j = 3 the values are 1, 3, 3, 1.
        binomial = binomial * static_cast<double>(j - k) / static_cast<double>(k + 1);
      }
    }
  }
  if (!all_finite(coefficients)) return std::nullopt;
  return coefficients;
}

std::optional<TrendlineFit> trendline_fit(const Trendline& t, const std::vector<double>& xs,
                                          const std::vector<double>& ys) {
  std::vector<TrendlinePoint> points;
  // Surplus values in the longer vector have no partner and are ignored.
  const std::size_t len = std::min(xs.size(), ys.size());
  // The limit counts accepted pairs, so skipped non-finite ones do not use it up.
  for (std::size_t i = 0; i < len && points.size() < kTrendlineMaxPairs; ++i) {
    if (std::isfinite(xs[i]) && std::isfinite(ys[i])) points.push_back({xs[i], ys[i]});
  }
  if (points.size() < 2) return std::nullopt;
  // Sorting makes the front and back points the x range and gives the moving average its window
  // order. Points with equal x keep their input order.
  std::stable_sort(points.begin(), points.end(),
                   [](const TrendlinePoint& a, const TrendlinePoint& b) { return a.x < b.x; });
  if (t.kind == TrendlineKind::kMovingAverage) return moving_average_fit(t, points);

  const std::optional<double> intercept =
      t.intercept && std::isfinite(*t.intercept) ? t.intercept : std::optional<double>();
  // Exponential and power fits run through logarithms: only a positive intercept counts.
  const std::optional<double> log_intercept =
      intercept && *intercept > 0 ? std::optional<double>(std::log(*intercept)) : std::optional<double>();

  TrendlineFit fit;
  // The range spans all points, including those a logarithmic fit later leaves out.
  fit.x_first = points.front().x;
  fit.x_last = points.back().x;
  fit.kind = t.kind;
  auto all = [](const TrendlinePoint&) { return true; };
  auto x_positive = [](const TrendlinePoint& p) { return p.x > 0; };
  auto y_positive = [](const TrendlinePoint& p) { return p.y > 0; };
  auto both_positive = [](const TrendlinePoint& p) { return p.x > 0 && p.y > 0; };
  // y = a·e^(bx) and y = a·x^b run through the line of the logarithms; a must stay usable.
  auto scaled_fit = [&](const Pairs& kept) -> std::optional<std::pair<double, double>> {
    if (kept.xs.size() < 2) return std::nullopt;
    const auto line = fit_line_least_squares(kept.xs, kept.ys, log_intercept);
    if (!line) return std::nullopt;
    // The line gives ln a, so a is its exponential, which can overflow or shrink to zero.
    const double a = std::exp(line->first);
    if (!std::isfinite(a) || a == 0) return std::nullopt;
    return std::pair{a, line->second};
  };

  // Which points the fit used; they are the ones its goodness of fit is judged on.
  std::function<bool(const TrendlinePoint&)> used = all;
  switch (t.kind) {
    case TrendlineKind::kExponential: {
      // Points (0, 2) and (1, 4) become (0, 0.693) and (1, 1.386), a line with slope 0.693, so a =
      // 2 and b = 0.693.
      const auto ab = scaled_fit(select(points, y_positive, identity, natural_log));
      if (!ab) return std::nullopt;
      fit.curve = ExponentialCurve{ab->first, ab->second};
      used = y_positive;
      break;
    }
    case TrendlineKind::kLinear: {
      const Pairs kept = select(points, all, identity, identity);
      const auto line = fit_line_least_squares(kept.xs, kept.ys, intercept);
      if (!line) return std::nullopt;
      fit.curve = PolynomialCurve{{line->first, line->second}};
      break;
    }
    case TrendlineKind::kLogarithmic: {
      const Pairs kept = select(points, x_positive, natural_log, identity);
      if (kept.xs.size() < 2) return std::nullopt;
      // Only x is transformed here, so the intercept is passed without a logarithm.
      const auto line = fit_line_least_squares(kept.xs, kept.ys, intercept);
      if (!line) return std::nullopt;
      fit.curve = LogarithmicCurve{line->first, line->second};
      used = x_positive;
      break;
    }
    case TrendlineKind::kPolynomial: {
      // A missing order means 2, and an order of 9 is lowered to 6.
      const std::uint32_t order = std::clamp(t.order.value_or(kMinPolynomialOrder), kMinPolynomialOrder,
                                             kMaxPolynomialOrder);
      if (points.size() <= order) return std::nullopt;
      const Pairs kept = select(points, all, identity, identity);
      auto coefficients = fit_polynomial_least_squares(kept.xs, kept.ys, order, intercept);
      if (!coefficients) return std::nullopt;
      fit.curve = PolynomialCurve{std::move(*coefficients)};
      break;
    }
    case TrendlineKind::kPower: {
      const auto ab = scaled_fit(select(points, both_positive, natural_log, natural_log));
      if (!ab) return std::nullopt;
      fit.curve = PowerCurve{ab->first, ab->second};
      used = both_positive;
      break;
    }
    case TrendlineKind::kMovingAverage:
    default:
      return std::nullopt;
  }
  std::vector<double> observed;
  std::vector<double> fitted;
  // R² compares y values in their own units, even for curves fitted through logarithms. One used
  // point without a finite curve value discards the whole fit.
  for (const TrendlinePoint& p : points) {
    if (!used(p)) continue;
    const auto y = trendline_curve_value(fit.curve, p.x);
    if (!y) return std::nullopt;
    fitted.push_back(*y);
    observed.push_back(p.y);
  }
  fit.r_squared = r_squared(observed, fitted);
  return fit;
}

std::pair<double, double> trendline_x_extent(const TrendlineFit& fit, std::optional<double> forward,
                                             std::optional<double> backward) {
  // The averages exist only at their own points, so forecasts do not apply.
  if (std::holds_alternative<MovingAverageCurve>(fit.curve)) return {fit.x_first, fit.x_last};
  auto forecast = [](std::optional<double> v) {
    return v && std::isfinite(*v) && *v > 0 ? std::min(*v, kTrendlineMaxForecast) : 0.0;
  };
  // Data from 1 to 5 with backward 0.5 and forward 30 covers 0.5 to 29, the forward part being
  // capped at 24.
  return {fit.x_first - forecast(backward), fit.x_last + forecast(forward)};
}

std::vector<TrendlinePoint> trendline_curve_points(const TrendlineFit& fit, double x_a, double x_b) {
  std::vector<TrendlinePoint> out;
  if (!std::isfinite(x_a) || !std::isfinite(x_b)) return out;
  // Returns the stored averages as they are; x_a and x_b do not clip them.
  if (const auto* avg = std::get_if<MovingAverageCurve>(&fit.curve)) {
    for (const TrendlinePoint& p : avg->points) {
      if (out.size() >= kTrendlineMaxPairs) break;
      if (std::isfinite(p.x) && std::isfinite(p.y)) out.push_back(p);
    }
    return out;
  }
  const double lo = std::min(x_a, x_b);
  const double hi = std::max(x_a, x_b);
  // Positions where the curve has no value are dropped, so a logarithmic curve starts at its first
  // sample above zero.
  auto sample = [&](double x) {
    if (!std::isfinite(x)) return;
    if (const auto y = trendline_curve_value(fit.curve, x)) out.push_back({x, *y});
  };
  // Two ends suffice for a straight line. The kind is tested because linear and polynomial fits
  // share one curve type.
  if (fit.kind == TrendlineKind::kLinear) {
    sample(lo);
    sample(hi);
    return out;
  }
  // 49 samples enclose 48 intervals, so the first falls on lo and the last on hi.
  const double last = static_cast<double>(kTrendlineCurveSamples - 1);
  for (std::size_t i = 0; i < kTrendlineCurveSamples; ++i) {
    sample(lo + (static_cast<double>(i) * (hi - lo)) / last);
  }
  return out;
}

}  // namespace quarvelin::model
