#pragma once
// Connecting a connector (policy check, secrets, the transport with its authentication, a token
// refresh when due, the handshake; the outcome recorded in ConnectorsState) and listing its
// tools page by page into the cache.
#include <string>
#include <vector>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "connectors/connector_session.h"
#include "connectors/connector_store.h"
#include "connectors/connectors_state.h"

namespace pelnor::connectors {

inline constexpr int kToolPagesMax = 20;

// The connector's live session, or a text fit to show.
base::Task<base::Result<std::shared_ptr<ConnectorSession>>> connector_connect(ConnectorsState& state, base::Runtime& rt,
                                                                             ConnectorEntry connector,
                                                                             ConnectorPolicy policy);

// One element of a "tools/list" page; nothing for an element without a string name.
std::optional<ConnectorTool> connector_tool_from_json(const base::json::Json& element);

// The connector's tools in the server's order, from the cache or at most 20 pages.
base::Task<base::Result<std::vector<ConnectorTool>>> connectors_list_tools(ConnectorsState& state, base::Runtime& rt,
                                                                          ConnectorEntry connector,
                                                                          ConnectorPolicy policy);
// Every connector's listing at once; the outcomes in the given order.
base::Task<std::vector<base::Result<std::vector<ConnectorTool>>>> connectors_list_tools_all(
    ConnectorsState& state, base::Runtime& rt, std::vector<ConnectorEntry> connectors, ConnectorPolicy policy);

}  // namespace pelnor::connectors
