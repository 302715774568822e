// Page commands of team sharing: the sharing state, a refresh, and the pass-through call.
#include "commands/table.h"
#include "commands/wrapper.h"
#include "sharing/sharing_cache.h"
#include "sharing/sharing_call.h"
#include "sharing/sharing_sync.h"

namespace pelnor::commands {

void register_sharing_commands(CommandTable& table) {
  bind_wrapper(table, "sharing_state", [](WrappedCall& call) -> Outcome { return sharing::sharing_state(call.app()); });
  table.add("sharing_refresh", CommandKind::Async,
            [](Invocation& call) -> Outcome { return sharing::sharing_refresh(call.app()); });
  table.add("sharing_call", CommandKind::Async, [](Invocation& call) -> Outcome {
    std::string method = BASE_TRY(call.args().text("method"));
    std::string path = BASE_TRY(call.args().text("path"));
    std::optional<Json> body = BASE_TRY(call.args().optional_json("body"));
    std::optional<bool> via_agent = BASE_TRY(call.args().optional_boolean("viaAgent"));
    return BASE_TRY(sharing::sharing_call(call.app(), method, path, body, via_agent.value_or(false)));
  });
}

}  // namespace pelnor::commands
