/*
 * Builds the label text of a fitted trendline. trendline_label_text puts the equation line before
 * the R² line; the equation is assembled by curve type, with numbers formatted by
 * trendline_number_text and powers of x by trendline_power_text.
 */
#include "slide-editor/model/trendline_label.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"

namespace quarvelin::model {
namespace {

constexpr double kUnitTolerance = 1e-6;

}  // namespace

std::string trendline_number_text(double v) {
  if (!std::isfinite(v) || v == 0) return "0";
  const double mag = std::fabs(v);
  if (mag >= 1e6 || mag < 0.001) return base::format_f64_scientific(v, 2, 'e');
  // At least one decimal is requested, so the point shields the zeros of the whole part when
  // trailing zeros go: 100 passes through "100.0" to "100", and 12.5 through "12.50" to "12.5".
  const int decimals = mag < 10 ? 3 : (mag < 100 ? 2 : 1);
  std::string text = base::format_f64_fixed_exact(v, decimals);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

std::string trendline_power_text(double p) {
  if (std::fabs(p - 1) < kUnitTolerance) return "x";
  if (std::fabs(p - 2) < kUnitTolerance) return "x\u00B2";
  if (std::fabs(p - 3) < kUnitTolerance) return "x\u00B3";
  return "x^" + trendline_number_text(p);
}

std::string polynomial_equation_text(const std::vector<double>& coefficients) {
  double largest = 0;
  for (double c : coefficients) largest = base::nan_max(largest, std::fabs(c));
  // The cut-off grows with the largest coefficient but never falls below 1e-8; a largest value of
  // 5000 gives 5e-5.
  const double tol = std::max(1.0, largest) * 1e-8;
  std::string terms;
  for (std::size_t k = coefficients.size(); k-- > 0;) {
    const double c = coefficients[k];
    if (!(std::fabs(c) >= tol)) continue;  // negligible (NaN dropped too)
    std::string term;
    if (k == 0) {
      term = trendline_number_text(std::fabs(c));
    } else {
      const std::string variable = k == 1 ? "x" : trendline_power_text(static_cast<double>(k));
      // A factor of 1 is left out, giving "x" and not "1x". The sign is added below, so magnitudes
      // are used here.
      term = std::fabs(std::fabs(c) - 1) < tol ? variable : trendline_number_text(std::fabs(c)) + variable;
    }
    // The first term carries its sign directly, later ones as a spaced operator: {-3, 0, 2}
    // becomes "y = 2x² - 3".
    if (terms.empty()) {
      terms = (c < 0 ? "-" : "") + term;
    } else {
      terms += (c < 0 ? " - " : " + ") + term;
    }
  }
  return "y = " + (terms.empty() ? std::string("0") : terms);
}

std::optional<std::string> trendline_equation_text(const TrendlineCurve& curve) {
  if (const auto* poly = std::get_if<PolynomialCurve>(&curve)) return polynomial_equation_text(poly->coefficients);
  if (const auto* e = std::get_if<ExponentialCurve>(&curve)) {
    return "y = " + trendline_number_text(e->a) + "e^(" + trendline_number_text(e->b) + "x)";
  }
  if (const auto* l = std::get_if<LogarithmicCurve>(&curve)) {
    // Borrows the wording of a line: a = 1 and b = 2 give "y = 2x + 1", then "y = 2ln(x) + 1".
    // With a negligible b there is no x to replace.
    std::string text = polynomial_equation_text({l->a, l->b});
    if (const std::size_t x = text.find('x'); x != std::string::npos) text.replace(x, 1, "ln(x)");
    return text;
  }
  if (const auto* p = std::get_if<PowerCurve>(&curve)) {
    std::string text = "y = ";
    if (p->a < 0) text += '-';
    if (!(std::fabs(std::fabs(p->a) - 1) < kUnitTolerance)) text += trendline_number_text(std::fabs(p->a));
    return text + trendline_power_text(p->b);
  }
  return std::nullopt;
}

std::string trendline_label_text(const Trendline& trendline, const TrendlineFit& fit) {
  std::string label;
  if (trendline.display_equation) {
    if (auto equation = trendline_equation_text(fit.curve)) label = std::move(*equation);
  }
  if (trendline.display_r_squared && trendline.kind != TrendlineKind::kMovingAverage) {
    const double r = std::isfinite(fit.r_squared) ? fit.r_squared : 0;
    std::string line = "R\u00B2 = ";
    // A value such as 0.9996 would round to "1.000" and is shown as "1".
    line += std::fabs(r - 1) < 5e-4 ? std::string("1") : base::format_f64_fixed_exact(r, 3);
    if (!label.empty()) label += '\n';
    label += line;
  }
  return label;
}

}  // namespace quarvelin::model
