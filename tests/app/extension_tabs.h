#pragma once
// The browser extension as the bridge state sees it: one connected profile, done syncing, and
// the Google Slides tabs it reported.
#include <cstdint>
#include <string>
#include <utility>

#include "bridge/bridge_ops.h"
#include "windows/bridge_state.h"

namespace pelnor::testing_hub {

// The extension connected with the profile "b1" (connection "conn-1").
inline void connect_extension(windows::BridgeState& state) {
  state.extension_connected = true;
  windows::BrowserConnection connection;
  connection.connection_id = "conn-1";
  connection.bridge_id = "b1";
  connection.syncing = false;
  (*state.browser_connections.lock())->insert_or_assign("conn-1", connection);
}

// A tab of the profile "b1" showing the deck, last reported `age_ms` ago.
inline void add_extension_tab(windows::BridgeState& state, std::int64_t id, std::string presentation, std::string title,
                              std::uint64_t age_ms) {
  windows::BridgeTab tab;
  tab.bridge_id = "b1";
  tab.tab_id = id;
  tab.presentation_id = std::move(presentation);
  tab.title = std::move(title);
  tab.last_seen_ms = bridge::now_ms(state) - age_ms;
  (**state.tabs.lock())[bridge::tab_key("b1", id)] = tab;
}

}  // namespace pelnor::testing_hub
