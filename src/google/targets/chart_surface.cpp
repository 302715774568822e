// The handlers name a deck chart by its reference text; sessions, chart data and renders come
// from the chart sessions; saving writes the chart back through the Slides commit.
#include "google/targets/chart_surface.h"

#include "base/json.h"
#include "google/targets/chart_sessions.h"
#include "google/targets/commit.h"

namespace pelnor::google::targets {
namespace {

using base::json::Json;

// Adapts the chart sessions to the FileCharts interface and holds no state of its own. Methods
// that return a task turn a reference that does not parse into a 400 carrying the parser's
// message; the plain ones treat it as a chart without a session. The exception is
// commit_keeping_session, which leaves parsing to the commit.
class GslidesCharts final : public api::handlers::FileCharts {
 public:
  bool session_open(const platform::AppHandle& app, const std::string& ref) override {
    auto parsed = gslides_chart_ref_parse(ref);
    // A malformed reference answers false here, just like a well-formed one without a session.
    return parsed && gslides_has_session(app, *parsed);
  }
  base::Task<api::ApiResult<std::string>> open_chart(platform::AppHandle app, std::string ref) override {
    auto parsed = gslides_chart_ref_parse(ref);
    if (!parsed) co_return api::api_failure(400, parsed.error());
    auto opening = gslides_open_chart(std::move(app), std::move(*parsed));
    co_return co_await std::move(opening);
  }
  base::Task<api::ApiResult<api::handlers::FramePicture>> chart_png(platform::AppHandle app, std::string ref) override {
    auto parsed = gslides_chart_ref_parse(ref);
    if (!parsed) co_return api::api_failure(400, parsed.error());
    auto rendering = gslides_render_session_chart(std::move(app), std::move(*parsed));
    auto rendered = co_await std::move(rendering);
    // The failure passes through unchanged, so the status and the "<ref>: <why>" text of the
    // render reach the caller.
    if (!rendered) co_return std::unexpected(rendered.error());
    co_return api::handlers::FramePicture{std::move(rendered->png), rendered->width, rendered->height};
  }
  base::Task<api::ApiResult<Json>> get_chart_data(platform::AppHandle app, std::string ref) override {
    auto parsed = gslides_chart_ref_parse(ref);
    if (!parsed) co_return api::api_failure(400, parsed.error());
    auto reading = gslides_get_chart_data(std::move(app), std::move(*parsed));
    co_return co_await std::move(reading);
  }
  void mark_dirty(const std::string& ref) override {
    // There is no way to report a failure from here, so a reference that does not parse is dropped
    // silently.
    if (auto parsed = gslides_chart_ref_parse(ref)) gslides_mark_unwritten(*parsed);
  }
  bool session_close(const platform::AppHandle& app, const std::string& ref) override {
    auto parsed = gslides_chart_ref_parse(ref);
    return parsed && gslides_chart_session_close(app, *parsed);
  }
  // Runs a full commit with this one chart and no slide edits. With no target set, the commit
  // takes the deck from this reference, and from_save makes it mark the session written instead of
  // closing it.
  base::Task<api::ApiResult<Json>> commit_keeping_session(platform::AppHandle app, std::string ref) override {
    GslidesCommitRequest request;
    request.chart_refs.push_back(std::move(ref));
    request.from_save = true;
    auto committing = gslides_commit(std::move(app), std::move(request));
    co_return co_await std::move(committing);
  }
};

}  // namespace

std::shared_ptr<api::handlers::FileCharts> gslides_charts_surface() { return std::make_shared<GslidesCharts>(); }

}  // namespace pelnor::google::targets
