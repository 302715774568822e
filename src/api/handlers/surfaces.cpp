/*
 * Keeps one process-wide set of chart surfaces behind a mutex and hands out copies of it. The
 * copies share ownership, so a surface in use stays alive when another set is installed meanwhile.
 * Until a set is installed, built-in forms serve; those for files and decks report no session and
 * answer 501 to what would need one.
 */
#include "api/handlers/surfaces.h"

#include <mutex>

#include "api/handlers/bridge_charts.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;

std::unexpected<ApiFailure> failure(int status, std::string message) {
  return std::unexpected(ApiFailure{status, std::move(message)});
}

// No session is ever open; what would need one answers in the server's stand-in form.
class UnopenedFiles final : public FileCharts {
 public:
  // The prefix only shapes the messages: "gslides" gives "gslides_open_chart is not built yet".
  explicit UnopenedFiles(std::string prefix) : prefix_(std::move(prefix)) {}
  bool session_open(const platform::AppHandle&, const std::string&) override { return false; }
  base::Task<ApiResult<std::string>> open_chart(platform::AppHandle, std::string) override {
    co_return failure(501, prefix_ + "_open_chart is not built yet");
  }
  base::Task<ApiResult<FramePicture>> chart_png(platform::AppHandle, std::string) override {
    co_return failure(501, prefix_ + "_chart_png is not built yet");
  }
  base::Task<ApiResult<Json>> get_chart_data(platform::AppHandle, std::string) override {
    co_return failure(501, prefix_ + "_get_chart_data is not built yet");
  }
  void mark_dirty(const std::string&) override {}
  bool session_close(const platform::AppHandle&, const std::string&) override { return false; }
  base::Task<ApiResult<Json>> commit_keeping_session(platform::AppHandle, std::string) override {
    co_return failure(501, prefix_ + "_commit is not built yet");
  }

 private:
  std::string prefix_;
};

std::mutex& surfaces_mutex() {
  static std::mutex m;
  return m;
}

// Returns a reference to the shared set, so the caller must hold surfaces_mutex for as long as it
// uses it.
ChartSurfaces& surfaces_installed() {
  static ChartSurfaces s{bridge_charts_live(), file_charts_unopened("pptx_file"),
                         file_charts_unopened("gslides")};
  return s;
}

}  // namespace

std::shared_ptr<FileCharts> file_charts_unopened(std::string_view service_prefix) {
  return std::make_shared<UnopenedFiles>(std::string(service_prefix));
}

bool pptx_file_chart_session_get(const platform::AppHandle& app, const pptx_file::PptxFileChartRef& ref) {
  return chart_surfaces().pptx_file->session_open(app, pptx_file::pptx_file_chart_ref_text(ref));
}

ChartSurfaces chart_surfaces() {
  std::lock_guard l(surfaces_mutex());
  return surfaces_installed();
}

// A null member puts the built-in form back, even over one installed earlier. bridge_charts_live
// runs under the lock here, so it must not call chart_surfaces: the mutex is not recursive.
void chart_surfaces_set(ChartSurfaces surfaces) {
  std::lock_guard l(surfaces_mutex());
  ChartSurfaces& s = surfaces_installed();
  s.bridge = surfaces.bridge ? std::move(surfaces.bridge) : bridge_charts_live();
  s.pptx_file = surfaces.pptx_file ? std::move(surfaces.pptx_file) : file_charts_unopened("pptx_file");
  s.gslides = surfaces.gslides ? std::move(surfaces.gslides) : file_charts_unopened("gslides");
}

}  // namespace pelnor::api::handlers
