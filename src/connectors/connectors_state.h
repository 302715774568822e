#pragma once
// The user's MCP connectors and their live sessions. Registered last at start-up, empty;
// nothing is read from disk at registration.
#include <map>
#include <mutex>
#include <string>

#include "platform/shell/types.h"

namespace pelnor::connectors {

struct ConnectorsState {
  std::mutex connectors_mutex;
  std::map<std::string, base::json::Json> connectors;
  std::mutex sessions_mutex;
  std::map<std::string, base::json::Json> sessions;
};

}  // namespace pelnor::connectors
