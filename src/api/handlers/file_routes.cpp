/*
 * Passes one handler table to the binder of each route group in turn, so a new group needs its own
 * call here.
 */
#include "api/handlers/file_routes.h"

namespace pelnor::api::handlers {

void bind_file_routes(HandlerTable& table) {
  bind_file_sessions_route(table);
  bind_file_charts_route(table);
  bind_file_load_route(table);
  bind_file_commit_route(table);
  bind_inspect_routes(table);
  bind_create_route(table);
  bind_editor_routes(table);
  bind_preview_route(table);
  bind_chart_template_routes(table);
}

}  // namespace pelnor::api::handlers
