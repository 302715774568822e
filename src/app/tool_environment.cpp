/*
 * Chooses the environment from two variables, read anew on each call.
 */
#include "app/tool_environment.h"

#include <cstdlib>
#include <string>

#include "base/text.h"

namespace pelnor::app {

ToolEnvironment mcp_tool_environment() {
  const char* value = std::getenv("HALVESTROM_ENV");
  // Only an unset or invalid first variable leads to the second; one that is set but empty is
  // valid and gives production.
  if (value == nullptr || !base::is_valid_utf8(value)) value = std::getenv("HALVESTROM_HUB_ENV");
  if (value == nullptr) return ToolEnvironment::production;
  std::string text(base::trim(value));
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text == "acceptance" ? ToolEnvironment::acceptance : ToolEnvironment::production;
}

}  // namespace pelnor::app
