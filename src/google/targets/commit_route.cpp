#include "google/targets/commit_route.h"

#include <utility>

#include "api/handlers/handler_frame.h"
#include "base/text.h"
#include "pptx_file/target/file_commit.h"

namespace pelnor::google::targets {
namespace {

base::Task<api::Reply> file_commit(api::ApiCall call) {
  api::FileCommitBody body = api::handlers::record_of<api::FileCommitBody>(call);
  if (file_commit_targets_gslides(body)) {
    auto committing = gslides_commit(call.app, file_commit_gslides_request(std::move(body)));
    co_return api::handlers::reply_of(co_await std::move(committing));
  }
  pptx_file::target::FileCommitRequest request;
  request.file_path = std::move(body.file_path);
  request.preview_ref = std::move(body.preview_ref);
  request.chart_refs = std::move(body.chart_refs);
  request.slide_edits = std::move(body.slide_edits);
  request.dry_run = body.dry_run;
  auto committing = pptx_file::target::pptx_file_commit(call.app, std::move(request));
  co_return api::handlers::reply_of(co_await std::move(committing));
}

}  // namespace

bool file_commit_targets_gslides(const api::FileCommitBody& body) {
  if (body.presentation_url && !base::trim(*body.presentation_url).empty()) return true;
  std::optional<std::string_view> named;
  if (body.preview_ref) {
    named = *body.preview_ref;
  } else if (!body.chart_refs.empty()) {
    named = body.chart_refs.front();
  }
  return named && base::trim(*named).starts_with("gslides:");
}

GslidesCommitRequest file_commit_gslides_request(api::FileCommitBody body) {
  GslidesCommitRequest request;
  request.target = body.presentation_url ? std::move(body.presentation_url) : std::move(body.preview_ref);
  request.chart_refs = std::move(body.chart_refs);
  request.slide_edits = std::move(body.slide_edits);
  request.dry_run = body.dry_run;
  return request;
}

void bind_file_commit_handler(api::HandlerTable& table) { table["handle_mcp_file_commit"] = file_commit; }

}  // namespace pelnor::google::targets
