#pragma once
// The connectors' managed state, registered at start-up and living until the process ends; all
// in memory. Two async locks: the connectors lock guards the policy cache and the four maps,
// held only for lookups and updates; the store lock guards no data and is held across every
// read-change-write of connectors.json. When both are held the store lock is taken first.
// Neither is held across network traffic, a process start or a handshake.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/json.h"
#include "connectors/async_lock.h"
#include "connectors/connector_store.h"

namespace pelnor::connectors {

struct ConnectorSession;

// One tool as a connector's server lists it.
struct ConnectorTool {
  std::string name;
  std::string description;
  base::json::Json input_schema;
  bool read_only = false;
  bool operator==(const ConnectorTool&) const = default;
};

struct ConnectorsMaps {
  // The policy last received from the account service and the monotonic instant of it.
  std::optional<std::pair<ConnectorPolicy, base::SteadyTime>> policy_cache;
  std::map<std::string, std::shared_ptr<ConnectorSession>> sessions;
  std::map<std::string, std::vector<ConnectorTool>> tools;
  std::map<std::string, std::string> errors;
  // A sign-in demand, with the server's resource metadata address when it named one.
  std::map<std::string, std::optional<std::string>> sign_in;
};

struct ConnectorsState {
  AsyncLock connectors_lock;
  ConnectorsMaps maps;  // under connectors_lock
  AsyncLock store_lock;
};

}  // namespace pelnor::connectors
