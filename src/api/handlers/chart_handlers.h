#pragma once
// The local API's chart window routes, each a handler of the route table under its name:
// starting, creating and opening charts; waiting, operating, exporting, saving, applying and
// closing; the window list, the chart state and client sightings.
#include "api/router.h"

namespace pelnor::api::handlers {

// Puts every chart handler into `table` under its route-table name, replacing what was there.
void bind_chart_handlers(HandlerTable& table);

// The server's built-in handlers with the chart handlers bound in: what the Hub serves.
HandlerTable hub_handlers();

// One group each (chart_handlers_*.cpp).
void bind_opening_handlers(HandlerTable& table);
void bind_window_request_handlers(HandlerTable& table);
void bind_state_handlers(HandlerTable& table);
// The extension's and the add-in's routes (bridge_routes.cpp); after the others, whose window
// list it reuses.
void bind_bridge_handlers(HandlerTable& table);

}  // namespace pelnor::api::handlers
