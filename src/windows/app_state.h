#pragma once
// The Hub's registry of its windows and of the hand-overs between native code and pages.
// Created once at start-up and registered as managed state before any window exists.
// Every field has its own lock; no operation here holds two at once.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "base/sync.h"
#include "platform/shell/app.h"

namespace pelnor::windows {

struct WindowState {
  std::optional<std::string> file_path;
  bool dirty = false;
};

struct WindowSaveResult {
  std::optional<std::string> error;
  std::optional<std::string> path;
  bool cancelled = false;
};

struct PopoverAnchor {
  std::string parent;
  double x = 0;
  double y = 0;
};

struct AppState {
  AppState();

  base::Guarded<std::unordered_map<std::string, base::json::Json>> boot_payloads{"boot payloads"};
  base::Guarded<std::unordered_map<std::string, WindowState>> window_states{"window states"};
  base::Guarded<std::unordered_map<std::string, bool>> mcp_ready{"mcp ready map"};
  base::Guarded<std::unordered_map<std::string, std::uint64_t>> mcp_ready_counts{"mcp ready counts"};
  base::Guarded<std::unordered_map<std::string, base::json::Json>> mcp_chart_data{"mcp chart data"};
  base::Guarded<std::unordered_map<std::string, WindowSaveResult>> mcp_results{"mcp results"};
  base::Guarded<std::set<std::string>> force_close_windows{"force close windows"};
  base::Guarded<std::set<std::string>> mcp_windows{"mcp windows"};
  // Set by the quit path once every window was asked to close; while false an exit request is held.
  std::atomic<bool> exiting{false};
  // Popover kind to the label of its window.
  base::Guarded<std::unordered_map<std::string, std::string>> popover_windows{"popover windows"};
  base::Guarded<std::unordered_map<std::string, PopoverAnchor>> popover_anchors{"popover anchors"};
  base::Guarded<std::unordered_map<std::string, base::json::Json>> popover_payloads{"popover payloads"};
  base::Guarded<std::set<std::string>> persistent_popovers{"persistent popovers"};
  base::Guarded<std::optional<std::string>> context_menu_owner{"context menu owner"};
  // Icon key to the RGBA pixels a page sent for it; entries are replaced by key, never removed.
  base::Guarded<std::unordered_map<std::string, platform::Bytes>> context_menu_icons{"context menu icons"};
  base::Guarded<std::set<std::string>> mcp_client_status{"MCP client status"};
  // One reply slot per chart window asked to save before closing; a newer request for a label
  // replaces (and so closes) the older slot.
  base::Guarded<std::unordered_map<std::string, std::shared_ptr<base::ReplySlot<bool>>>> pending_close_saves{
      "pending close saves"};
  // The local API's port: 0 until the server is bound, then stored once.
  std::atomic<std::uint16_t> mcp_port{0};
  // The port file this process wrote; taken at exit.
  base::Guarded<std::optional<std::filesystem::path>> mcp_port_path{"mcp port path"};
};

std::shared_ptr<AppState> app_state_new();

// The managed AppState of a running Hub; registered before the application is built, so a
// missing one is a start-up fault.
std::shared_ptr<AppState> app_state(const platform::AppHandle& app);

// A new random UUID in its 36-character lower-case text form.
std::string new_uuid();

// Window label classes.
bool is_popover_label(std::string_view label);          // "popover-..."
bool is_chart_renderer_label(std::string_view label);   // "chart-file-..."
bool is_ordinary_window_label(std::string_view label);  // not popover, not renderer, not presenter

inline constexpr std::string_view kControlPanelKind = "control-panel";

// Opens the control panel (a persistent popover of kind "control-panel", page
// control-panel.html) or reuses the one that exists; with `show` it is shown and focused.
base::Status control_panel_open(const platform::AppHandle& app, bool show);

// Shows and focuses an existing control panel (failures dropped) and gives true; false when
// there is none.
bool control_panel_focus_existing(const platform::AppHandle& app);

struct ChartWindowEntry {
  std::string label;
  std::string title;
  bool staged = false;
};

// The open chart editor windows sorted by lower-cased title.
std::vector<ChartWindowEntry> chart_windows_list(const platform::AppHandle& app);

}  // namespace pelnor::windows
