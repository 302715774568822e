#pragma once
// The connectors offered to the Hub's chat: every enabled connector that is the organisation's
// or that the policy allows, in the merged order, with a slug unique within the answer and its
// usable tools (switched-off ones left out), or the error of its listing. All listings run at
// once; connectors.json is not changed.
#include <optional>
#include <string>
#include <vector>

#include "base/async.h"
#include "base/json.h"
#include "connectors/connectors_state.h"

namespace pelnor::platform {
class AppHandle;
}

namespace pelnor::connectors {

struct ChatConnectorTool {
  std::string name;
  std::string description;
  base::json::Json input_schema;
  bool read_only = false;
  bool always_allow = false;
};

struct ChatConnector {
  std::string id;
  std::string name;
  std::string slug;
  std::vector<ChatConnectorTool> tools;
  std::optional<std::string> error;
};

base::Task<std::vector<ChatConnector>> connectors_chat_tools(ConnectorsState& state, base::Runtime& rt,
                                                             const platform::AppHandle& app);
// [{"id","name","slug","tools":[{"name","description","input_schema","read_only","always_allow"}],"error"}]
base::json::OrderedJson chat_connectors_json(const std::vector<ChatConnector>& connectors);

}  // namespace pelnor::connectors
