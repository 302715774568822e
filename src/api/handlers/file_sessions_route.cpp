#include <utility>

#include "api/handlers/file_routes.h"
#include "api/handlers/file_services.h"
#include "api/replies.h"

namespace pelnor::api::handlers {
namespace {

// The .pptx sessions and active presentation, with the Google Slides sessions and tabs beside
// them; each target lists its own map under its own lock, one after the other. "editor_page"
// tells the assistant's tools whether a page hosts the Hub's editor, so that where none does
// they take the native routes for a local deck instead of the editor's.
base::Task<Reply> file_sessions(ApiCall call) {
  const auto services = file_services();
  base::json::Json reply = services->pptx_active_presentation();
  reply["google_slides"] = services->gslides_sessions_report(call.app);
  reply["editor_page"] = services->editor_page_present(call.app);
  co_return json_response(reply);
}

}  // namespace

void bind_file_sessions_route(HandlerTable& table) { table["handle_mcp_file_sessions"] = file_sessions; }

}  // namespace pelnor::api::handlers
