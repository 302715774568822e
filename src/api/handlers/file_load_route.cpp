#include <utility>

#include "api/handlers/file_routes.h"
#include "api/handlers/file_services.h"
#include "api/handlers/handler_frame.h"
#include "api/replies.h"
#include "app/chart_ref.h"
#include "google/gslides_chart_ref.h"
#include "pptx_file/chart_ref.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;

// The canonical reference text of a file or deck chart, or the parser's refusal.
base::Result<std::pair<std::string, bool>> canonical_chart_ref(const std::string& reference) {
  const app::ClassifiedChartRef classified = app::chart_ref_classify(reference);
  if (classified.kind == app::ChartRefKind::gslides) {
    auto parsed = google::gslides_chart_ref_parse(classified.rest);
    if (!parsed) return base::fail(std::move(parsed).error());
    return std::pair{google::gslides_chart_ref_text(*parsed), true};
  }
  auto parsed = pptx_file::pptx_file_chart_ref_parse(reference);
  if (!parsed) return base::fail(std::move(parsed).error());
  return std::pair{pptx_file::pptx_file_chart_ref_text(*parsed), false};
}

// A fresh editing session on the caller's chart data. The picture is located before the old
// session goes, so a deck that cannot be read or a picture that is gone leaves an open session
// and its unwritten edits as they were.
base::Task<ApiResult<Json>> file_load(platform::AppHandle app, FileLoadBody body) {
  auto checking = session_refusal(app);
  if (auto refused = co_await std::move(checking)) co_return std::unexpected(std::move(*refused));
  auto canonical = canonical_chart_ref(body.chart_ref);
  if (!canonical) co_return api_failure(400, std::move(canonical).error());
  const std::string ref = canonical->first;
  const bool deck = canonical->second;
  if (!body.chart_data.is_object()) co_return api_failure(400, "chart_data must be a chartData object.");

  const auto services = file_services();
  const ChartSessionServices& surface = deck ? services->gslides : services->pptx;
  auto acquiring = surface.open_lock().acquire();
  auto held = co_await std::move(acquiring);
  auto locating = surface.locate(app, ref);
  auto opener = co_await std::move(locating);
  if (!opener) co_return std::unexpected(std::move(opener).error());
  surface.session_close(app, ref);
  auto opening = (*opener)(std::move(body.chart_data));
  auto label = co_await std::move(opening);
  if (!label) co_return std::unexpected(std::move(label).error());
  co_return Json{{"chart_ref", ref}, {"renderer", *label}, {"status", "loaded"}};
}

base::Task<Reply> file_load_route(ApiCall call) {
  auto loading = file_load(call.app, record_of<FileLoadBody>(call));
  co_return reply_of(co_await std::move(loading));
}

}  // namespace

void bind_file_load_route(HandlerTable& table) { table["handle_mcp_file_load"] = file_load_route; }

}  // namespace pelnor::api::handlers
