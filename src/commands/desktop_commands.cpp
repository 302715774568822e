// The commands of the Hub's native face: the hub commands and connection status that pages
// take, and the context menus they show.
#include "commands/table.h"
#include "commands/wrapper.h"
#include "desktop/context_menu.h"
#include "desktop/context_menu_request.h"
#include "desktop/hub_status.h"

namespace pelnor::commands {

void register_hub_status_commands(CommandTable& table) {
  bind_wrapper(table, "take_hub_command", [](WrappedCall& call) -> Outcome {
    auto command = desktop::hub_command_take(call.app());
    if (!command) return Answer(Json(nullptr));
    return Answer(OrderedAnswer{desktop::hub_command_json(*command)});
  });
  bind_wrapper(table, "hub_connection_status", [](WrappedCall& call) -> Outcome {
    return Answer(OrderedAnswer{desktop::hub_connection_status(call.app())});
  });
}

void register_context_menu_commands(CommandTable& table) {
  table.add("show_context_menu", CommandKind::Sync, [](Invocation& call) -> Outcome {
    auto window = BASE_TRY(call.window());
    auto request = BASE_TRY(call.args().record<desktop::ContextMenuRequest>("request", desktop::context_menu_request_read));
    BASE_TRY_VOID(desktop::show_context_menu(call.app(), window, request));
    return Answer(Json(nullptr));
  });
}

}  // namespace pelnor::commands
