/*
 * Writes chart changes back into a deck, on Google or in a .pptx file, and then shows the written
 * file in the editor. `commit_targets_deck` picks the service. The Google report is returned as it
 * comes, while a local one passes through the rewording of failures and the opening step. A dry
 * run skips both the session check and the opening.
 */
#include <utility>

#include "api/handlers/file_routes.h"
#include "api/handlers/file_services.h"
#include "api/handlers/handler_frame.h"
#include "api/replies.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;

// preview_ref decides before the chart references; only without it does the first chart
// reference name the deck.
bool commit_targets_deck(const FileCommitBody& body) {
  if (!is_blank(body.presentation_url)) return true;
  // Presence decides here, not content: a preview_ref that is present but empty still keeps the
  // chart references from being consulted.
  std::optional<std::string> named = body.preview_ref;
  if (!named && !body.chart_refs.empty()) named = body.chart_refs.front();
  return names_google_deck(std::nullopt, named);
}

base::Task<ApiResult<Json>> file_commit(platform::AppHandle app, FileCommitBody body, std::stop_token caller_gone) {
  if (!body.dry_run) {
    auto checking = session_refusal(app);
    if (auto refused = co_await std::move(checking)) co_return std::unexpected(std::move(*refused));
  }
  const auto services = file_services();
  if (commit_targets_deck(body)) {
    auto committing = services->gslides_commit(app, std::move(body));
    co_return co_await std::move(committing);
  }
  // These copies are made before `body` is moved into the commit; the failure texts and the
  // opening step need them afterwards. "show" counts as true when it is not given.
  const bool dry_run = body.dry_run;
  const bool show = body.show.value_or(true);
  const std::string target = body.file_path.value_or(body.preview_ref.value_or(""));
  const std::optional<std::string> file_path = body.file_path, preview_ref = body.preview_ref;
  auto committing = services->pptx_commit(app, std::move(body), std::move(caller_gone));
  auto report = co_await std::move(committing);
  if (!report) {
    report = std::unexpected(unknown_preview_ref_named(std::move(report).error(), file_path, preview_ref));
    // An error already marked as refused is final, so it is not tested again as a write failure.
    if (report.error().refused) co_return report;
    if (auto refused = write_failure_refusal(report.error().message, target, "copy the deck to a folder you can write to and send the call again with that file_path")) co_return std::unexpected(*refused);
    co_return report;
  }
  if (dry_run || !show || !report->is_object()) co_return report;
  const auto written = report->find("written");
  const auto path = report->find("file_path");
  // The file is opened only if the report has "written" equal to true and a file_path that is a
  // string; {"written": false} goes back unchanged.
  if (written == report->end() || *written != true || path == report->end() || !path->is_string()) co_return report;
  // The commit has succeeded by now, so a failure to open is told under "shown" and the report
  // stays a success.
  auto showing = services->editor_open_file(app, path->get<std::string>());
  auto shown = co_await std::move(showing);
  if (!shown) {
    (*report)["shown"] = "no (" + shown.error() + ")";
  } else {
    (*report)["shown"] = *shown ? "workspace" : "workspace, already open";
  }
  co_return report;
}

base::Task<Reply> file_commit_route(ApiCall call) {
  // The connection's end reaches a commit that waits for its deck: a cancelled call writes nothing.
  auto committing = file_commit(call.app, record_of<FileCommitBody>(call),
                                call.request ? call.request->client_gone : std::stop_token());
  // A call without a request carries an empty stop token, which never signals, so such a commit
  // cannot be cancelled through it.
  co_return reply_of(co_await std::move(committing));
}

}  // namespace

void bind_file_commit_route(HandlerTable& table) { table["handle_mcp_file_commit"] = file_commit_route; }

}  // namespace pelnor::api::handlers
