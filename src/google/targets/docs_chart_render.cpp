#include "google/targets/docs_chart_render.h"

#include "api/chart_ops.h"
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
