#pragma once
// The user's preferences of a saved connector. Their keys stand in the saved connector's own
// object: its reader takes them with `.flatten(&StoredConnector::prefs, connector_prefs_record())`.
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"

namespace pelnor::connectors {

struct ConnectorPrefs {
  bool enabled = true;
  std::vector<std::string> disabled_tools;
  std::vector<std::string> always_allow;
  bool operator==(const ConnectorPrefs&) const = default;
};

const base::json::Record<ConnectorPrefs>& connector_prefs_record();

// A tool switched on or off (`enabled`) and marked always allowed or not (`always_allow`); an
// absent flag leaves its list alone. Every earlier occurrence of the name goes first, so a name
// stands at most once, at the end.
void connector_prefs_apply_tool(ConnectorPrefs& prefs, const std::string& tool, std::optional<bool> enabled,
                                std::optional<bool> always_allow);

}  // namespace pelnor::connectors
