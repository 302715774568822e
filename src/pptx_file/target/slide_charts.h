#pragma once
// slide_chart_render: the slide editors' chart pictures. A chart is opened in a hidden renderer
// window of its own, sized to where it sits on the slide, given the chart operations, rendered
// to PNG and closed again; the answer carries the PNG, the picture's shape tags and the chart
// data as the window holds it after the operations.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::pptx_file::target {

struct ChartOp {
  std::string op;
  base::json::Json args;  // null when absent
};

// The operations a caller may send, in the order the refusal lists them.
inline constexpr std::string_view kSlideChartOps[] = {
    "edit",          "format_numbers", "set_chart_furniture", "configure_axes",    "apply_house_style", "style_series",
    "setup_chart_type", "manage_annotations", "manage_axis_breaks", "manage_text_boxes", "set_layout"};

// {"chart_data", "png", "png_px": {"height", "width"}, "tags": {"HALVESTROM", "HALVESTROMID",
// "HALVESTROMPAYLOAD"}}, or the failure text. The size and op checks run before any window opens;
// every window opened is closed before the answer.
base::Task<base::Result<base::json::Json>> slide_chart_render_run(platform::AppHandle app, base::json::Json chart_data,
                                                                  double width_pt, double height_pt,
                                                                  std::optional<std::string> chart_id,
                                                                  std::vector<ChartOp> ops);

}  // namespace pelnor::pptx_file::target
