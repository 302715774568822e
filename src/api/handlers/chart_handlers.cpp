#include "api/handlers/chart_handlers.h"
#include "api/handlers/file_routes.h"

namespace pelnor::api::handlers {

void bind_chart_handlers(HandlerTable& table) {
  bind_opening_handlers(table);
  bind_window_request_handlers(table);
  bind_state_handlers(table);
  bind_bridge_handlers(table);
  bind_file_routes(table);
}

HandlerTable hub_handlers() {
  HandlerTable table = builtin_handlers();
  bind_chart_handlers(table);
  return table;
}

}  // namespace pelnor::api::handlers
