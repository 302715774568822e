#pragma once
// The organisation's connector policy: fetched from the account service (GET
// /api/hub/connectors, 6 s), kept a minute in memory and as the last copy in connectors.json;
// every failure falls back to the stored policy, or the open one. And finding one connector of
// the merged list by id.
#include <chrono>
#include <string>
#include <utility>

#include "base/async.h"
#include "base/result.h"
#include "connectors/connector_store.h"
#include "connectors/connectors_state.h"

namespace pelnor::platform {
class AppHandle;
}

namespace pelnor::connectors {

inline constexpr auto kPolicyCacheAge = std::chrono::seconds(60);

// Never fails. `refresh` bypasses the cache.
base::Task<ConnectorPolicy> connectors_fetch_org(ConnectorsState& state, base::Runtime& rt,
                                                 const platform::AppHandle& app, bool refresh);

// "No such connector."
base::Task<base::Result<std::pair<ConnectorEntry, ConnectorPolicy>>> connectors_find(ConnectorsState& state,
                                                                                   base::Runtime& rt,
                                                                                   const platform::AppHandle& app,
                                                                                   std::string id);

}  // namespace pelnor::connectors
