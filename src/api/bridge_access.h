#pragma once
// Who may reach the local API and the bridge: the two token files of the product home folder
// (`mcp-token` for the local API, `browser-bridge-token` for the browser extension and the
// PowerPoint add-in), the switch that relaxes the first, the bridge token header check, the
// origins of the product's own extension and add-in, and the opt-in debug line writer.
//
// Token files hold a random UUID and a line feed. They are created mode 0600 as a complete
// temporary file linked to their name without replacing anything, so no reader ever sees an
// empty file and two first callers cannot make two tokens; a file that holds a token is never
// rewritten. Tokens never reach a log line or a message.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "api/http_types.h"
#include "base/result.h"

namespace pelnor::windows {
struct AppState;
}

namespace pelnor::api {

// The product home folder, created (the last level 0700, for the tokens) when missing.
// Failures: the folder lookup's error, "failed to create ~/.halvestrom: <error>" (the message
// names the folder so wherever it is).
base::Result<std::filesystem::path> product_home_ensure();

// The local API token: creates the product home folder (0700) and the file when missing, then
// reads the file and trims it. Read again whenever the file is not the one last read (another
// file at the name, another size or time stamp); else the last reading stands. Failures: the product home folder's
// error, "failed to create ~/.halvestrom: <error>", "failed to write mcp-token: <error>",
// "failed to read mcp-token: <error>", "mcp-token is empty".
base::Result<std::string> mcp_token_ensure();

// The same steps for `browser-bridge-token` (its own messages), then stores the token in the
// bridge token slot; "failed to lock bridge token" when the slot's lock is poisoned.
base::Result<std::string> browser_bridge_token_ensure(windows::AppState& state);

// The bridge token slot: the stored token (empty while there is none), or
// "failed to lock bridge token".
base::Result<std::string> bridge_token_get(windows::AppState& state);

// HALVESTROM_MCP_REQUIRE_AUTH, read at every call: false exactly for "0", "no", "NO", "off",
// "false" and "FALSE".
bool mcp_require_auth_enabled();

// A refusal of a bridge data route: the status and the message to answer with.
struct BridgeRefusal {
  int status;
  std::string message;
  bool operator==(const BridgeRefusal&) const = default;
};

// Checks the header "x-halvestrom-bridge-token" against the stored bridge token: nothing when
// the request may pass; 500 "bridge token unavailable" while no token is stored (or its lock is
// poisoned); 401 "invalid bridge token" when the header is missing or differs.
std::optional<BridgeRefusal> bridge_token_check(windows::AppState& state, const Request& request);

// The PowerPoint add-in channel whose origin equals `origin` ASCII case-insensitively, over
// the whole text, visiting the channels by name.
struct PptxChannel {
  std::string name;
  std::string addin_id;
  bool operator==(const PptxChannel&) const = default;
};
std::optional<PptxChannel> pptx_channel_for_origin(std::string_view origin);

// "chrome-extension://" (exact bytes) and then, up to the first "/", exactly one of the
// product's extension ids, ASCII case-insensitive.
bool chrome_extension_origin_allowed(std::string_view origin);

// HALVESTROM_MCP_DEBUG, read at every call: exactly "1", or "true" in any ASCII letter case.
bool mcp_debug_enabled();

// When the switch is on, writes "[mcp-adapter] <text>" as one line to standard error.
void mcp_debug_log(std::string_view text);

}  // namespace pelnor::api
