#pragma once
// What the bridge holds right now, as the status, the routes and the request routing list it:
// the live extension profiles and their Google Slides tabs, the PowerPoint add-in connections,
// and the display titles of tabs, presentations and chart windows. Listing also expires: tabs
// and add-in connections not heard from for more than 90000 ms are removed from the state.
// One lock at a time; a poisoned lock skips its removal and lists nothing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "windows/bridge_state.h"

namespace pelnor::bridge {

// Entries older than this are removed when listed; tabs older than kTabStaleMs are stale.
inline constexpr std::uint64_t kBridgeExpiryMs = 90000;
inline constexpr std::uint64_t kTabStaleMs = 45000;

// A tab as listed, with whether it was last seen more than 45000 ms ago.
struct LiveTab {
  windows::BridgeTab tab;
  bool stale = false;
};
struct LiveTabs {
  bool connected = false;  // some extension connection is live (not syncing)
  std::vector<LiveTab> tabs;
};

// {bridgeId, tabId, presentationId, slideId (left out when none), title, url, isActive,
// lastSeenMs, stale}.
base::json::Json live_tab_json(const LiveTab& tab);

// The bridge ids of the extension connections that are not syncing, ascending by bytes.
std::vector<std::string> bridge_live_bridge_ids(windows::BridgeState& state);
// Removes expired tabs, then copies the tabs of the live bridge ids (map order).
LiveTabs bridge_live_tabs(windows::BridgeState& state);
// The only live bridge id; "Chrome extension is not connected" or "More than one Chrome
// profile is connected. Use the ce:* chart from the presentation you want."
base::Result<std::string> single_bridge_id(windows::BridgeState& state);
// The fresh active tab seen last, else the fresh tab seen last; never a stale one.
std::optional<LiveTab> active_slides_tab(windows::BridgeState& state);

// Removes the add-in connections (with their sessions) silent for more than 90000 ms. Requests
// waiting on them are left to their own time limits.
void pptx_connections_prune(windows::BridgeState& state);
// The add-in connections without their outboxes (map order).
std::vector<windows::PptxConnection> pptx_connection_statuses(windows::BridgeState& state);
// {connectionId, bridgeId, runtimeId, channel, addinId, origin, version?, presentationId?,
// presentationTitle?, lastSeenMs}: optional keys are left out when absent.
base::json::Json pptx_connection_json(const windows::PptxConnection& connection);

// A Google Slides tab as the status shows it: {title, url, presentationId, tabId}.
base::json::Json slides_presentation_json(const windows::BridgeTab& tab);
// The live tabs as such records, sorted by lower-cased title.
std::vector<base::json::Json> slides_presentations_list(windows::BridgeState& state);
// Sorts records by the full Unicode lower case of their "title" (then UTF-8 bytes), stably.
void sort_by_lower_title(std::vector<base::json::Json>& records);

// Trimmed, without a trailing " - Google Slides"; "Untitled presentation" when blank.
std::string slides_tab_title_clean(std::string_view title);
// Trimmed, without a leading bullet (U+2022) and from the first " — " on; "Untitled chart"
// when blank or "untitled" in any ASCII case.
std::string chart_window_title_clean(std::string_view title);
// The title a presentation title or path shows: the last path segment, without its query and
// its ".pptx"/".PPTX"; "Untitled presentation" when nothing is left.
std::string presentation_display_title(std::string_view text);

}  // namespace pelnor::bridge
