#pragma once
// The charts of .pptx files on disk, reached by their file chart references: reading a deck
// whole on the blocking pool, finding a picture, reading its chart data (from its open session
// first), opening its editing session in a hidden chart window, rendering it as its session
// shows it, and the surface through which the local API's chart handlers reach all of it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "api/chart_ops.h"
#include "api/handlers/surfaces.h"
#include "base/async.h"
#include "base/json_fwd.h"
#include "platform/shell/fwd.h"
#include "pptx_file/chart_read.h"
#include "pptx_file/chart_ref.h"
#include "pptx_file/package.h"
#include "pptx_file/target/chart_render.h"

namespace pelnor::pptx_file::target {

// The deck, read and opened on the blocking pool; the opening ends at its next part once `stop`
// is stopped or the Hub stops. Failures: (400, "Could not read <path>: <why>"), (400, the
// package's message), (503, "the package read was stopped"), (500, "the file job stopped: <why>").
base::Task<api::ApiResult<PptxPackage>> pptx_file_blocking(std::filesystem::path path, std::stop_token stop = {});
// pptx_file_blocking, read through `fd`: the deck's descriptor, which the caller opened and keeps open
// (a write reads the deck through the descriptor its lock is on).
base::Task<api::ApiResult<PptxPackage>> pptx_file_blocking_through(std::filesystem::path path, int fd, std::stop_token stop = {});

struct LoadedPicture {
  std::string deck_path;
  ChartPictureData picture;
};
// The picture of the reference in its deck as it is on disk now. Failures: the id lookup's 404,
// the read's, (404, the picture search's message).
base::Task<api::ApiResult<LoadedPicture>> pptx_file_load_picture(platform::AppHandle app, PptxFileChartRef ref);

// {"chart_data", "source"}: the open session's chart ("session"), else the picture's data
// ("tags" or "png"); a picture without data is the 422. Never opens a session.
base::Task<api::ApiResult<base::json::Json>> pptx_file_get_chart_data(platform::AppHandle app, PptxFileChartRef ref);

// The label of the chart's session window, opening it (under the open lock) when there is none.
// A picture without chart data gives the 422, naming the chart PNG it was made from when found.
base::Task<api::ApiResult<std::string>> pptx_file_open_chart(platform::AppHandle app, PptxFileChartRef ref);

// Opens the session window on `chart_data` (its canvas fitted to the picture's frame), records
// the session, warms the window up; a failed warm-up closes the session again and gives
// "<ref>: <why>". The caller holds the open lock.
base::Task<api::ApiResult<std::string>> pptx_file_open_chart_window(platform::AppHandle app, PptxFileChartRef ref,
                                                                    std::string deck_path, ChartPictureData picture,
                                                                    base::json::Json chart_data, bool unwritten);

// The chart as its session shows it, rendered at the session's frame; a render failure gives
// "<ref>: <why>" with its status.
base::Task<api::ApiResult<RenderedChart>> pptx_file_chart_png(platform::AppHandle app, PptxFileChartRef ref);

// The file charts as the local API's chart handlers reach them.
std::shared_ptr<api::handlers::FileCharts> pptx_file_charts_surface();

}  // namespace pelnor::pptx_file::target
