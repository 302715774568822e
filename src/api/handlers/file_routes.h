#pragma once
// The local API's file and deck routes: the charts of a .pptx file or a Google Slides deck, loading
// one into an editing session, committing edits, the open sessions, and the editor and project
// routes of the file tools. They reach the file and deck targets through file_services().
#include <optional>
#include <string>

#include "api/chart_ops.h"
#include "api/file_records.h"
#include "api/router.h"
#include "base/async.h"
#include "base/json.h"
#include "platform/shell/app.h"

namespace pelnor::api::handlers {

// Empty after trimming white space, or absent.
bool is_blank(const std::optional<std::string>& text);

// A Google Slides deck is named by a non-blank presentation_url, or by a preview_ref whose
// trimmed text begins with "gslides:"; anything else is a .pptx file.
bool names_google_deck(const std::optional<std::string>& presentation_url,
                       const std::optional<std::string>& preview_ref);

// A .pptx named by preview_ref alone that the Hub does not know (the file-id lookup's 404): the
// same status and words on every route that takes a preview_ref, a refusal that names it as
// unknown and says what to pass instead. Any other failure comes back as it was.
ApiFailure unknown_preview_ref_named(ApiFailure failure, const std::optional<std::string>& file_path,
                                     const std::optional<std::string>& preview_ref);

// The /mcp/file/charts reply or its failure.
base::Task<ApiResult<base::json::Json>> mcp_file_charts(platform::AppHandle app, FileTargetBody body);

// A Google file id that stays one path segment of a request (not "." or "..").
bool google_file_id_is_segment(std::string_view id);

// The eight actions of /mcp/file/editor, compared exactly.
bool is_editor_action(std::string_view action);

// Adds the handlers of the file, deck, editor, project and chart-template routes.
void bind_file_routes(HandlerTable& table);
void bind_file_sessions_route(HandlerTable& table);
void bind_file_charts_route(HandlerTable& table);
void bind_file_load_route(HandlerTable& table);
void bind_file_commit_route(HandlerTable& table);
void bind_editor_routes(HandlerTable& table);
void bind_chart_template_routes(HandlerTable& table);
void bind_inspect_routes(HandlerTable& table);
void bind_create_route(HandlerTable& table);
void bind_preview_route(HandlerTable& table);

}  // namespace pelnor::api::handlers
