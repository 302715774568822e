#pragma once
// Conversations: one JSON file per conversation in the app data folder's "conversations"
// folder, its summary in the workspace store, and the project's MCP conversation whose
// "mcp_log" (newest 500 records) belongs to the native side.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/json_fwd.h"
#include "base/result.h"
#include "projects/workspaces.h"

namespace pelnor::projects {

inline constexpr std::size_t kMcpLogLimit = 500;

// "Invalid conversation id." unless the id is ASCII letters, digits and "-".
base::Result<std::filesystem::path> conversation_path(std::string_view id);
// The file's JSON; an empty object when there is none. A file that is not JSON is kept aside
// (renamed and logged) and counts as missing.
base::Result<base::json::Json> conversation_read_json(const std::filesystem::path& path,
                                                      base::Clock& clock = base::real_clock());

base::Result<base::json::Json> create_conversation(std::string_view workspace_id,
                                                   WorkspaceStore& store = workspace_store());
base::Result<base::json::Json> load_conversation(std::string_view conversation_id);
base::Status save_conversation(std::string_view conversation_id, std::string_view title, base::json::Json body,
                               WorkspaceStore& store = workspace_store());
base::Status delete_conversation(std::string_view conversation_id, WorkspaceStore& store = workspace_store());
base::Status set_conversation_merged(std::string_view conversation_id, std::optional<std::string> into,
                                     WorkspaceStore& store = workspace_store());

// The id of the project's MCP conversation, made (and saved) when missing; the caller holds
// the store lock. Gives the id and whether it was made.
std::pair<std::string, bool> mcp_conversation_find_or_add(Index& index, const std::string& workspace_id,
                                                          int64_t now_ms);
// (conversation id, project folder) of the project holding `path`, or none.
std::optional<std::pair<std::string, std::string>> project_mcp_conversation_ensure(
    std::string_view path, WorkspaceStore& store = workspace_store());
// The five-key answer the file tools' editor reads for a call on a project folder.
base::Result<base::json::Json> project_mcp_conversation(std::string_view path,
                                                        WorkspaceStore& store = workspace_store());
base::Status conversation_append_mcp_log(std::string_view conversation_id, base::json::Json record,
                                         WorkspaceStore& store = workspace_store());

}  // namespace pelnor::projects
