/*
 * Turns the merged connector list into what a chat can use: the policy is fetched, entries are
 * filtered, their tools are listed together, and the results are paired back by position. A failed
 * listing keeps its connector in the answer, with an error and no tools. The JSON writer then
 * emits the same fields in a fixed order.
 */
#include "connectors/connector_chat.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "connectors/connector_connect.h"
#include "connectors/connector_policy.h"
#include "connectors/connector_store.h"
#include "connectors/connector_views.h"

namespace pelnor::connectors {

using base::json::OrderedJson;

base::Task<std::vector<ChatConnector>> connectors_chat_tools(ConnectorsState& state, base::Runtime& rt,
                                                             const platform::AppHandle& app) {
  ConnectorPolicy policy = co_await connectors_fetch_org(state, rt, app, false);
  auto load = [policy] { return connectors_all(connectors_store_load(), policy); };
  std::vector<ConnectorEntry> offered;
  // The refusal test applies to user connectors only; an organisation entry needs just to be
  // enabled.
  for (auto& entry : co_await rt.run_blocking(std::move(load)))
    if (entry.enabled && (entry.org || !connector_policy_refusal(policy, entry))) offered.push_back(std::move(entry));

  // The list is copied in, and outcome i belongs to offered[i], so neither may be reordered before
  // the loop below.
  auto outcomes = co_await connectors_list_tools_all(state, rt, offered, policy);
  std::vector<ChatConnector> out;
  std::vector<std::string> slugs;
  for (std::size_t i = 0; i < offered.size(); ++i) {
    const ConnectorEntry& entry = offered[i];
    ChatConnector chat{entry.id, entry.name, connector_chat_slug(entry.name, slugs), {}, std::nullopt};
    // Recorded at once, because the next slug is chosen against those already taken.
    slugs.push_back(chat.slug);
    if (outcomes[i]) {
      for (const auto& tool : *outcomes[i]) {
        if (std::ranges::find(entry.disabled_tools, tool.name) != entry.disabled_tools.end()) continue;
        const bool always = std::ranges::find(entry.always_allow, tool.name) != entry.always_allow.end();
        chat.tools.push_back({tool.name, tool.description, tool.input_schema, tool.read_only, always});
      }
    } else {
      chat.error = outcomes[i].error();
    }
    out.push_back(std::move(chat));
  }
  co_return out;
}

OrderedJson chat_connectors_json(const std::vector<ChatConnector>& connectors) {
  OrderedJson out = OrderedJson::array();
  for (const auto& c : connectors) {
    OrderedJson tools = OrderedJson::array();
    for (const auto& t : c.tools) {
      OrderedJson tool = OrderedJson::object();
      tool["name"] = t.name;
      tool["description"] = t.description;
      // A run-time value: written with its keys sorted, as the server's schema has no order of ours.
      auto schema = base::json::parse_ordered(base::json::write(t.input_schema));
      // A schema that cannot be read back becomes null, and the tool is still listed.
      tool["input_schema"] = schema ? std::move(*schema) : OrderedJson(nullptr);
      tool["read_only"] = t.read_only;
      tool["always_allow"] = t.always_allow;
      tools.push_back(std::move(tool));
    }
    OrderedJson entry = OrderedJson::object();
    entry["id"] = c.id;
    entry["name"] = c.name;
    entry["slug"] = c.slug;
    entry["tools"] = std::move(tools);
    // The key is present either way: null means the listing succeeded, even if it gave no tools.
    entry["error"] = c.error ? OrderedJson(*c.error) : OrderedJson(nullptr);
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace pelnor::connectors
