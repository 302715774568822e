// The connections page's AI-assistant commands: the Hub's entry in an assistant's
// configuration (connect, disconnect), the status list, and the restart offer and restart.
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/app_paths.h"
#include "commands/table.h"
#include "connectors/ai_client_config.h"
#include "connectors/ai_client_status.h"
#include "mcp/app_location.h"
#include "platform/processes.h"
#include "windows/app_state.h"

namespace pelnor::commands {
namespace {

// The process table the commands look at: one the application manages (tests script one),
// else this machine's. In evaluation mode HALVESTROM_TEST_PROCESSES_UNDER keeps it to the
// programs of one folder, so that a test sees, and ends, only the programs it started there.
platform::ProcessTable& process_table(const platform::AppHandle& app, std::shared_ptr<platform::ProcessTable>& hold) {
  hold = app.try_state<platform::ProcessTable>();
  if (hold) return *hold;
  static const std::unique_ptr<platform::ProcessTable> system = [] {
    std::optional<std::filesystem::path> only_under;
    const char* folder = app::eval_home_override() ? std::getenv("HALVESTROM_TEST_PROCESSES_UNDER") : nullptr;
    if (folder != nullptr && *folder != '\0') only_under = std::filesystem::path(folder);
    return platform::system_process_table("/proc", std::move(only_under));
  }();
  return *system;
}

base::Clock& clock_of(const platform::AppHandle& app, std::shared_ptr<base::Clock>& hold) {
  hold = app.try_state<base::Clock>();
  return hold ? *hold : base::real_clock();
}

Outcome connect_answer(const platform::AppHandle& app, base::Result<connectors::McpConnectResult> result) {
  if (!result) return std::unexpected(std::move(result).error());
  (void)app.emit("mcp-connections-changed", Json(nullptr));
  return OrderedAnswer{connectors::mcp_connect_result_json(*result)};
}

}  // namespace

void register_ai_client_commands(CommandTable& table) {
  table.add("mcp_connect", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string provider = BASE_TRY(call.args().text("providerId"));
    return connect_answer(call.app(), connectors::mcp_connect(provider, mcp::mcp_locate_app_binary()));
  });
  table.add("mcp_disconnect", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string provider = BASE_TRY(call.args().text("providerId"));
    return connect_answer(call.app(), connectors::mcp_disconnect(provider));
  });
  table.add("mcp_list_connections", CommandKind::Sync, [](Invocation& call) -> Outcome {
    std::shared_ptr<platform::ProcessTable> hold;
    auto state = windows::app_state(call.app());
    auto rows = BASE_TRY(connectors::mcp_list_connections(state->mcp_client_status, process_table(call.app(), hold)));
    base::json::OrderedJson out = base::json::OrderedJson::array();
    for (const auto& row : rows) out.push_back(connectors::mcp_client_status_json(row));
    return OrderedAnswer{std::move(out)};
  });
  table.add("mcp_restart_offer", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string provider = BASE_TRY(call.args().text("providerId"));
    std::shared_ptr<platform::ProcessTable> hold;
    auto offer = BASE_TRY(connectors::mcp_restart_offer(provider, process_table(call.app(), hold)));
    return OrderedAnswer{connectors::restart_offer_json(offer)};
  });
  table.add("mcp_restart_client", CommandKind::Sync, [](Invocation& call) -> Outcome {
    const std::string provider = BASE_TRY(call.args().text("providerId"));
    std::shared_ptr<platform::ProcessTable> hold;
    std::shared_ptr<base::Clock> clock;
    BASE_TRY(connectors::mcp_restart_client(provider, process_table(call.app(), hold), clock_of(call.app(), clock)));
    return Answer(Json(nullptr));
  });
}

}  // namespace pelnor::commands
