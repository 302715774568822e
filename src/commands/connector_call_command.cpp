// `connectors_call`: the chat runs one tool of a connector. The connector and the tool must be
// switched on; a failed call stops the session, and a server asking for sign-in becomes an
// instruction for the user (the connector is marked as needing sign-in).
#include <algorithm>

#include <nlohmann/json.hpp>

#include "commands/connector_answers.h"
#include "connectors/connector_connect.h"
#include "connectors/connector_policy.h"
#include "connectors/connector_session.h"
#include "connectors/tool_result.h"

namespace pelnor::commands {

namespace {

using connectors::ConnectorsState;

// Both switches are checked before connecting, so a refused call opens no session. The strings are
// taken by value because `id` is still needed after several suspensions.
base::Task<Outcome> call_tool(ConnectorsState& state, base::Runtime& rt, platform::AppHandle app, std::string id,
                              std::string tool, Json arguments) {
  auto found = co_await connectors::connectors_find(state, rt, app, id);
  if (!found) co_return Outcome(std::unexpected(found.error()));
  auto [connector, policy] = std::move(*found);
  if (!connector.enabled) co_return Outcome(base::fail(connector.name + " is switched off."));
  // Only names on the disabled list are refused, by exact match: with {"send"} on it, "send" stops
  // here while "search" goes on, as would a name the connector doesn't have.
  if (std::ranges::find(connector.disabled_tools, tool) != connector.disabled_tools.end())
    co_return Outcome(base::fail(tool + " is switched off for " + connector.name + "."));
  // Copied now because the connector is moved away on the next line and the sign-in message still
  // needs its name.
  const std::string name = connector.name;
  auto session = co_await connectors::connector_connect(state, rt, std::move(connector), std::move(policy));
  if (!session) co_return Outcome(std::unexpected(session.error()));
  Json params = {{"name", tool}, {"arguments", std::move(arguments)}};
  auto result = co_await connectors::connector_request(*session, "tools/call", std::move(params));
  // Lets go of this call's handle before the failure path stops the session.
  session->reset();
  if (!result) {
    // Runs for each kind of request error; only afterwards is a needed sign-in told apart from the
    // rest.
    co_await connectors::connector_session_stop(state, id);
    if (result.error().kind != connectors::ConnectorError::Kind::sign_in_needed)
      co_return Outcome(base::fail(result.error().text));
    {
      // The lock covers just the map write. The metadata stored under this id is what
      // `connectors_sign_in` later reads as its hint.
      auto held = co_await state.connectors_lock.acquire();
      state.maps.sign_in[id] = result.error().resource_metadata;
    }
    co_return Outcome(base::fail("Sign in to " + name + " in Settings \u2192 Connectors, then try again."));
  }
  co_return Outcome(OrderedAnswer{connectors::mcp_tool_result_to_json(connectors::connector_tool_result(*result))});
}

}  // namespace

void register_connector_call_command(CommandTable& table) {
  table.add("connectors_call", CommandKind::Async, [](Invocation& call) -> Outcome {
    auto state = BASE_TRY(connectors_state_of(call));
    std::string id = BASE_TRY(call.args().text("id"));
    std::string tool = BASE_TRY(call.args().text("tool"));
    Json arguments = BASE_TRY(call.args().json("arguments"));
    base::Runtime& rt = connectors_runtime();
    // The coroutine holds a plain reference to the state. The local `state` pointer keeps it
    // alive, because block_on returns only when the coroutine is done.
    return rt.block_on(call_tool(*state, rt, call.app(), std::move(id), std::move(tool), std::move(arguments)));
  });
}

}  // namespace pelnor::commands
