#pragma once
// The Hub's local HTTP API on 127.0.0.1: its start, the port file `mcp-port` in the product
// home folder that tells other processes the port, and that file's upkeep. The routes arrive
// with the local API; until then every request is answered 404.
#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/result.h"
#include "platform/shell/app.h"

namespace pelnor::api {

inline constexpr std::uint16_t kMcpFixedPort = 5847;

// Binds 127.0.0.1:5847 (port 0 in evaluation mode, and when 5847 cannot be had), writes the
// port file, records the port in AppState and starts serving on the Hub runtime.
// Failures: "failed to bind MCP http server: ...", "failed to get MCP server port: ...",
// the product home folder's error, "failed to create ~/.halvestrom: ...",
// "failed to write mcp-port file: ...", "failed to lock mcp port path".
base::Status mcp_http_serve(const platform::AppHandle& app);

// The port named by a port file: trimmed, an optional "+" and decimal digits, 1 to 65535.
std::optional<std::uint16_t> mcp_port_file_read(const std::filesystem::path& file);

// Rewrites the port file when it is missing, unreadable or names another port; true when it
// wrote. Does nothing before the server is bound.
bool mcp_port_file_refresh(const platform::AppHandle& app);

// Forever: wait 5 s, refresh (until the runtime stops).
void mcp_port_file_task(platform::AppHandle app);

// On the exit event: removes the recorded port file unless it names another valid port.
void port_file_remove_on_exit(const platform::AppHandle& app);

}  // namespace pelnor::api
