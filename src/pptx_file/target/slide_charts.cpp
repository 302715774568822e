/*
 * Turns chart data and a list of operations into a PNG, the shape tags that go with it and the
 * chart data left after the operations. The argument checks come first, so a bad call costs no
 * window. Then one renderer window is opened and draw() works on it through its label, one awaited
 * step after another, since each step builds on the state the last one left in the window. The
 * window is force-closed before the outcome of draw() is looked at, so a failed drawing closes it
 * too.
 */
#include "pptx_file/target/slide_charts.h"

#include <algorithm>
#include <cmath>

#include "api/chart_ops.h"
#include "base/crypto.h"
#include "base/encode.h"
#include "base/json.h"
#include "base/num.h"
#include "documents/chart_png.h"
#include "pptx_file/target/chart_helpers.h"
#include "pptx_file/target/chart_render.h"
#include "windows/chart_windows.h"

namespace pelnor::pptx_file::target {
namespace {

using base::json::Json;

std::string accepted_ops_text() {
  std::string out;
  for (std::string_view op : kSlideChartOps) {
    if (!out.empty()) out += ", ";
    out += op;
  }
  return out;
}

// Steps 7 to 10 on an open window: warm-up, the ops, the chart data after them, the render.
struct Drawn {
  std::string png;
  // Stays null when the window hands back no chart data; that alone does not fail the render.
  Json chart_data = nullptr;
};
base::Task<base::Result<Drawn>> draw(platform::AppHandle app, std::string label, std::vector<ChartOp> ops,
                                     EmuFrame frame) {
  auto warming = chart_renderer_warm_up(app, label);
  auto warmed = co_await std::move(warming);
  if (!warmed) co_return base::fail(warmed.error().message);
  for (ChartOp& op : ops) {
    // The ops run in the order given and the first failure ends the drawing. A send that fails
    // gives its own error; an op that the window turns down is reported under its name, as "edit:
    // failed" when no reason came with it.
    auto sending = api::chart_window_op_send(app, label, op.op, std::move(op.args));
    auto report = co_await std::move(sending);
    if (!report) co_return base::fail(report.error().message);
    if (!report->ok) co_return base::fail(op.op + ": " + (report->error ? *report->error : std::string("failed")));
  }
  Drawn drawn;
  {
    auto sending = api::chart_window_op_send(app, label, "get_chart_data", Json::object());
    auto report = co_await std::move(sending);
    if (report && report->details && report->details->is_object()) {
      if (auto it = report->details->find("chart_data"); it != report->details->end()) drawn.chart_data = *it;
    }
  }
  auto rendering = pptx_file_render_chart(app, label, frame);
  auto rendered = co_await std::move(rendering);
  if (!rendered) co_return base::fail(rendered.error().message);
  drawn.png = std::move(rendered->png);
  co_return drawn;
}

}  // namespace

base::Task<base::Result<Json>> slide_chart_render_run(platform::AppHandle app, Json chart_data, double width_pt,
                                                      double height_pt, std::optional<std::string> chart_id,
                                                      std::vector<ChartOp> ops) {
  if (!chart_data.is_object()) co_return base::fail("chart_data must be a chartData object.");
  for (const ChartOp& op : ops) {
    if (std::find(std::begin(kSlideChartOps), std::end(kSlideChartOps), op.op) == std::end(kSlideChartOps)) {
      co_return base::fail(op.op + " is not a chart operation; use one of " + accepted_ops_text() + ".");
    }
  }
  // NaN already fails the comparison; isfinite is what turns infinity away.
  const auto sized = [](double v) { return std::isfinite(v) && v >= 1.0; };
  if (!sized(width_pt) || !sized(height_pt)) co_return base::fail("The chart needs a size of at least 1 × 1 pt.");
  // One point is 12700 EMU, so 72 × 36 pt gives a frame of 914400 × 457200.
  const EmuFrame frame{0, 0, base::saturating_cast<std::int64_t>(base::round_half_away(width_pt * 12700.0)),
                       base::saturating_cast<std::int64_t>(base::round_half_away(height_pt * 12700.0))};
  Json chart = chart_data;
  chart_canvas_size_json(chart, frame);
  auto opened = chart_renderer_open(app, std::move(chart));
  if (!opened) co_return base::fail(opened.error().message);
  const std::string label = *opened;

  auto drawing = draw(app, label, std::move(ops), frame);
  auto drawn = co_await std::move(drawing);
  (void)windows::chart_window_force_close(app, label);
  if (!drawn) co_return base::fail(drawn.error());

  // The payload is taken out of the PNG just rendered, so the tag holds what the picture itself
  // carries. A PNG without a payload is refused with the same words as one whose payload cannot be
  // read.
  auto payload = documents::png_priv_payload(drawn->png);
  if (!payload || !*payload) co_return base::fail("The render carries no chart data.");
  // An empty id counts as none and gets a fresh UUID.
  const std::string id = chart_id && !chart_id->empty() ? *chart_id : base::uuid_v4();
  Json tags{{"HALVESTROM", "1"}, {"HALVESTROMPAYLOAD", base::base64_encode(**payload)}, {"HALVESTROMID", id}};
  Json png_px{{"width", base::round_half_away(static_cast<double>(frame.cx) / kEmuPerPx)},
              {"height", base::round_half_away(static_cast<double>(frame.cy) / kEmuPerPx)}};
  co_return Json{{"png", base::base64_encode(drawn->png)},
                 {"tags", std::move(tags)},
                 {"chart_data", std::move(drawn->chart_data)},
                 {"png_px", std::move(png_px)}};
}

}  // namespace pelnor::pptx_file::target
