#pragma once
// The user's preferences of a saved connector. Their keys stand in the saved connector's own
// object: its reader takes them with `.flatten(&StoredConnector::prefs, connector_prefs_record())`.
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

}  // namespace pelnor::connectors
