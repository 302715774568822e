/*
 * Each change to connectors.json loads the whole store, edits it and saves it inside one hold of
 * store_lock, with the file work handed to run_blocking. Follow-up work on secrets, sessions and
 * the in-memory maps comes after that hold ends, and only if the save succeeded. Signing out
 * touches no stored preferences, so it goes straight to the secrets and the session.
 */
#include "connectors/connector_changes.h"

#include <algorithm>
#include <functional>

#include "connectors/connector_prefs.h"
#include "connectors/connector_secrets.h"
#include "connectors/connector_session.h"
#include "connectors/connector_store.h"

namespace pelnor::connectors {

namespace {

constexpr std::string_view kNoSuchConnector = "No such connector.";

// Whether the stored policy marks the organisation connector of that id required.
bool stored_required(const ConnectorStore& store, const std::string& id) {
  // With no stored policy nothing counts as required.
  if (!store.policy) return false;
  for (const auto& org : store.policy->connectors)
    if (connector_org_id(org.id) == id) return org.required;
  return false;
}

// Applies `change` to the preferences of a user connector or an organisation connector, then
// `force_on` for a required organisation connector, and saves. Runs under the store lock.
base::Status change_prefs(const std::string& id, const std::function<void(ConnectorPrefs&)>& change,
                          bool required_forces_on) {
  ConnectorStore store = connectors_store_load();
  if (auto it = std::ranges::find(store.connectors, id, &StoredConnector::id); it != store.connectors.end()) {
    change(it->prefs);
  } else if (id.starts_with("org-")) {
    const bool required = stored_required(store, id);
    auto [entry, made] = store.org_prefs.try_emplace(id);
    // Only a new entry starts from the required flag; an existing one keeps its stored settings
    // and receives just the change.
    if (made) entry->second = ConnectorPrefs{required, {}, {}};
    change(entry->second);
    // Runs after the change so that it wins: switching a required connector off writes false, then
    // true again here, and the save still succeeds.
    if (required && required_forces_on) entry->second.enabled = true;
  } else {
    return base::fail(std::string(kNoSuchConnector));
  }
  return connectors_store_save(store);
}

}  // namespace

base::Task<base::Status> connectors_set_tool(ConnectorsState& state, base::Runtime& rt, std::string id,
                                             std::string tool, std::optional<bool> enabled,
                                             std::optional<bool> always_allow) {
  // Held until the save is done; otherwise two changes could load the same store and the later
  // save would undo the earlier one.
  auto held = co_await state.store_lock.acquire();
  auto write = [id, tool, enabled, always_allow] {
    return change_prefs(
        id, [&](ConnectorPrefs& prefs) { connector_prefs_apply_tool(prefs, tool, enabled, always_allow); }, true);
  };
  co_return co_await rt.run_blocking(std::move(write));
}

base::Task<base::Status> connectors_set_enabled(ConnectorsState& state, base::Runtime& rt, std::string id,
                                                bool enabled) {
  {
    auto held = co_await state.store_lock.acquire();
    auto write = [id, enabled] {
      return change_prefs(id, [enabled](ConnectorPrefs& prefs) { prefs.enabled = enabled; }, true);
    };
    auto saved = co_await rt.run_blocking(std::move(write));
    // A failed save returns before the session is touched, so a connector still stored as enabled
    // keeps running.
    if (!saved) co_return saved;
  }
  if (!enabled) co_await connector_session_stop(state, id);
  co_return base::Status{};
}

base::Task<void> connectors_sign_out(ConnectorsState& state, base::Runtime& rt, std::string id) {
  auto forget = [id] {
    Secret secret = connector_secrets_get(id);
    secret.oauth.reset();
    connector_secrets_set(id, std::move(secret));
  };
  co_await rt.run_blocking(std::move(forget));
  co_await connector_session_stop(state, id);
}

base::Task<base::Status> connectors_remove(ConnectorsState& state, base::Runtime& rt, std::string id) {
  if (!id.starts_with("u-")) co_return base::fail("Your organization manages this connector.");
  {
    auto held = co_await state.store_lock.acquire();
    auto write = [id] {
      ConnectorStore store = connectors_store_load();
      // An id that matches nothing erases nothing, and the call goes on to clear up its secrets
      // and session all the same.
      std::erase_if(store.connectors, [&](const StoredConnector& c) { return c.id == id; });
      return connectors_store_save(store);
    };
    auto saved = co_await rt.run_blocking(std::move(write));
    if (!saved) co_return saved;
  }
  // Secrets go only after the store is saved, so a failed save leaves the connector complete.
  auto forget = [id] { connector_secrets_remove(id); };
  co_await rt.run_blocking(std::move(forget));
  co_await connector_session_stop(state, id);
  {
    // The maps have their own lock, separate from the store's.
    auto held = co_await state.connectors_lock.acquire();
    state.maps.errors.erase(id);
    state.maps.sign_in.erase(id);
  }
  co_return base::Status{};
}

}  // namespace pelnor::connectors
