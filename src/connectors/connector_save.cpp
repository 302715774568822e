#include "connectors/connector_save.h"

#include <algorithm>

#include "base/text.h"
#include "base/web_url.h"
#include "connectors/connector_policy.h"
#include "connectors/connector_secrets.h"
#include "connectors/connector_session.h"
#include "connectors/connector_store.h"

namespace pelnor::connectors {

namespace {

std::optional<std::string> trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t(base::trim(*text));
  if (t.empty()) return std::nullopt;
  return t;
}

// The names of `env`, trimmed, blank ones dropped, in byte order without repeats.
std::vector<std::string> env_names(const std::map<std::string, std::string>& env) {
  std::vector<std::string> out;
  for (const auto& [name, value] : env)
    if (auto t = trimmed(name)) out.push_back(std::move(*t));
  std::ranges::sort(out);
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The value typed for a trimmed name: under the name itself, else under a name that trims to it.
std::optional<std::string> typed_value(const std::map<std::string, std::string>& env, const std::string& name) {
  if (auto it = env.find(name); it != env.end() && !it->second.empty()) return it->second;
  for (const auto& [key, value] : env)
    if (key != name && base::trim(key) == name && !value.empty()) return value;
  return std::nullopt;
}

}  // namespace

base::Result<SaveInput> json_read(base::json::Source& in, base::json::Tag<SaveInput>) {
  static const auto record = base::json::Record<SaveInput>("SaveInput")
                                 .optional("id", &SaveInput::id)
                                 .required("name", &SaveInput::name)
                                 .required("kind", &SaveInput::kind)
                                 .optional("command", &SaveInput::command)
                                 .optional("args", &SaveInput::args)
                                 .optional("env", &SaveInput::env)
                                 .optional("url", &SaveInput::url)
                                 .optional("auth", &SaveInput::auth)
                                 .optional("header_name", &SaveInput::header_name)
                                 .optional("header_value", &SaveInput::header_value)
                                 .optional("oauth_client_id", &SaveInput::oauth_client_id);
  return record.read(in);
}

base::Status connector_save_check(const SaveInput& input) {
  if (!trimmed(input.name)) return base::fail("Give the connector a name.");
  if (input.kind == ConnectorKind::stdio) {
    if (!trimmed(input.command)) return base::fail("Enter the command that starts the server.");
    return {};
  }
  auto url = trimmed(input.url);
  if (!url) return base::fail("Enter the server's URL.");
  auto parsed = base::web_url_parse(*url);
  if (!parsed) return base::fail("That URL is not valid.");
  if (parsed->scheme != "https" && parsed->scheme != "http") return base::fail("The URL must start with https://.");
  return {};
}

base::Task<base::Result<std::string>> connectors_save(ConnectorsState& state, base::Runtime& rt,
                                                      const platform::AppHandle& app, SaveInput input) {
  if (auto checked = connector_save_check(input); !checked) co_return base::fail(checked.error());
  const bool stdio = input.kind == ConnectorKind::stdio;
  const auto command = trimmed(input.command);
  const auto url = trimmed(input.url);
  ConnectorPolicy policy = co_await connectors_fetch_org(state, rt, app, true);
  if (auto refusal = connector_policy_refusal(policy, stdio, url, command, input.args)) co_return base::fail(*refusal);

  StoredConnector made;
  made.name = *trimmed(input.name);
  made.kind = input.kind;
  if (stdio) {
    made.command = command;
    made.args = input.args;
  } else {
    made.url = url;
    made.auth = input.auth;
  }
  made.env_keys = env_names(input.env);
  made.header_name = trimmed(input.header_name);
  made.oauth_client_id = trimmed(input.oauth_client_id);
  made.id = input.id && input.id->starts_with("u-") ? *input.id : connector_new_id();
  const std::string id = made.id;

  auto store_held = co_await state.store_lock.acquire();
  auto write = [made = std::move(made), input = std::move(input)]() mutable -> base::Status {
    ConnectorStore store = connectors_store_load();
    auto it = std::ranges::find(store.connectors, made.id, &StoredConnector::id);
    if (it != store.connectors.end()) {
      made.imported_from = it->imported_from;
      made.prefs = it->prefs;
      *it = made;
    } else {
      store.connectors.push_back(made);
    }
    BASE_TRY(connectors_store_save(store));
    Secret secret = connector_secrets_get(made.id);
    if (auto value = trimmed(input.header_value)) secret.header_value = std::move(value);
    if (made.auth != ConnectorAuthKind::header) secret.header_value.reset();
    std::map<std::string, std::string> env;
    for (const auto& name : made.env_keys) {
      if (auto typed = typed_value(input.env, name))
        env[name] = *typed;
      else if (auto it = secret.env.find(name); it != secret.env.end())
        env[name] = it->second;
      else
        env[name] = "";
    }
    secret.env = std::move(env);
    connector_secrets_set(made.id, std::move(secret));
    return {};
  };
  auto written = co_await rt.run_blocking(std::move(write));
  store_held.release();
  if (!written) co_return base::fail(written.error());

  co_await connector_session_stop(state, id);
  {
    auto held = co_await state.connectors_lock.acquire();
    state.maps.errors.erase(id);
  }
  co_return id;
}

}  // namespace pelnor::connectors
