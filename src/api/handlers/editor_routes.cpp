/*
 * Passes editor actions on to the editor service and lists the projects that have templates. An
 * editor call goes through the session check, then the check of its action name, and only then
 * reaches the service, so a signed-out caller hears about the sign-in before a misspelt action.
 * The time spent on the session check is logged.
 */
#include <array>
#include <chrono>
#include <utility>

#include "api/handlers/file_routes.h"
#include "api/handlers/file_services.h"
#include "api/handlers/handler_frame.h"
#include "api/replies.h"
#include "base/log.h"
#include "projects/hub_project_links.h"

namespace pelnor::api::handlers {
namespace {

using base::json::Json;

// The size is written out, so it has to change with the list: a size larger than the list would
// leave empty entries, and `is_editor_action` would then accept an empty action.
constexpr std::array<std::string_view, 8> kEditorActions = {"open",   "call",       "save",        "tools",
                                                            "close",  "create",     "office_call", "project_call"};

base::Task<ApiResult<Json>> file_editor(platform::AppHandle app, EditorCallBody body) {
  const auto started = std::chrono::steady_clock::now();
  base::log("mcp-editor", body.action + " request: checking sign-in");
  auto checking = session_refusal(app);
  if (auto refused = co_await std::move(checking)) co_return std::unexpected(std::move(*refused));
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
  base::log("mcp-editor", body.action + " request: signed in after " + std::to_string(waited) + " ms");
  if (!is_editor_action(body.action)) co_return api_failure(400, "Unknown action " + body.action + ".");
  const auto services = file_services();
  // Both values are taken before `body` is moved into the call, because the failure branch below
  // still needs them.
  const bool creating = body.action == "create";
  const std::string path = body.file_path;
  auto calling = services->editor_call(app, std::move(body));
  auto answer = co_await std::move(calling);
  if (!answer) {
    // Only "create" has its write failures turned into a refusal that suggests another file_path;
    // the other actions return the service's error as a 400.
    if (creating) {
      if (auto refused = write_failure_refusal(answer.error(), path, "choose a file_path in a folder you can write to"))
        co_return std::unexpected(*refused);
    }
    co_return api_failure(400, std::move(answer).error());
  }
  co_return std::move(*answer);
}

base::Task<Reply> file_editor_route(ApiCall call) {
  auto calling = file_editor(call.app, record_of<EditorCallBody>(call));
  co_return reply_of(co_await std::move(calling));
}

base::Task<Reply> file_projects_route(ApiCall) { co_return json_response(projects::projects_with_templates()); }

}  // namespace

// The match is exact and case-sensitive: "save" is known, "Save" is not.
bool is_editor_action(std::string_view action) {
  for (std::string_view known : kEditorActions) {
    if (known == action) return true;
  }
  return false;
}

void bind_editor_routes(HandlerTable& table) {
  table["handle_mcp_file_editor"] = file_editor_route;
  table["handle_mcp_file_projects"] = file_projects_route;
}

}  // namespace pelnor::api::handlers
