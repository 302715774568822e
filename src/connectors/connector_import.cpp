#include "connectors/connector_import.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/app_paths.h"
#include "base/fs.h"
#include "base/json_member.h"
#include "base/text.h"
#include "connectors/ai_client_toml.h"
#include "connectors/ai_clients.h"
#include "connectors/connector_policy.h"
#include "connectors/connector_secrets.h"

namespace pelnor::connectors {

using base::json::Json;
using base::json::OrderedJson;

namespace {

constexpr std::uint64_t kConfigMaxBytes = 16 * 1024 * 1024;

bool own_entry_name(std::string_view name) { return name == "pelnor" || name == "halvestrom" || name == "Halvestrom-Hub"; }

std::vector<std::string> strings_of(const Json& object, std::string_view key) {
  const Json* v = base::json::find(object, {key});
  std::vector<std::string> out;
  if (v != nullptr && v->is_array())
    for (const auto& item : *v)
      if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

std::map<std::string, std::string> string_members(const Json& object, std::string_view key) {
  const Json* v = base::json::find(object, {key});
  std::map<std::string, std::string> out;
  if (v != nullptr && v->is_object())
    for (const auto& [name, value] : v->items())
      if (value.is_string()) out[name] = value.get<std::string>();
  return out;
}

std::optional<ImportCandidate> candidate_new(McpProvider provider, std::string name, std::optional<std::string> url,
                                             std::optional<std::string> command, std::vector<std::string> args,
                                             std::map<std::string, std::string> env,
                                             std::map<std::string, std::string> headers) {
  if (!url && !command) return std::nullopt;
  ImportCandidate c;
  c.source = mcp_provider_id(provider);
  c.source_label = mcp_provider_display_name(provider);
  c.name = std::move(name);
  c.kind = url ? ConnectorKind::http : ConnectorKind::stdio;
  c.url = std::move(url);
  c.command = std::move(command);
  c.args = std::move(args);
  c.env = std::move(env);
  c.headers = std::move(headers);
  return c;
}

std::optional<std::string> read_text(const std::filesystem::path& path) {
  auto bytes = base::read_file(path, kConfigMaxBytes);
  if (!bytes || !base::is_valid_utf8(*bytes)) return std::nullopt;
  return std::move(*bytes);
}

void scan_json(McpProvider provider, const std::filesystem::path& path, std::vector<ImportCandidate>& out) {
  auto text = read_text(path);
  if (!text) return;
  auto doc = base::json::parse(*text);
  if (!doc || !doc->is_object()) return;
  const Json* servers = base::json::find(*doc, {"mcpServers"});
  if (servers == nullptr || !servers->is_object()) return;
  for (const auto& [name, entry] : servers->items()) {  // byte order of the names
    if (own_entry_name(name)) continue;
    if (!entry.is_object()) continue;
    const auto command = base::json::string_member(entry, "command");
    if (command && (command_names_product(*command) || is_hub_command(command))) continue;
    if (const Json* off = base::json::find(entry, {"disabled"}); off != nullptr && off->is_boolean() && off->get<bool>())
      continue;
    std::optional<std::string> url;
    if (base::json::find(entry, {"url"}) != nullptr)
      url = base::json::string_member(entry, "url");
    else
      url = base::json::string_member(entry, "serverUrl");
    if (auto c = candidate_new(provider, name, std::move(url), command, strings_of(entry, "args"),
                               string_members(entry, "env"), string_members(entry, "headers")))
      out.push_back(std::move(*c));
  }
}

std::optional<std::string> environment_value(const std::string& name) {
  if (name.empty() || name.find('=') != std::string::npos) return std::nullopt;
  const char* value = std::getenv(name.c_str());
  if (value == nullptr || !base::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

void scan_toml(const std::filesystem::path& path, std::vector<ImportCandidate>& out) {
  auto text = read_text(path);
  if (!text) return;
  auto servers = toml_mcp_servers(*text);
  if (!servers) return;
  for (auto& [name, entry] : *servers) {  // document order
    if (own_entry_name(name) || !entry.is_object()) continue;
    if (const Json* on = base::json::find(entry, {"enabled"}); on != nullptr && on->is_boolean() && !on->get<bool>())
      continue;
    const auto command = base::json::string_member(entry, "command");
    auto args = strings_of(entry, "args");
    if (is_hub_command(command) && std::ranges::find(args, "--mcp") != args.end()) continue;
    auto headers = string_members(entry, "http_headers");
    if (auto var = base::json::string_member(entry, "bearer_token_env_var"))
      if (auto token = environment_value(*var)) headers["Authorization"] = "Bearer " + *token;
    if (auto c = candidate_new(McpProvider::Codex, name, base::json::string_member(entry, "url"), command,
                               std::move(args), string_members(entry, "env"), std::move(headers)))
      out.push_back(std::move(*c));
  }
}

std::vector<std::string> keys_of(const std::map<std::string, std::string>& map) {
  std::vector<std::string> out;
  for (const auto& [name, value] : map) out.push_back(name);
  return out;
}

OrderedJson text_list(const std::vector<std::string>& items) {
  OrderedJson out = OrderedJson::array();
  for (const auto& s : items) out.push_back(s);
  return out;
}

}  // namespace

bool is_hub_command(const std::optional<std::string>& command) {
  if (!command) return false;
  std::string_view file = *command;
  if (auto cut = file.find_last_of("/\\"); cut != std::string_view::npos) file = file.substr(cut + 1);
  std::string lowered = base::to_lower(file);
  if (lowered.ends_with(".exe")) lowered.resize(lowered.size() - 4);
  if (lowered == "pelnor" || lowered == "halvestrom") return true;
  return base::to_lower(*command).find("halvestrom") != std::string::npos;
}

std::vector<ImportCandidate> connectors_import_candidates_scan(const std::filesystem::path& home) {
  std::vector<ImportCandidate> out;
  for (McpProvider p : {McpProvider::Cursor, McpProvider::ClaudeDesktop, McpProvider::ClaudeCode,
                        McpProvider::Antigravity})
    scan_json(p, mcp_client_config_paths(p, home), out);
  scan_toml(mcp_client_config_paths(McpProvider::Codex, home), out);
  return out;
}

std::vector<ImportCandidate> connectors_import_candidates_scan() {
  auto home = app::user_home_dir();
  if (!home) return {};
  return connectors_import_candidates_scan(*home);
}

std::vector<ConnectorMatchKey> connectors_import_keys(const ConnectorStore& store) {
  std::vector<ConnectorMatchKey> out;
  for (const auto& c : store.connectors)
    out.push_back({c.url, c.command ? std::optional(connector_command_line(c.command, c.args)) : std::nullopt});
  return out;
}

void import_candidate_mark_added(std::vector<ImportCandidate>& candidates, const std::vector<ConnectorMatchKey>& keys) {
  for (auto& c : candidates) {
    const std::optional<std::string> line =
        c.command ? std::optional(connector_command_line(c.command, c.args)) : std::nullopt;
    c.already_added = std::ranges::any_of(keys, [&](const ConnectorMatchKey& k) {
      return (c.url && k.url && *c.url == *k.url) || (line && k.command_line && *line == *k.command_line);
    });
  }
}

OrderedJson import_candidate_json(const ImportCandidate& c) {
  OrderedJson out = OrderedJson::object();
  out["source"] = c.source;
  out["source_label"] = c.source_label;
  out["name"] = c.name;
  out["kind"] = std::string(connector_kind_name(c.kind));
  out["url"] = c.url ? OrderedJson(*c.url) : OrderedJson(nullptr);
  out["command"] = c.command ? OrderedJson(*c.command) : OrderedJson(nullptr);
  out["args"] = text_list(c.args);
  out["env_keys"] = text_list(keys_of(c.env));
  out["header_keys"] = text_list(keys_of(c.headers));
  out["already_added"] = c.already_added;
  return out;
}

OrderedJson connectors_import_candidates() {
  const auto keys = connectors_import_keys(connectors_store_load());
  auto candidates = connectors_import_candidates_scan();
  import_candidate_mark_added(candidates, keys);
  OrderedJson out = OrderedJson::array();
  for (const auto& c : candidates) out.push_back(import_candidate_json(c));
  return out;
}

base::Result<ImportPick> json_read(base::json::Source& in, base::json::Tag<ImportPick>) {
  static const auto record = base::json::Record<ImportPick>("ImportPick")
                                 .required("source", &ImportPick::source)
                                 .required("name", &ImportPick::name);
  return record.read(in);
}

base::Task<base::Status> connectors_import(ConnectorsState& state, base::Runtime& rt, const platform::AppHandle& app,
                                           std::vector<ImportPick> picks) {
  ConnectorPolicy policy = co_await connectors_fetch_org(state, rt, app, true);
  auto scan = [] { return connectors_import_candidates_scan(); };
  std::vector<ImportCandidate> candidates = co_await rt.run_blocking(std::move(scan));
  auto held = co_await state.store_lock.acquire();
  auto work = [&policy, &candidates, &picks]() -> base::Status {
    ConnectorStore store = connectors_store_load();
    std::vector<std::string> refusals;
    for (const auto& pick : picks) {
      auto found = std::ranges::find_if(candidates, [&](const ImportCandidate& c) {
        return c.source == pick.source && c.name == pick.name;
      });
      if (found == candidates.end()) continue;
      const ImportCandidate& c = *found;
      if (auto refusal = connector_policy_refusal(policy, c.kind == ConnectorKind::stdio, c.url, c.command, c.args)) {
        refusals.push_back(c.name + ": " + *refusal);
        continue;
      }
      StoredConnector made;
      made.id = connector_new_id();
      made.name = c.name;
      made.kind = c.kind;
      made.command = c.command;
      made.args = c.args;
      made.env_keys = keys_of(c.env);
      made.url = c.url;
      Secret secret;
      secret.env = c.env;
      if (!c.headers.empty()) {
        // The first header in byte order of the names; the others are not imported.
        made.auth = ConnectorAuthKind::header;
        made.header_name = c.headers.begin()->first;
        secret.header_value = c.headers.begin()->second;
      } else {
        made.auth = c.kind == ConnectorKind::http ? ConnectorAuthKind::oauth : ConnectorAuthKind::none;
      }
      made.imported_from = c.source_label;
      connector_secrets_set(made.id, std::move(secret));
      store.connectors.push_back(std::move(made));
    }
    BASE_TRY(connectors_store_save(store));
    if (refusals.empty()) return {};
    std::string text = "Some servers were not imported.";
    for (const auto& line : refusals) text += " " + line;
    return base::fail(std::move(text));
  };
  co_return co_await rt.run_blocking(std::move(work));
}

}  // namespace pelnor::connectors
