/*
 * Keeps the maps of the bridge state in step while extension profiles report tabs and sessions,
 * send account details and disconnect, and hands answers to the requests that wait for them. Tab
 * keys begin with the bridge id and a route map ties sessions to their bridge; a dropped
 * connection uses both to find what belonged to it. Work that spans several maps locks them in
 * turn, so another thread may see one map changed and the next not yet. The two connection flags
 * are derived from the connections map and have to be refreshed after it changes.
 */
#include "bridge/bridge_ops.h"

#include <vector>

#include "base/crypto.h"
#include "base/text.h"
#include "bridge/profile.h"

namespace pelnor::bridge {

std::uint64_t now_ms(const BridgeState& state) {
  const std::int64_t ms = state.clock->unix_ms();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

// The comparison guards an unsigned subtraction: age_ms(5, 8) gives 0 instead of wrapping to a
// huge age.
std::uint64_t age_ms(std::uint64_t now, std::uint64_t then) { return now > then ? now - then : 0; }

// tab_key("b1", 7) gives "b1:7". browser_connection_drop needs the colon, as its prefix "b1:" then
// leaves the tabs of "b10" alone.
std::string tab_key(std::string_view bridge_id, std::int64_t tab_id) {
  return std::string(bridge_id) + ":" + std::to_string(tab_id);
}

// With register_new false only a tab already stored is refreshed, so a late update does not bring
// back one that tab_remove erased. The record is rebuilt rather than patched: the presentation id
// is taken from the payload as it is, while title, URL and slide fall back to the stored values.
void tab_upsert(BridgeState& state, std::string_view bridge_id, const TabPayload& tab, bool register_new) {
  const std::string key = tab_key(bridge_id, tab.tab_id);
  const std::uint64_t now = now_ms(state);
  auto tabs = state.tabs.lock();
  if (!tabs) return;
  const auto stored = (*tabs)->find(key);
  const bool known = stored != (*tabs)->end();
  if (!known && !register_new) return;
  // An empty text counts as absent, so it cannot blank a known title or URL. `stored` is the end
  // iterator for a new tab and is therefore read only when `known` is true.
  auto pick = [&](const std::optional<std::string>& given, std::string windows::BridgeTab::*member) {
    if (given && !given->empty()) return *given;
    return known ? stored->second.*member : std::string();
  };
  windows::BridgeTab out;
  out.bridge_id = std::string(bridge_id);
  out.presentation_id = tab.presentation_id;
  out.tab_id = tab.tab_id;
  out.title = pick(tab.title, &windows::BridgeTab::title);
  out.url = pick(tab.url, &windows::BridgeTab::url);
  out.slide_id = tab.slide_id ? tab.slide_id : (known ? stored->second.slide_id : std::nullopt);
  out.last_seen_ms = now;
  out.is_active = tab.is_active.value_or(true);
  (**tabs)[key] = std::move(out);
}

void tab_remove(BridgeState& state, std::string_view bridge_id, std::int64_t tab_id) {
  if (auto tabs = state.tabs.lock()) (*tabs)->erase(tab_key(bridge_id, tab_id));
}

std::optional<std::string> browser_session_upsert(BridgeState& state, std::string_view bridge_id,
                                                  const SessionPayload& session, bool register_new) {
  std::string session_id;
  {
    auto sessions = state.browser_sessions.lock();
    if (!sessions) return std::nullopt;
    const std::uint64_t now = now_ms(state);
    // A payload without an id gets a fresh one, which the map does not hold yet, so it is accepted
    // only when register_new is true. The caller learns the id from the return value.
    session_id = session.session_id && !session.session_id->empty() ? *session.session_id : base::uuid_v4();
    auto& map = **sessions;
    const auto stored_it = map.find(session_id);
    const windows::BrowserSession* stored = stored_it != map.end() ? &stored_it->second : nullptr;
    // An equal revision passes: with 5 stored, 4 is refused, while a second 5 is merged and renews
    // last_seen_ms. Both refusals come before the map is changed.
    if (stored != nullptr && session.revision < stored->revision) return std::nullopt;
    if (stored == nullptr && !register_new) return std::nullopt;
    windows::BrowserSession out;
    if (stored != nullptr) out = *stored;
    // Registering a session for a tab replaces the bridge's other sessions on that tab. The entry
    // under session_id itself is skipped, which matters because `stored` still points at it and is
    // read below.
    if (register_new && session.tab_id) {
      for (auto it = map.begin(); it != map.end();) {
        if (it->first != session_id && it->second.bridge_id == bridge_id && it->second.tab_id == session.tab_id) {
          it = map.erase(it);
        } else {
          ++it;
        }
      }
    }
    // Only an absent value keeps the stored one; a zero or an empty text that was sent counts as
    // given. The title below differs, since there an empty text is ignored.
    auto take = [](const auto& given, const auto& kept) { return given ? given : kept; };
    out.tab_id = take(session.tab_id, stored ? stored->tab_id : std::nullopt);
    out.chart_type = take(session.chart_type, stored ? stored->chart_type : std::nullopt);
    out.presentation_id = take(session.presentation_id, stored ? stored->presentation_id : std::nullopt);
    out.slide_id = take(session.slide_id, stored ? stored->slide_id : std::nullopt);
    if (session.title && !session.title->empty()) {
      out.title = *session.title;
    } else if (stored == nullptr) {
      out.title = "CE chart";
    }
    out.revision = session.revision;
    out.last_seen_ms = now;
    // A new session that sends neither flag starts active but not ready; a known one keeps its
    // flags.
    out.is_active = session.is_active.value_or(stored ? stored->is_active : true);
    out.ready = session.ready.value_or(stored ? stored->ready : false);
    out.bridge_id = std::string(bridge_id);
    out.session_id = session_id;
    map[session_id] = std::move(out);
    // Only an explicit true switches the bridge's other sessions off; the default used above for a
    // missing flag does not.
    if (session.is_active == true) {
      for (auto& [id, other] : map) {
        if (id != session_id && other.bridge_id == bridge_id) other.is_active = false;
      }
    }
  }
  // browser_connection_drop finds a bridge's sessions through this route, not through the bridge
  // id in the session record.
  if (auto routes = state.session_bridges.lock()) (**routes)[session_id] = std::string(bridge_id);
  return session_id;
}

void browser_session_remove(BridgeState& state, std::string_view session_id) {
  const std::string id(session_id);
  if (auto sessions = state.browser_sessions.lock()) (*sessions)->erase(id);
  if (auto routes = state.session_bridges.lock()) (*routes)->erase(id);
}

void browser_session_set_ready(BridgeState& state, std::string_view session_id, bool ready) {
  const std::uint64_t now = now_ms(state);
  auto sessions = state.browser_sessions.lock();
  if (!sessions) return;
  const auto it = (*sessions)->find(std::string(session_id));
  if (it == (*sessions)->end()) return;
  it->second.ready = ready;
  it->second.last_seen_ms = now;
}

windows::ProfileStyle profile_style_for(BridgeState& state, std::string_view bridge_id) {
  auto styles = state.profile_styles.lock();
  if (!styles) return {"A", kProfileColors[0]};
  const std::string key(bridge_id);
  if (const auto it = (*styles)->find(key); it != (*styles)->end()) return it->second;
  // The number of styles stored so far picks both parts: n = 0 gives A and #2563eb, n = 6 gives G
  // and #2563eb again, n = 26 gives A with #059669. The letters also restart at A at n = 256. The
  // 6 is the length of kProfileColors, so a shorter table would be read past its end.
  const std::size_t n = (*styles)->size();
  windows::ProfileStyle style{std::string(1, static_cast<char>('A' + (n % 256) % 26)), kProfileColors[n % 6]};
  (**styles)[key] = style;
  return style;
}

void profile_account_apply(BridgeState& state, std::string_view bridge_id, std::optional<std::string_view> name_in,
                           std::optional<std::string_view> email_in, std::optional<std::string_view> color_in) {
  const std::string email = profile_email_normalize(email_in.value_or(""));
  const std::string name(base::trim(name_in.value_or("")));
  // A colour alone changes nothing, as the call ends here without a name or an email.
  if (email.empty() && name.empty()) return;
  // The name takes precedence; without one, the part of the email before the @ is used, or the
  // whole text if it has no @.
  const std::optional<std::string> initial =
      profile_initial(!name.empty() ? std::string_view(name) : std::string_view(email).substr(0, email.find('@')));
  const std::string color = profile_color_normalize(color_in.value_or(""));
  const std::string key(bridge_id);
  if (auto connections = state.browser_connections.lock()) {
    if (const auto it = (*connections)->find(key); it != (*connections)->end()) {
      auto& c = it->second;
      if (!email.empty()) c.account_email = email;
      if (!name.empty()) c.account_name = name;
      if (initial) c.label = *initial;
      if (!color.empty()) c.color = color;
    }
  }
  // The stored style follows the connection, so profile_style_for later returns the same label and
  // colour. An entry that does not exist is not created in either map.
  if (auto styles = state.profile_styles.lock()) {
    if (const auto it = (*styles)->find(key); it != (*styles)->end()) {
      if (initial) it->second.label = *initial;
      if (!color.empty()) it->second.color = color;
    }
  }
}

// An unknown bridge or an unavailable lock counts as syncing, which makes browser_message_accepted
// refuse the message.
bool browser_bridge_syncing(BridgeState& state, std::string_view bridge_id) {
  auto connections = state.browser_connections.lock();
  if (!connections) return true;
  const auto it = (*connections)->find(std::string(bridge_id));
  return it == (*connections)->end() || it->second.syncing;
}

bool browser_message_accepted(BridgeState& state, std::string_view bridge_id, const base::json::Json& payload) {
  if (browser_bridge_syncing(state, bridge_id)) return false;
  if (!payload.is_object()) return false;
  const auto it = payload.find("hubEpoch");
  // The type test has to precede get_ref, which throws when the value is not a string.
  return it != payload.end() && it->is_string() && it->get_ref<const std::string&>() == state.hub_epoch;
}

void bridge_flags_refresh(BridgeState& state) {
  auto connections = state.browser_connections.lock();
  if (!connections) return;
  bool any_syncing = false;
  for (const auto& [id, c] : **connections) any_syncing = any_syncing || c.syncing;
  const bool connected = !(*connections)->empty();
  state.extension_connected.exchange(connected);
  // No connection at all counts as syncing. Both flags are stored while the lock is held, so of
  // two refreshes at once the older result cannot overwrite the newer.
  state.bridge_syncing.exchange(!connected || any_syncing);
}

void browser_connection_drop(BridgeState& state, std::string_view bridge_id, std::string_view connection_id) {
  const std::string key(bridge_id);
  {
    auto connections = state.browser_connections.lock();
    if (!connections) return;
    const auto it = (*connections)->find(key);
    if (it == (*connections)->end() || it->second.connection_id != connection_id) return;
    (*connections)->erase(it);
  }
  const std::string prefix = key + ":";
  if (auto tabs = state.tabs.lock()) {
    std::erase_if(**tabs, [&](const auto& entry) { return entry.first.starts_with(prefix); });
  }
  std::vector<std::string> sessions;
  if (auto routes = state.session_bridges.lock()) {
    for (const auto& [session, owner] : **routes) {
      if (owner == key) sessions.push_back(session);
    }
    for (const auto& s : sessions) (*routes)->erase(s);
  }
  if (auto map = state.browser_sessions.lock()) {
    for (const auto& s : sessions) (*map)->erase(s);
  }
  // The ids are copied first because bridge_rpc_complete locks rpc_bridges itself and erases from
  // it; calling it inside the loop would lock the map twice and change it during iteration.
  std::vector<std::string> requests;
  if (auto routes = state.rpc_bridges.lock()) {
    for (const auto& [request, owner] : **routes) {
      if (owner == key) requests.push_back(request);
    }
  }
  for (const auto& request : requests) {
    BridgeRpcResult result;
    result.error = "extension disconnected";
    bridge_rpc_complete(state, request, std::move(result));
  }
  // Runs with no lock held, as it locks browser_connections itself, and after the erase, so the
  // lost profile no longer counts.
  bridge_flags_refresh(state);
}

void bridge_rpc_complete(BridgeState& state, std::string_view request_id, BridgeRpcResult result) {
  const std::string id(request_id);
  if (auto routes = state.rpc_addins.lock()) (*routes)->erase(id);
  if (auto routes = state.rpc_bridges.lock()) (*routes)->erase(id);
  windows::RpcWaiter waiter;
  if (auto waiters = state.rpc_waiters.lock()) {
    if (const auto it = (*waiters)->find(id); it != (*waiters)->end()) {
      // Taking the waiter out under the lock means that only the first of two answers to a request
      // finds it.
      waiter = std::move(it->second);
      (*waiters)->erase(it);
    }
  }
  // Outside the lock: the waiter may wake its caller at once.
  if (waiter) waiter->set(std::move(result));
}

void bridge_rpc_forget(BridgeState& state, std::string_view request_id) {
  const std::string id(request_id);
  windows::RpcWaiter waiter;
  if (auto waiters = state.rpc_waiters.lock()) {
    if (const auto it = (*waiters)->find(id); it != (*waiters)->end()) {
      waiter = std::move(it->second);
      (*waiters)->erase(it);
    }
  }
  // A task still waiting sees this as "bridge rpc cancelled". When wait_reply itself calls in
  // after its deadline, it returns its timeout text without looking at the slot again.
  if (waiter) waiter->cancel();
  if (auto routes = state.rpc_addins.lock()) (*routes)->erase(id);
  if (auto routes = state.rpc_bridges.lock()) (*routes)->erase(id);
}

}  // namespace pelnor::bridge
