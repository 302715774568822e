#pragma once
// The chart surfaces that the handlers reach beyond the Hub's own windows: the browser
// extension and PowerPoint add-in charts (over the bridge) and the charts of .pptx files and
// Google Slides decks (an editing session with a hidden chart window). Each is an interface;
// the bridge's built-in form serves the Hub's bridge state, the files' and decks' answer as the
// Hub does while nothing is open, and the services that own those install theirs through
// chart_surfaces_set at start-up.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "api/chart_ops.h"
#include "api/chart_window_records.h"
#include "app/chart_ref.h"
#include "base/async.h"
#include "base/json.h"
#include "pptx_file/chart_ref.h"
#include "platform/shell/app.h"

namespace pelnor::api::handlers {

// Charts of the browser extension ("ce:") and of the PowerPoint add-in ("pptx:"). `kind` is
// ChartRefKind::ce or ChartRefKind::pptx; `id` is the session id after the prefix.
class BridgeCharts {
 public:
  virtual ~BridgeCharts() = default;
  // Starts a chart in the active Slides tab or a connected presentation; the create reply.
  virtual base::Task<ApiResult<base::json::Json>> create(platform::AppHandle app, app::ChartRefKind kind,
                                                         CreateBody body) = 0;
  // The wait_ready reply for the session; `reference` is the query's text as sent.
  virtual base::Task<ApiResult<base::json::Json>> wait_ready(platform::AppHandle app, app::ChartRefKind kind,
                                                             std::string reference, std::string id,
                                                             std::uint64_t limit_ms) = 0;
  // The /mcp/op reply for a bridge chart.
  virtual base::Task<ApiResult<base::json::Json>> op(platform::AppHandle app, app::ChartRefKind kind, std::string id,
                                                     OpBody body) = 0;
  // The /mcp/close reply.
  virtual base::Task<ApiResult<base::json::Json>> close(platform::AppHandle app, app::ChartRefKind kind,
                                                        std::string id) = 0;
  // The /mcp/export_png reply; `file_path` is the checked target, when one was given.
  virtual base::Task<ApiResult<base::json::Json>> export_png(platform::AppHandle app, app::ChartRefKind kind,
                                                             std::string id, ExportBody body,
                                                             std::optional<std::string> file_path) = 0;
};

// A chart rendered at the frame its picture or image has on its slide.
struct FramePicture {
  std::string png;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Charts of .pptx files or of Google Slides decks, named by their canonical reference text
// ("pptx-file:<file>/<slide>/<shape>" or "gslides:<deck>/<slide>/<image>").
class FileCharts {
 public:
  virtual ~FileCharts() = default;
  // Whether an editing session of the chart is open.
  virtual bool session_open(const platform::AppHandle& app, const std::string& ref) = 0;
  // Finds or opens the chart's editing session; the label of its hidden chart window.
  virtual base::Task<ApiResult<std::string>> open_chart(platform::AppHandle app, std::string ref) = 0;
  // The chart rendered at its frame on the slide, finding or opening its session.
  virtual base::Task<ApiResult<FramePicture>> chart_png(platform::AppHandle app, std::string ref) = 0;
  // {"chart_data", "source"} read from the file or deck (no session needed).
  virtual base::Task<ApiResult<base::json::Json>> get_chart_data(platform::AppHandle app, std::string ref) = 0;
  // Marks the open session as holding unwritten edits; nothing without a session.
  virtual void mark_dirty(const std::string& ref) = 0;
  // Drops the session and closes its window; whether there was one.
  virtual bool session_close(const platform::AppHandle& app, const std::string& ref) = 0;
  // Writes the chart's pending edits into its file or deck, keeping the session open; the
  // commit's report. `reference` is the trimmed reference as sent.
  virtual base::Task<ApiResult<base::json::Json>> commit_keeping_session(platform::AppHandle app,
                                                                         std::string reference) = 0;
};

struct ChartSurfaces {
  std::shared_ptr<BridgeCharts> bridge;
  std::shared_ptr<FileCharts> pptx_file;
  std::shared_ptr<FileCharts> gslides;
};

// The installed surfaces (the built-in ones until something else is installed).
ChartSurfaces chart_surfaces();
// Installs surfaces; a null member keeps the built-in one.
void chart_surfaces_set(ChartSurfaces surfaces);

// The built-in form of files and decks: no session open. (The bridge's is bridge_charts_live.)
std::shared_ptr<FileCharts> file_charts_unopened(std::string_view service_prefix);

// Whether the .pptx file chart has an editing session whose window still exists.
bool pptx_file_chart_session_get(const platform::AppHandle& app, const pptx_file::PptxFileChartRef& ref);

}  // namespace pelnor::api::handlers
