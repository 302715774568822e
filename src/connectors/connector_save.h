#pragma once
// Saving the connector form of the connectors page: checks in order (name, command or address,
// the organisation's policy), the connector written into connectors.json and its secret values
// into the secrets store, its session stopped and its error forgotten.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/async.h"
#include "base/json_record.h"
#include "base/result.h"
#include "connectors/connector_kind.h"
#include "connectors/connectors_state.h"

namespace pelnor::platform {
class AppHandle;
}

namespace pelnor::connectors {

struct SaveInput {
  std::optional<std::string> id;
  std::string name;
  ConnectorKind kind = ConnectorKind::http;
  std::optional<std::string> command;
  std::vector<std::string> args;
  std::map<std::string, std::string> env;
  std::optional<std::string> url;
  ConnectorAuthKind auth = ConnectorAuthKind::none;
  std::optional<std::string> header_name;
  std::optional<std::string> header_value;
  std::optional<std::string> oauth_client_id;
};
base::Result<SaveInput> json_read(base::json::Source& in, base::json::Tag<SaveInput>);

// The form's own checks, before the policy: "Give the connector a name.", ...
base::Status connector_save_check(const SaveInput& input);

// The saved connector's id, or the first failing check's text, a refusal of the policy, or
// "Could not save connectors: <why>". The caller answers the connectors state.
base::Task<base::Result<std::string>> connectors_save(ConnectorsState& state, base::Runtime& rt,
                                                      const platform::AppHandle& app, SaveInput input);

}  // namespace pelnor::connectors
