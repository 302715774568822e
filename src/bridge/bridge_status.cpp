#include "bridge/bridge_status.h"

#include <algorithm>
#include <set>

#include "app/tool_environment.h"
#include "base/text.h"
#include "bridge/bridge_ops.h"
#include "bridge/chrome_detection.h"
#include "bridge/powerpoint_detection.h"
#include "bridge/live_lists.h"

namespace pelnor::bridge {

using OJ = nlohmann::ordered_json;

namespace {

constexpr std::uint64_t kStartGraceMs = 25000;

struct Titled {
  std::string lower;
  OJ record;
};

OJ sorted_array(std::vector<Titled> items) {
  std::stable_sort(items.begin(), items.end(), [](const Titled& a, const Titled& b) { return a.lower < b.lower; });
  OJ out = OJ::array();
  for (auto& i : items) out.push_back(std::move(i.record));
  return out;
}

Titled presentation_record(const windows::BridgeTab& tab) {
  const std::string title = slides_tab_title_clean(tab.title);
  OJ r;
  r["title"] = title;
  r["url"] = tab.url;
  r["presentationId"] = tab.presentation_id;
  r["tabId"] = tab.tab_id;
  return {base::to_lower(title), std::move(r)};
}

std::optional<std::string> trimmed_text(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  const std::string_view t = base::trim(*value);
  if (t.empty()) return std::nullopt;
  return std::string(t);
}

std::string count_text(std::uint64_t n) {
  if (n == 1) return "1 connected presentation";
  return std::to_string(n) + " connected presentations";
}

}  // namespace

OJ bridge_status_build(windows::AppState& app_state, const std::vector<windows::ChartWindowEntry>& charts) {
  windows::BridgeState& state = app_state.bridge;
  const bool mcp_live = app_state.mcp_port.load() != 0;

  const LiveTabs live = bridge_live_tabs(state);
  const bool extension_connected = live.connected;
  const std::uint64_t slides_tabs = live.tabs.size();

  pptx_connections_prune(state);
  const auto connections = pptx_connection_statuses(state);
  const bool pptx_connected = !connections.empty();
  std::set<std::string> bridges;
  std::set<std::string> presentation_ids;
  std::uint64_t unnamed = 0;
  for (const auto& c : connections) {
    bridges.insert(c.bridge_id);
    if (auto id = trimmed_text(c.presentation_id)) {
      presentation_ids.insert(*id);
    } else {
      ++unnamed;
    }
  }
  const std::uint64_t pptx_presentations = unnamed + presentation_ids.size();

  std::vector<Titled> titles;
  {
    std::set<std::string> seen;
    for (const auto& c : pptx_connection_statuses(state)) {
      const auto id = trimmed_text(c.presentation_id);
      if (!seen.insert(id ? *id : c.connection_id).second) continue;
      const auto source = trimmed_text(c.presentation_title) ? trimmed_text(c.presentation_title) : id;
      const std::string title = source ? presentation_display_title(*source) : "Untitled presentation";
      OJ r;
      r["title"] = title;
      r["presentationId"] = id ? OJ(*id) : OJ(nullptr);
      titles.push_back({base::to_lower(title), std::move(r)});
    }
  }

  std::optional<std::string> pptx_error;
  if (auto status = app_state.pptx_tls_status.lock()) pptx_error = **status;

  const ChromeStatus chrome = detect_chrome(*state.clock);
  std::string install_offer;
  if (chrome.extension_installed) {
    install_offer = "none";
  } else if (chrome.management == ChromeManagement::managed_by_other) {
    install_offer = "web_store";
  } else if (app::mcp_tool_environment() == app::ToolEnvironment::acceptance) {
    install_offer = "acceptance_profile";
  } else {
    install_offer = "policy";
  }
  const PowerPointStatus powerpoint = powerpoint_detect(*state.clock);

  const std::uint64_t now = now_ms(state);
  const std::uint64_t started = state.started_ms > 0 ? static_cast<std::uint64_t>(state.started_ms) : 0;
  const bool in_grace = age_ms(now, started) < kStartGraceMs;
  const bool slides_pending =
      chrome.running && chrome.extension_installed && slides_tabs == 0 && !extension_connected && in_grace;
  const bool pptx_pending =
      !pptx_error && pptx_presentations == 0 && powerpoint.running && powerpoint.addin_installed && in_grace;

  std::string slides_text;
  if (slides_pending) {
    slides_text = "Checking for presentations\u2026";
  } else if (slides_tabs >= 1 || extension_connected) {
    slides_text = count_text(slides_tabs);
  } else {
    slides_text = std::string(chrome.running ? "Chrome running" : "Chrome not running") +
                  (chrome.extension_installed
                       ? (chrome.running ? ", extension installed but not running" : ", extension installed")
                       : ", extension not installed");
  }
  std::string pptx_text;
  if (pptx_pending) {
    pptx_text = "Checking for presentations\u2026";
  } else if (pptx_presentations >= 1) {
    pptx_text = count_text(pptx_presentations);
  } else if (pptx_error) {
    pptx_text = "PowerPoint unavailable \u00b7 " + *pptx_error;
  } else if (powerpoint.addin_installed) {
    pptx_text = powerpoint.running ? "PowerPoint running, add-in installed but not running"
                                   : "PowerPoint not running, add-in installed";
  } else {
    pptx_text = powerpoint.running ? "PowerPoint running, add-in not installed" : "Add-in not installed";
  }

  std::vector<Titled> presentations;
  for (const auto& t : live.tabs) presentations.push_back(presentation_record(t.tab));

  std::vector<std::pair<std::string, OJ>> profiles;
  if (auto map = state.browser_connections.lock()) {
    for (const auto& [id, c] : **map) {
      std::vector<Titled> own;
      for (const auto& t : live.tabs) {
        if (t.tab.bridge_id == c.bridge_id) own.push_back(presentation_record(t.tab));
      }
      OJ p;
      p["bridgeId"] = c.bridge_id;
      p["label"] = c.label;
      p["color"] = c.color;
      p["accountName"] = c.account_name;
      p["accountEmail"] = c.account_email;
      p["presentations"] = sorted_array(std::move(own));
      profiles.emplace_back(c.label, std::move(p));
    }
  }
  std::stable_sort(profiles.begin(), profiles.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  OJ profile_array = OJ::array();
  for (auto& [label, p] : profiles) profile_array.push_back(std::move(p));

  OJ hub_charts = OJ::array();
  for (const windows::ChartWindowEntry& c : charts) {
    OJ entry;
    entry["windowLabel"] = c.label;
    entry["title"] = c.title;
    entry["staged"] = c.staged;
    hub_charts.push_back(std::move(entry));
  }

  OJ s;
  s["mcpLive"] = mcp_live;
  s["extensionConnected"] = extension_connected;
  s["slidesTabs"] = slides_tabs;
  s["slidesPresentations"] = sorted_array(std::move(presentations));
  s["slidesProfiles"] = std::move(profile_array);
  s["chromeRunning"] = chrome.running;
  s["extensionInstalled"] = chrome.extension_installed;
  s["chromeManagement"] = std::string(chrome_management_name(chrome.management));
  s["extensionInstallOffer"] = install_offer;
  s["slidesStatusText"] = slides_text;
  s["slidesStatusLive"] = slides_tabs >= 1 && !slides_pending;
  s["pptxConnected"] = pptx_connected;
  s["pptxAddins"] = static_cast<std::uint64_t>(bridges.size());
  s["pptxPresentations"] = pptx_presentations;
  s["pptxPresentationTitles"] = sorted_array(std::move(titles));
  s["pptxError"] = pptx_error ? OJ(*pptx_error) : OJ(nullptr);
  s["pptxInstalled"] = powerpoint.addin_installed;
  s["powerpointRunning"] = powerpoint.running;
  s["pptxStatusText"] = pptx_text;
  s["pptxStatusLive"] = pptx_presentations >= 1 && !pptx_pending;
  s["slidesPending"] = slides_pending;
  s["pptxPending"] = pptx_pending;
  s["hubCharts"] = std::move(hub_charts);
  return s;
}

base::json::Json hub_bridge_status(windows::BridgeState& state) {
  const auto active = active_slides_tab(state);
  return base::json::Json{{"extensionConnected", state.extension_connected.load()},
                          {"syncing", state.bridge_syncing.load()},
                          {"hubEpoch", state.hub_epoch},
                          {"activePresentation", active ? live_tab_json(*active) : base::json::Json(nullptr)}};
}

}  // namespace pelnor::bridge
