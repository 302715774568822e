// The file charts behind the local API's chart handlers: the handlers name a chart by its
// canonical reference text and get sessions, chart data and the commit of /mcp/save from here.
#include "api/handlers/handler_frame.h"
#include "base/json.h"
#include "pptx_file/target/chart_sessions.h"
#include "pptx_file/target/file_charts.h"
#include "pptx_file/target/file_commit.h"
#include "pptx_file/target/file_ids.h"

namespace pelnor::pptx_file::target {
namespace {

using base::json::Json;

// Turns reference texts into parsed references and passes them on to the session, chart and commit
// functions. It has no fields: each call parses its text again, and the sessions stay in the
// shared map. A text that does not parse gives a 400 with the parser's message from the opening,
// picture and data calls, false from the two session calls, and nothing at all from `mark_dirty`.
class PptxFileCharts final : public api::handlers::FileCharts {
 public:
  bool session_open(const platform::AppHandle& app, const std::string& ref) override {
    auto parsed = pptx_file_chart_ref_parse(ref);
    // A session whose window has gone counts as not open here, although its record may still be in
    // the map.
    return parsed && pptx_file_chart_session(app, *parsed).has_value();
  }
  base::Task<api::ApiResult<std::string>> open_chart(platform::AppHandle app, std::string ref) override {
    auto parsed = pptx_file_chart_ref_parse(ref);
    if (!parsed) co_return api::api_failure(400, parsed.error());
    auto opening = pptx_file_open_chart(std::move(app), std::move(*parsed));
    co_return co_await std::move(opening);
  }
  base::Task<api::ApiResult<api::handlers::FramePicture>> chart_png(platform::AppHandle app, std::string ref) override {
    auto parsed = pptx_file_chart_ref_parse(ref);
    if (!parsed) co_return api::api_failure(400, parsed.error());
    auto rendering = pptx_file_chart_png(std::move(app), std::move(*parsed));
    auto rendered = co_await std::move(rendering);
    if (!rendered) co_return std::unexpected(rendered.error());
    co_return api::handlers::FramePicture{std::move(rendered->png), rendered->width, rendered->height};
  }
  base::Task<api::ApiResult<Json>> get_chart_data(platform::AppHandle app, std::string ref) override {
    auto parsed = pptx_file_chart_ref_parse(ref);
    if (!parsed) co_return api::api_failure(400, parsed.error());
    auto reading = pptx_file_get_chart_data(std::move(app), std::move(*parsed));
    co_return co_await std::move(reading);
  }
  void mark_dirty(const std::string& ref) override {
    if (auto parsed = pptx_file_chart_ref_parse(ref)) pptx_file_chart_session_mark_changed(*parsed);
  }
  bool session_close(const platform::AppHandle& app, const std::string& ref) override {
    auto parsed = pptx_file_chart_ref_parse(ref);
    return parsed && pptx_file_chart_session_close(app, *parsed);
  }
  base::Task<api::ApiResult<Json>> commit_keeping_session(platform::AppHandle app, std::string reference) override {
    FileCommitRequest request;
    // Copied, not moved: the text is parsed again below to find the deck's path if the commit
    // fails.
    request.chart_refs = {reference};
    request.keep_sessions = true;
    auto committing = pptx_file_commit(std::move(app), std::move(request));
    auto report = co_await std::move(committing);
    // Success and errors already marked as refused go back unchanged; only the other failures are
    // looked at for a write the system turned down.
    if (report || report.error().refused) co_return report;
    // A write the system did not take (a folder Hub may not write in, a full disk) is refused in
    // the words every road that writes the deck gives.
    const auto parsed = pptx_file_chart_ref_parse(reference);
    // A reference that does not parse becomes an empty path, which the next test skips just as it
    // skips an id with no known path. Either way the caller gets the commit's own error, not one
    // from this lookup.
    const auto path = parsed ? pptx_file_path_for_id(parsed->file_id) : api::ApiResult<std::string>(std::string());
    if (path && !path->empty()) {
      // Replaces the error only when the message is recognised as a write failure; otherwise the
      // commit's report is returned as it came.
      if (auto refused = api::handlers::write_failure_refusal(
              report.error().message, *path, "copy the deck to a folder you can write to and edit the copy")) {
        co_return std::unexpected(std::move(*refused));
      }
    }
    co_return report;
  }
};

}  // namespace

// Each call makes a new object, yet all of them see the same sessions, because those live in the
// process-wide map.
std::shared_ptr<api::handlers::FileCharts> pptx_file_charts_surface() { return std::make_shared<PptxFileCharts>(); }

}  // namespace pelnor::pptx_file::target
