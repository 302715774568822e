#pragma once
// The label of a trendline: its fitted equation in a compact notation of its
// own and its R², one line each.
#include <optional>
#include <string>
#include <vector>

#include "slide-editor/model/trendline.h"

namespace quarvelin::model {

// The equation line and/or the R² line, joined by a line feed; possibly empty.
std::string trendline_label_text(const Trendline& trendline, const TrendlineFit& fit);
// "y = ..." for a curve; nothing for a moving average.
std::optional<std::string> trendline_equation_text(const TrendlineCurve& curve);
// "y = " and the terms from the highest power down, negligible ones left out.
std::string polynomial_equation_text(const std::vector<double>& coefficients);
// "x", "x²", "x³" or "x^" and the number text of p.
std::string trendline_power_text(double p);
// Three, two or one decimals by magnitude without trailing zeros; scientific
// ("1.23e6", "4.56e-4") for |v| >= 1e6 or |v| < 0.001.
std::string trendline_number_text(double v);

}  // namespace quarvelin::model
