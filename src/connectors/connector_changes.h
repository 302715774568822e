#pragma once
// One connector changed at a time from the connectors page: a tool switched or always allowed,
// the connector switched, its sign-in forgotten, or (a user connector) removed. The preferences
// of an organisation connector live in connectors.json's `org_prefs`; a required one stays on.
// The callers answer the connectors state.
#include <optional>
#include <string>

#include "base/async.h"
#include "base/result.h"
#include "connectors/connectors_state.h"

namespace pelnor::connectors {

// "No such connector.", or the failed save's text.
base::Task<base::Status> connectors_set_tool(ConnectorsState& state, base::Runtime& rt, std::string id,
                                             std::string tool, std::optional<bool> enabled,
                                             std::optional<bool> always_allow);
// The same; switching off stops the session once the store is saved.
base::Task<base::Status> connectors_set_enabled(ConnectorsState& state, base::Runtime& rt, std::string id,
                                                bool enabled);
// Drops the tokens (the other secret values stay) and stops the session; never fails.
base::Task<void> connectors_sign_out(ConnectorsState& state, base::Runtime& rt, std::string id);
// "Your organization manages this connector." for an id that does not begin with "u-".
base::Task<base::Status> connectors_remove(ConnectorsState& state, base::Runtime& rt, std::string id);

}  // namespace pelnor::connectors
