#pragma once
// The Hub's local HTTP API on 127.0.0.1: its start, the port file `mcp-port` in the product
// home folder that tells other processes the port, and that file's upkeep.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "api/router.h"
#include "api/server.h"
#include "base/result.h"
#include "platform/shell/fwd.h"

namespace pelnor::api {

inline constexpr std::uint16_t kMcpFixedPort = 5847;

// Builds the router over `handlers` (guards included), binds 127.0.0.1:5847 (port 0 in
// evaluation mode, and when 5847 cannot be had, silently), writes the port file and both token
// files, records the port in AppState, starts the secure listener and the serving task, and
// returns; it does not wait for serving to end.
// Failures: "failed to bind MCP http server: ...", "failed to get MCP server port: ...",
// the port file's and the token files' failures (see mcp_port_file_write, bridge_access.h).
base::Status mcp_http_serve(const platform::AppHandle& app, HandlerTable handlers = builtin_handlers());

// Serves `router` on a further listener at a port the system assigns on 127.0.0.1 and gives
// the port (tests and benchmarks with handlers of their own).
base::Result<std::uint16_t> api_listen_loopback(std::shared_ptr<const Router> router, ServerLimits limits = {});

// Writes the port's digits and a line feed to `mcp-port` in the product home folder (created
// when missing) and records the file in AppState. Failures: the product home folder's error,
// "failed to create ~/.halvestrom: ...", "failed to write mcp-port file: ...",
// "failed to lock mcp port path".
base::Status mcp_port_file_write(const platform::AppHandle& app, std::uint16_t port);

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
