#include "google/targets/docs_chart_render.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "api/chart_ops.h"
#include "base/num.h"
#include "connectors/async_lock.h"
#include "pptx_file/emu_frame.h"
#include "pptx_file/target/chart_helpers.h"
#include "pptx_file/target/chart_render.h"
#include "windows/chart_windows.h"

namespace pelnor::google::targets {
namespace {

using base::json::Json;

// One Docs chart render at a time, process-wide.
connectors::AsyncLock& docs_render_lock() {
  static connectors::AsyncLock lock;
  return lock;
}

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

// Steps on an open window, from the warm-up to the PNG; the caller closes the window.
base::Task<base::Result<DocsRenderResult>> draw(platform::AppHandle app, std::string label, std::vector<Json> operations,
                                                pptx_file::EmuFrame frame) {
  auto warming = pptx_file::target::chart_renderer_warm_up(app, label);
  auto warmed = co_await std::move(warming);
  if (!warmed) co_return base::fail(warmed.error().message);
  DocsRenderResult result;
  for (std::size_t n = 0; n < operations.size(); ++n) {
    const Json& operation = operations[n];
    const Json* op = operation.is_object() && operation.contains("op") ? &operation["op"] : nullptr;
    if (op == nullptr || !op->is_string()) co_return base::fail("ops[" + std::to_string(n) + "] has no op");
    const std::string name = op->get<std::string>();
    Json args = Json::object();
    if (auto it = operation.find("args"); it != operation.end()) args = *it;
    auto sending = api::chart_window_op_send(app, label, name, std::move(args));
    auto report = co_await std::move(sending);
    const std::string prefix = "ops[" + std::to_string(n) + "] " + name + ": ";
    if (!report) co_return base::fail(prefix + report.error().message);
    if (!report->ok) co_return base::fail(prefix + (report->error ? *report->error : std::string("failed")));
    result.notes.push_back(name + ": applied");
  }
  auto checking = pptx_file::target::chart_layout_check(app, label);
  result.layout_problems = co_await std::move(checking);
  auto rendering = pptx_file::target::pptx_file_render_chart(app, label, frame);
  auto rendered = co_await std::move(rendering);
  if (!rendered) co_return base::fail(rendered.error().message);
  result.png = std::move(rendered->png);
  co_return result;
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

base::Task<base::Result<DocsRenderResult>> gdocs_render_chart(platform::AppHandle app, DocsRenderRequest request) {
  const pptx_file::EmuFrame frame{0, 0, request.width_emu, request.height_emu};
  Json chart = std::move(request.chart_data);
  pptx_file::target::chart_canvas_size_json(chart, frame);
  auto held = co_await docs_render_lock().acquire();
  auto opened = pptx_file::target::chart_renderer_open(app, std::move(chart));
  if (!opened) co_return base::fail(opened.error().message);
  const std::string label = *opened;
  auto drawing = draw(app, label, std::move(request.operations), frame);
  auto drawn = co_await std::move(drawing);
  (void)windows::chart_window_force_close(app, label);
  co_return drawn;
}

DocsChartRenderer gdocs_window_renderer(platform::AppHandle app) {
  return [app](DocsRenderRequest request) { return gdocs_render_chart(app, std::move(request)); };
}

}  // namespace pelnor::google::targets
