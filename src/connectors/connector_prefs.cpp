#include "connectors/connector_prefs.h"

namespace pelnor::connectors {

const base::json::Record<ConnectorPrefs>& connector_prefs_record() {
  static const auto record = base::json::Record<ConnectorPrefs>("ConnectorPrefs")
                                 .optional("enabled", &ConnectorPrefs::enabled)
                                 .optional("disabled_tools", &ConnectorPrefs::disabled_tools)
                                 .optional("always_allow", &ConnectorPrefs::always_allow);
  return record;
}

void connector_prefs_apply_tool(ConnectorPrefs& prefs, const std::string& tool, std::optional<bool> enabled,
                                std::optional<bool> always_allow) {
  if (enabled) {
    std::erase(prefs.disabled_tools, tool);
    if (!*enabled) prefs.disabled_tools.push_back(tool);
  }
  if (always_allow) {
    std::erase(prefs.always_allow, tool);
    if (*always_allow) prefs.always_allow.push_back(tool);
  }
}

}  // namespace pelnor::connectors
