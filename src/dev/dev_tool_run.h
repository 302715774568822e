#pragma once
// One developer tool call: the switch, the tool, the call's duration and its log entry in the
// MCP tool-call conversation of the project that holds the path.
#include <string_view>

#include "base/async.h"
#include "base/json.h"
#include "platform/shell/app.h"
#include "projects/workspaces.h"

namespace pelnor::dev {

inline constexpr std::string_view kDevToolsetOff = "The dev toolset is off. Launch Hub with HALVESTROM_DEV_TOOLS=1.";
inline constexpr std::size_t kLogTextLimit = 2000;

// The tool's text or failure message; the path of every tool goes through the path check
// against the project roots first. `runtime` runs run_shell's wait on its blocking pool.
base::Task<base::Result<std::string>> dev_tool_dispatch(base::Runtime& runtime, std::string name,
                                                        base::json::Json args, std::vector<std::filesystem::path> roots);

// The call request {"tool": name, "args": {...}} to the reply {ok, text or error, duration_ms}
// (keys sorted, as the local API writes every reply).
// A missing or unknown tool fails with "Unknown tool: <name>"; missing args read as {}.
base::Task<base::json::Json> dev_tool_run(platform::AppHandle app, base::Runtime& runtime,
                                                 base::json::Json request,
                                                 projects::WorkspaceStore& store = projects::workspace_store());

// Stores the call in the project's MCP conversation and tells the pages ("mcp-log-appended");
// nothing when the path or cwd names nothing inside a project. Never fails.
void dev_tool_log_call(const platform::AppHandle& app, projects::WorkspaceStore& store, std::string_view tool,
                       const base::json::Json& args, bool ok, std::string_view result, std::uint64_t duration_ms);

}  // namespace pelnor::dev
