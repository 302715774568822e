#include "google/targets/docs_chart_size.h"

#include <algorithm>
#include <cmath>

#include "base/num.h"

namespace pelnor::google::targets {
namespace {

using base::json::Json;

double number_at(const Json& object, std::string_view key) {
  if (!object.is_object()) return 0.0;
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

const Json* number_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it != object.end() && it->is_number() ? &*it : nullptr;
}

}  // namespace

std::int64_t docs_points_to_emu(double points) {
  if (std::isnan(points)) return 0;
  return base::saturating_cast<std::int64_t>(base::round_half_away(points * 12700.0));
}

double chart_aspect_ratio(const Json& chart_data) {
  const Json* canvas = chart_data.is_object() && chart_data.contains("canvas") ? &chart_data["canvas"] : nullptr;
  if (canvas == nullptr || !canvas->is_object() || !canvas->contains("height")) return 0.6;
  const double width = number_at(*canvas, "width");
  const double height = number_at(*canvas, "height");
  if (width > 0.0 && height > 0.0) return base::clamp_f64(height / width, 0.2, 2.0);
  return 0.6;
}

std::pair<double, double> gdocs_chart_size_pt(const Json& edit, const GDocsDocument& document, const Json& chart_data) {
  double width = std::min(document.content_width, kDefaultContentWidthPt);
  if (const Json* given = number_member(edit, "width_pt")) width = given->get<double>();
  width = base::clamp_f64(width, 36.0, 1200.0);
  double height = chart_aspect_ratio(chart_data) * width;
  if (const Json* given = number_member(edit, "height_pt")) height = given->get<double>();
  height = base::clamp_f64(height, 36.0, 1600.0);
  return {width, height};
}

}  // namespace pelnor::google::targets
