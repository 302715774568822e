#include "connectors/connector_prefs.h"

namespace pelnor::connectors {

const base::json::Record<ConnectorPrefs>& connector_prefs_record() {
  static const auto record = base::json::Record<ConnectorPrefs>("ConnectorPrefs")
                                 .optional("enabled", &ConnectorPrefs::enabled)
                                 .optional("disabled_tools", &ConnectorPrefs::disabled_tools)
                                 .optional("always_allow", &ConnectorPrefs::always_allow);
  return record;
}

}  // namespace pelnor::connectors
