#pragma once
// What the connectors page and the chat are shown: the connectors state {policy, connectors}
// built afresh from the policy, connectors.json, the secrets and the live maps; the chat slug
// of a connector; the limit on a tool result's text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/async.h"
#include "base/json.h"
#include "connectors/connector_secrets.h"
#include "connectors/connector_store.h"
#include "connectors/connectors_state.h"

namespace pelnor::platform {
class AppHandle;
}

namespace pelnor::connectors {

struct ConnectorToolInfo {
  std::string name;
  std::string description;
  bool read_only = false;
  bool enabled = true;
  bool always_allow = false;
};

struct ConnectorView {
  ConnectorEntry entry;
  bool has_secret = false;
  bool signed_in = false;
  std::optional<std::string> refusal;
  std::string status;  // "blocked", "off", "sign_in", "error", "connected", "idle"
  std::optional<std::string> error;
  std::optional<std::vector<ConnectorToolInfo>> tools;
};

struct ConnectorsPageState {
  bool managed = false;
  bool allow_custom = true;
  bool allow_local = true;
  std::vector<std::string> allowlist;
  std::vector<ConnectorView> connectors;
};

// One entry from the connector, its secret and the live maps (read under the connectors lock).
ConnectorView connector_view(const ConnectorEntry& entry, const ConnectorPolicy& policy, const Secret& secret,
                             const ConnectorsMaps& maps);
// Secrets are read before the connectors lock is taken; the store is a read-only snapshot.
base::Task<ConnectorsPageState> connectors_sync_org(ConnectorsState& state, base::Runtime& rt,
                                                    const platform::AppHandle& app, bool refresh);
// {"policy": {...}, "connectors": [...]}, keys in record order, absent values null.
base::json::OrderedJson connectors_state_json(const ConnectorsPageState& page);

// Lower-cased, ASCII letters and digits kept, other runs one "_", trimmed of "_", cut to 20
// bytes, "connector" when empty; a number appended while the slug is already given.
std::string connector_chat_slug(std::string_view name, const std::vector<std::string>& given);

inline constexpr std::size_t kToolTextMax = 24000;
// At most 24000 characters pass unchanged; a longer text is cut with a note.
std::string connector_tool_text_limit(std::string text);

}  // namespace pelnor::connectors
