#include "bridge/live_lists.h"

#include <algorithm>

#include "base/text.h"
#include "bridge/bridge_ops.h"
#include "bridge/pptx_ops.h"

namespace pelnor::bridge {

using base::json::Json;

Json live_tab_json(const LiveTab& live) {
  const windows::BridgeTab& t = live.tab;
  Json out{{"bridgeId", t.bridge_id},
           {"tabId", t.tab_id},
           {"presentationId", t.presentation_id},
           {"title", t.title},
           {"url", t.url},
           {"isActive", t.is_active},
           {"lastSeenMs", t.last_seen_ms},
           {"stale", live.stale}};
  if (t.slide_id) out["slideId"] = *t.slide_id;
  return out;
}

std::vector<std::string> bridge_live_bridge_ids(windows::BridgeState& state) {
  std::vector<std::string> ids;
  {
    auto connections = state.browser_connections.lock();
    if (!connections) return ids;
    for (const auto& [id, c] : **connections) {
      if (!c.syncing) ids.push_back(c.bridge_id);
    }
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

LiveTabs bridge_live_tabs(windows::BridgeState& state) {
  {
    const std::uint64_t now = now_ms(state);
    if (auto tabs = state.tabs.lock()) {
      std::erase_if(**tabs, [&](const auto& entry) { return age_ms(now, entry.second.last_seen_ms) > kBridgeExpiryMs; });
    }
  }
  const std::vector<std::string> live = bridge_live_bridge_ids(state);
  LiveTabs out;
  out.connected = !live.empty();
  const std::uint64_t now = now_ms(state);
  auto tabs = state.tabs.lock();
  if (!tabs) return out;
  for (const auto& [key, tab] : **tabs) {
    if (!std::binary_search(live.begin(), live.end(), tab.bridge_id)) continue;
    out.tabs.push_back({tab, age_ms(now, tab.last_seen_ms) > kTabStaleMs});
  }
  return out;
}

base::Result<std::string> single_bridge_id(windows::BridgeState& state) {
  const auto ids = bridge_live_bridge_ids(state);
  if (ids.empty()) return std::unexpected(std::string("Chrome extension is not connected"));
  if (ids.size() > 1) {
    return std::unexpected(
        std::string("More than one Chrome profile is connected. Use the ce:* chart from the presentation you want."));
  }
  return ids.front();
}

namespace {
std::optional<LiveTab> newest(std::vector<LiveTab> tabs) {
  if (tabs.empty()) return std::nullopt;
  std::stable_sort(tabs.begin(), tabs.end(),
                   [](const LiveTab& a, const LiveTab& b) { return a.tab.last_seen_ms > b.tab.last_seen_ms; });
  return tabs.front();
}
}  // namespace

std::optional<LiveTab> active_slides_tab(windows::BridgeState& state) {
  LiveTabs live = bridge_live_tabs(state);
  if (!live.connected) return std::nullopt;
  std::vector<LiveTab> active;
  for (const auto& t : live.tabs) {
    if (t.tab.is_active && !t.stale) active.push_back(t);
  }
  if (!active.empty()) return newest(std::move(active));
  std::vector<LiveTab> fresh;
  for (const auto& t : bridge_live_tabs(state).tabs) {
    if (!t.stale) fresh.push_back(t);
  }
  return newest(std::move(fresh));
}

void pptx_connections_prune(windows::BridgeState& state) {
  std::vector<std::string> expired;
  {
    const std::uint64_t now = now_ms(state);
    auto connections = state.pptx_connections.lock();
    if (!connections) return;
    for (const auto& [id, c] : **connections) {
      if (age_ms(now, c.last_seen_ms) > kBridgeExpiryMs) expired.push_back(id);
    }
  }
  for (const auto& id : expired) pptx_connection_remove(state, id);
}

std::vector<windows::PptxConnection> pptx_connection_statuses(windows::BridgeState& state) {
  std::vector<windows::PptxConnection> out;
  auto connections = state.pptx_connections.lock();
  if (!connections) return out;
  for (const auto& [id, c] : **connections) {
    out.push_back(c);
    out.back().outbox.reset();
  }
  return out;
}

Json pptx_connection_json(const windows::PptxConnection& c) {
  Json out{{"connectionId", c.connection_id}, {"bridgeId", c.bridge_id}, {"runtimeId", c.runtime_id},
           {"channel", c.channel},            {"addinId", c.addin_id},   {"origin", c.origin},
           {"lastSeenMs", c.last_seen_ms}};
  if (c.version) out["version"] = *c.version;
  if (c.presentation_id) out["presentationId"] = *c.presentation_id;
  if (c.presentation_title) out["presentationTitle"] = *c.presentation_title;
  return out;
}

Json slides_presentation_json(const windows::BridgeTab& tab) {
  return Json{{"title", slides_tab_title_clean(tab.title)},
              {"url", tab.url},
              {"presentationId", tab.presentation_id},
              {"tabId", tab.tab_id}};
}

void sort_by_lower_title(std::vector<Json>& records) {
  std::vector<std::pair<std::string, Json>> keyed;
  keyed.reserve(records.size());
  for (auto& r : records) {
    const auto it = r.find("title");
    keyed.emplace_back(it != r.end() && it->is_string() ? base::to_lower(it->get_ref<const std::string&>()) : "",
                       std::move(r));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  records.clear();
  for (auto& [key, r] : keyed) records.push_back(std::move(r));
}

std::vector<Json> slides_presentations_list(windows::BridgeState& state) {
  std::vector<Json> out;
  for (const auto& t : bridge_live_tabs(state).tabs) out.push_back(slides_presentation_json(t.tab));
  sort_by_lower_title(out);
  return out;
}

std::string slides_tab_title_clean(std::string_view title) {
  constexpr std::string_view kSuffix = " - Google Slides";
  std::string_view t = base::trim(title);
  if (t.size() > 15 && t.ends_with(kSuffix)) t.remove_suffix(kSuffix.size());
  t = base::trim(t);
  return t.empty() ? "Untitled presentation" : std::string(t);
}

std::string chart_window_title_clean(std::string_view title) {
  constexpr std::string_view kBullet = "\u2022";
  constexpr std::string_view kDash = " \u2014 ";
  std::string_view t = base::trim(title);
  if (t.starts_with(kBullet)) t = base::trim(t.substr(kBullet.size()));
  if (const auto at = t.find(kDash); at != std::string_view::npos) t = base::trim(t.substr(0, at));
  if (t.empty() || (t.size() == 8 && base::equals_ignore_ascii_case(t, "untitled"))) return "Untitled chart";
  return std::string(t);
}

std::string presentation_display_title(std::string_view text) {
  const bool has_separator = text.find_first_of("/\\") != std::string_view::npos;
  if (!has_separator && !base::ascii_lower(text).ends_with(".pptx")) return std::string(text);
  std::string_view t = text;
  if (const auto at = t.find_last_of("/\\"); at != std::string_view::npos) t = t.substr(at + 1);
  if (const auto q = t.find('?'); q != std::string_view::npos) t = t.substr(0, q);
  if (t.ends_with(".pptx") || t.ends_with(".PPTX")) t.remove_suffix(5);
  t = base::trim(t);
  return t.empty() ? "Untitled presentation" : std::string(t);
}

}  // namespace pelnor::bridge
