/*
 * Connects the two Google Docs handler names to coroutines that turn an API call into a typed
 * body, await gdocs_commit or gdocs_inspect, and convert the outcome to a reply. The commit route
 * first awaits the session check and stops if it refuses.
 */
#include "google/targets/docs_routes.h"

#include <utility>

#include "api/handlers/handler_frame.h"
#include "api/document_records.h"
#include "api/replies.h"
#include "base/text.h"
#include "google/targets/docs_commit.h"

namespace pelnor::google::targets {
namespace {

// A GoogleFailure is a pair whose first part goes out as the reply's status and whose second is
// its message.
api::Reply reply_of(std::expected<base::json::Json, GoogleFailure> outcome) {
  if (!outcome) return api::failure_reply(outcome.error().first, std::move(outcome.error().second));
  return api::json_response(*outcome);
}

base::Task<api::Reply> commit_route(api::ApiCall call) {
  api::GDocsCommitBody body = api::handlers::record_of<api::GDocsCommitBody>(call);
  auto checking = api::handlers::session_refusal(call.app);
  if (auto refused = co_await std::move(checking)) co_return api::failure_reply(refused->status, refused->message);
  // The commit names its document from document_url when that is not blank, else preview_ref.
  if (!body.document_url || base::trim(*body.document_url).empty()) body.document_url = std::move(body.preview_ref);
  // Cleared in both cases: moving from an optional leaves it engaged, and an unused reference must
  // not reach gdocs_commit beside document_url.
  body.preview_ref.reset();
  auto committing = gdocs_commit(call.app, std::move(body));
  auto outcome = co_await std::move(committing);
  co_return reply_of(std::move(outcome));
}

base::Task<api::Reply> inspect_route(api::ApiCall call) {
  auto inspecting = gdocs_inspect(call.app, api::handlers::record_of<api::GDocsInspectBody>(call));
  auto outcome = co_await std::move(inspecting);
  co_return reply_of(std::move(outcome));
}

}  // namespace

void bind_gdocs_handlers(api::HandlerTable& table) {
  table["handle_mcp_gdocs_commit"] = commit_route;
  table["handle_mcp_gdocs_inspect"] = inspect_route;
}

}  // namespace pelnor::google::targets
