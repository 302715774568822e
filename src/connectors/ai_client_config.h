#pragma once
// The Hub's entry "pelnor" in the AI assistants' configuration files: reading those files
// (JSON files by the JSON5 rules, the TOML file through its text editor), writing the entry
// and removing it.
//
// Files are replaced atomically (temporary file beside them, fsync, rename), following a
// symbolic link so that it stays a link, keeping the file's permission bits (a new file is
// 0600). Just before the replacement the file is read again: when the assistant changed it
// since it was read, the change is applied again to the new content once; a second change
// fails "Could not write <path>: the file changed while Hub was writing it" and writes nothing.
// A file that does not read or parse is never written.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "connectors/ai_client_toml.h"
#include "connectors/ai_clients.h"

namespace pelnor::connectors {

// The top-level object: empty when the file is missing or holds only white space. Errors:
// "Could not read <path>: <reason>", "Existing <path> is not valid JSON/JSONC: <reason>",
// "<path> root must be an object.".
base::Result<base::json::Json> mcp_config_read_json(const std::filesystem::path& path);
// The entry as the status reads it; the same read errors, and
// "Existing <path> is not valid TOML: <reason>".
base::Result<TomlEntryView> mcp_config_read_toml(const std::filesystem::path& path);
// The "mcpServers" object, inserted empty when missing; "mcpServers must be an object.".
base::Result<base::json::Json*> mcp_json_servers_map(base::json::Json& root);

// What `mcp_connect` and `mcp_disconnect` answer: {id, connected, message, restartHint}.
struct McpConnectResult {
  std::string id;
  bool connected = false;
  std::string message;
  std::string restart_hint;
};
base::json::OrderedJson mcp_connect_result_json(const McpConnectResult& result);

// For tests: runs just before a file is replaced (once per attempt).
struct ConfigWriteHooks {
  std::function<void(const std::filesystem::path&)> before_replace;
};

// Writes the Hub's entry (its executable with "--mcp") into the assistant's file. The home
// folder's error comes first, then the provider id's.
base::Result<McpConnectResult> mcp_connect(std::string_view provider_id, const std::string& executable,
                                           const ConfigWriteHooks& hooks = {});
base::Result<McpConnectResult> mcp_disconnect(std::string_view provider_id, const ConfigWriteHooks& hooks = {});

}  // namespace pelnor::connectors
