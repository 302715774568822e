/*
 * Turns connectors into what the connectors page shows, and makes the chat's short names and tool
 * text limit. Control starts in connectors_sync_org: it fetches the policy, has the store and the
 * secrets read through run_blocking, and only then takes the connectors lock to build one view per
 * merged entry from the live maps. connectors_state_json later works on that finished page alone,
 * so it needs no lock. The two text functions at the end share no state with the rest.
 */
#include "connectors/connector_views.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "base/text.h"
#include "connectors/connector_policy.h"

namespace pelnor::connectors {

using base::json::OrderedJson;

namespace {

OrderedJson text_or_null(const std::optional<std::string>& s) { return s ? OrderedJson(*s) : OrderedJson(nullptr); }

OrderedJson view_text_list(const std::vector<std::string>& items) {
  OrderedJson out = OrderedJson::array();
  for (const auto& s : items) out.push_back(s);
  return out;
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::ranges::find(names, name) != names.end();
}

// The organisation's header value and client secret never reach this JSON: the header value shows
// only through has_secret, and of oauth_client just the first half, the id, is written.
OrderedJson view_json(const ConnectorView& v) {
  const ConnectorEntry& e = v.entry;
  OrderedJson out = OrderedJson::object();
  out["id"] = e.id;
  out["name"] = e.name;
  out["kind"] = std::string(connector_kind_name(e.kind));
  out["url"] = text_or_null(e.url);
  out["command"] = text_or_null(e.command);
  out["args"] = view_text_list(e.args);
  out["env_keys"] = view_text_list(e.env_keys);
  out["auth"] = std::string(connector_auth_kind_name(e.auth));
  out["header_name"] = text_or_null(e.header_name);
  out["oauth_client_id"] = e.oauth_client ? OrderedJson(e.oauth_client->first) : OrderedJson(nullptr);
  out["has_secret"] = v.has_secret;
  out["signed_in"] = v.signed_in;
  out["org"] = e.org;
  out["required"] = e.required;
  out["enabled"] = e.enabled;
  out["allowed"] = !v.refusal.has_value();
  out["refusal"] = text_or_null(v.refusal);
  out["imported_from"] = text_or_null(e.imported_from);
  out["status"] = v.status;
  out["error"] = text_or_null(v.error);
  // Null means that no tool list is held for this connector, while an empty array means a list is
  // held and has no tools in it.
  if (v.tools) {
    OrderedJson tools = OrderedJson::array();
    for (const auto& t : *v.tools) {
      OrderedJson tool = OrderedJson::object();
      tool["name"] = t.name;
      tool["description"] = t.description;
      tool["read_only"] = t.read_only;
      tool["enabled"] = t.enabled;
      tool["always_allow"] = t.always_allow;
      tools.push_back(std::move(tool));
    }
    out["tools"] = std::move(tools);
  } else {
    out["tools"] = nullptr;
  }
  return out;
}

}  // namespace

ConnectorView connector_view(const ConnectorEntry& entry, const ConnectorPolicy& policy, const Secret& secret,
                             const ConnectorsMaps& maps) {
  ConnectorView v;
  v.entry = entry;
  // Organisation entries skip the policy check, so their refusal stays empty and the JSON reports
  // them as allowed.
  if (!entry.org) v.refusal = connector_policy_refusal(policy, entry);
  const bool header_known = (entry.org && entry.header_value) || secret.header_value;
  // An OAuth sign-in does not count here; it shows in signed_in instead.
  v.has_secret = header_known || !secret.env.empty();
  v.signed_in = secret.oauth.has_value();
  if (auto it = maps.errors.find(entry.id); it != maps.errors.end()) v.error = it->second;
  // The order of these tests is the precedence. A switched-on connector with both a session and a
  // recorded error shows "error", and a sign-in demand outranks both. The error text is set
  // whatever the status, so a connector that is "off" can still carry one.
  if (v.refusal)
    v.status = "blocked";
  else if (!entry.enabled)
    v.status = "off";
  else if (maps.sign_in.contains(entry.id))
    v.status = "sign_in";
  else if (v.error)
    v.status = "error";
  else if (maps.sessions.contains(entry.id))
    v.status = "connected";
  else
    v.status = "idle";
  // Disabled tools stay in the list with enabled false. The two flags are independent: a tool
  // named in both lists is disabled and always allowed at once.
  if (auto it = maps.tools.find(entry.id); it != maps.tools.end()) {
    std::vector<ConnectorToolInfo> tools;
    for (const auto& t : it->second)
      tools.push_back({t.name, t.description, t.read_only, !listed(entry.disabled_tools, t.name),
                       listed(entry.always_allow, t.name)});
    v.tools = std::move(tools);
  }
  return v;
}

base::Task<ConnectorsPageState> connectors_sync_org(ConnectorsState& state, base::Runtime& rt,
                                                    const platform::AppHandle& app, bool refresh) {
  ConnectorPolicy policy = co_await connectors_fetch_org(state, rt, app, refresh);
  // The job holds its own copy of the policy, since the coroutine still uses policy after the job
  // has been moved away.
  auto load = [policy] {
    std::vector<ConnectorEntry> entries = connectors_all(connectors_store_load(), policy);
    std::vector<Secret> secrets;
    secrets.reserve(entries.size());
    // One secret per entry in the same order; the loop below pairs them by index.
    for (const auto& e : entries) secrets.push_back(connector_secrets_get(e.id));
    return std::make_pair(std::move(entries), std::move(secrets));
  };
  auto [entries, secrets] = co_await rt.run_blocking(std::move(load));
  // Filled by position, so reordering the bool fields of ConnectorsPageState would swap their
  // values without a compile error.
  ConnectorsPageState page{policy.managed, policy.allow_custom, policy.allow_local, policy.allowlist, {}};
  {
    // The inner block ends the lock's hold before the page is returned. Nothing in it waits.
    auto held = co_await state.connectors_lock.acquire();
    for (std::size_t i = 0; i < entries.size(); ++i)
      page.connectors.push_back(connector_view(entries[i], policy, secrets[i], state.maps));
  }
  co_return page;
}

OrderedJson connectors_state_json(const ConnectorsPageState& page) {
  OrderedJson policy = OrderedJson::object();
  policy["managed"] = page.managed;
  policy["allow_custom"] = page.allow_custom;
  policy["allow_local"] = page.allow_local;
  policy["allowlist"] = view_text_list(page.allowlist);
  OrderedJson connectors = OrderedJson::array();
  for (const auto& v : page.connectors) connectors.push_back(view_json(v));
  OrderedJson out = OrderedJson::object();
  out["policy"] = std::move(policy);
  out["connectors"] = std::move(connectors);
  return out;
}

// For example, "My Files (2)" becomes "my_files_2": the blank and the bracket share one "_", and
// the one left by the closing bracket is trimmed.
std::string connector_chat_slug(std::string_view name, const std::vector<std::string>& given) {
  std::string cleaned;
  for (char32_t c : base::to_utf32(base::to_lower(name))) {
    const bool keep = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    if (keep)
      cleaned += static_cast<char>(c);
    else if (!cleaned.empty() && cleaned.back() != '_')
      cleaned += '_';
  }
  while (!cleaned.empty() && cleaned.back() == '_') cleaned.pop_back();
  // Just ASCII is left by now, so the cut cannot split a character.
  if (cleaned.size() > 20) cleaned.resize(20);
  if (cleaned.empty()) cleaned = "connector";
  std::string slug = cleaned;
  // The number is added after the cut, so a slug can exceed 20 bytes. With "files" and "files2"
  // given, the result is "files3". The list is not changed here; the caller has to add each slug
  // for the next to differ.
  for (int n = 2; listed(given, slug); ++n) slug = cleaned + std::to_string(n);
  return slug;
}

// The limit counts Unicode scalars, not bytes, and the note comes on top of it: a text of 24001
// loses one character and gains the whole note.
std::string connector_tool_text_limit(std::string text) {
  if (base::scalar_count(text) <= kToolTextMax) return text;
  std::string out(base::take_scalars(text, kToolTextMax));
  out += "\n\n[Cut off: the connector returned more than " + std::to_string(kToolTextMax) +
         " characters. Ask it for less, for example with a filter or a smaller range.]";
  return out;
}

}  // namespace pelnor::connectors
