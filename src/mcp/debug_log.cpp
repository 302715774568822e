/*
 * Sends debug text to the log only while an environment variable asks for it; with the variable
 * unset, the text is dropped silently.
 */
#include "mcp/debug_log.h"

#include <cstdlib>

#include "base/log.h"
#include "base/text.h"

namespace pelnor::mcp {

bool mcp_debug_enabled() {
  const char* raw = std::getenv("HALVESTROM_MCP_DEBUG");
  if (raw == nullptr) return false;
  const std::string_view v(raw);
  return v == "1" || base::equals_ignore_ascii_case(v, "true");
}

void mcp_debug_log(std::string_view text) {
  if (mcp_debug_enabled()) base::log("mcp-adapter", text);
}

}  // namespace pelnor::mcp
