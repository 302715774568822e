/*
 * Reads the canvas size out of a chart document, giving nothing at the first check that fails
 * instead of a partial or default size.
 */
#include "windows/chart_canvas.h"

#include "base/json.h"

namespace pelnor::windows {

std::optional<std::pair<double, double>> chart_canvas_size(const base::json::Json& chart_document) {
  if (!chart_document.is_object()) return std::nullopt;
  auto canvas = chart_document.find("canvas");
  if (canvas == chart_document.end() || !canvas->is_object()) return std::nullopt;
  auto w = canvas->find("width");
  auto h = canvas->find("height");
  if (w == canvas->end() || h == canvas->end() || !w->is_number() || !h->is_number()) return std::nullopt;
  const double width = w->get<double>();
  const double height = h->get<double>();
  // Written as a negated test so that a NaN is refused along with 0 and negatives.
  if (!(width > 0) || !(height > 0)) return std::nullopt;
  return std::pair{width, height};
}

}  // namespace pelnor::windows
