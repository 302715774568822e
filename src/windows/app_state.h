#pragma once
// The Hub's registry of its windows and of the hand-overs between native code and pages.
// Created once at start-up and registered as managed state before any window exists.
// Every field has its own lock; no operation here holds two at once.
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/result.h"
#include "base/sync.h"
#include "platform/shell/app.h"
#include "windows/bridge_state.h"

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

// The outcome of one chart operation a page ran for an assistant.
struct WindowOpResult {
  bool ok = false;
  std::optional<std::string> error;
  std::optional<double> resize_width;
  std::optional<double> resize_height;
  std::optional<base::json::Json> details;
};

// The outcome of one picture export a page did for an assistant.
struct WindowExportResult {
  std::optional<std::string> png_path;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
  std::optional<std::uint32_t> canvas_width;
  std::optional<std::uint32_t> canvas_height;
  // Why the page wrote no picture, when it says so.
  std::optional<std::string> error;
  // Why the page would not draw the picture asked for (a request to change, not a fault).
  std::optional<std::string> refused;
};

// A waiting request keyed by its request id: the window it was sent to, and its reply. A report
// is taken only from that window.
template <class T>
struct PendingWindowReply {
  std::string label;
  std::shared_ptr<base::ReplySlot<T>> reply;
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
  // The closed windows whose result mcp_results still keeps, oldest first: the results of the
  // last kKeptClosedResults closed windows are kept, older ones go.
  static constexpr std::size_t kKeptClosedResults = 1000;
  base::Guarded<std::deque<std::string>> closed_results{"closed window results"};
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
  // ---- chart windows: assistant hand-overs and the bridge record ----
  BridgeState bridge = bridge_state_new();
  // A local-API task waiting for the user to save the window's chart, by window label.
  base::Guarded<std::unordered_map<std::string, std::shared_ptr<base::ReplySlot<WindowSaveResult>>>>
      pending_mcp_requests{"pending mcp requests"};
  // Chart operations and exports sent to a window, by request id.
  base::Guarded<std::unordered_map<std::string, PendingWindowReply<WindowOpResult>>> pending_mcp_ops{
      "pending mcp ops"};
  base::Guarded<std::unordered_map<std::string, PendingWindowReply<WindowExportResult>>> pending_mcp_exports{
      "pending mcp exports"};
  // Serialises handing a chart window to an assistant.
  base::Guarded<std::monostate> mcp_create_lock{"mcp create"};
  // ---- end of chart windows block ----

  // The local API's port: 0 until the server is bound, then stored once.
  std::atomic<std::uint16_t> mcp_port{0};
  // The port file this process wrote; taken at exit.
  base::Guarded<std::optional<std::filesystem::path>> mcp_port_path{"mcp port path"};

  // ---- local API: the secure listener's status (the bridge token is in `bridge`) ----
  // The user text of the secure listener's last failure, cleared once it is bound. Status
  // builders read it from a const state, hence mutable.
  mutable base::Guarded<std::optional<std::string>> pptx_tls_status{"pptx tls status"};
};

std::shared_ptr<AppState> app_state_new();

// The managed AppState of a running Hub; registered before the application is built, so a
// missing one is a start-up fault.
std::shared_ptr<AppState> app_state(const platform::AppHandle& app);

// Chart editor windows built hidden and not yet revealed, and popovers built hidden; both
// process-wide beside AppState, created empty on first use. Their locks have no failure path.
base::Guarded<std::set<std::string>>& hidden_chart_windows();
base::Guarded<std::set<std::string>>& hidden_popovers();

// Registers a window about to be built: its boot payload, a clean state {no file, not dirty} and
// "not ready". One lock at a time; a failed lock ends with its text and earlier steps stay done.
// Errors: "failed to lock boot payload map", "failed to lock window states",
// "failed to lock mcp ready map".
base::Status window_registry_add(AppState& state, const std::string& label, base::json::Json boot_payload);
base::Status window_registry_add(const platform::AppHandle& app, const std::string& label,
                                 base::json::Json boot_payload);
// Removes everything kept for a window, in a fixed order, ending at the first lock that reports.
// A waiting save is answered cancelled, a waiting close-save sees its channel closed, and a saved
// result outlives the window. Errors: "failed to lock mcp chart data", "failed to lock mcp ready
// map", "failed to lock boot payloads", "failed to lock window states", "failed to lock pending
// close saves", "failed to lock pending mcp requests".
base::Status window_registry_forget(AppState& state, const std::string& label);
base::Status window_registry_forget(const platform::AppHandle& app, const std::string& label);

// Sends a named event with a JSON payload to the pages of all windows; a name with characters
// other than letters, digits, "-", "/", ":" and "_" fails and nothing is sent.
base::Status app_emit_json(const platform::AppHandle& app, std::string_view event, const base::json::Json& payload);

// A label of a chart editor window: "chart-..." but neither "chart-file-..." nor "popover-...".
bool is_chart_editor_label(std::string_view label);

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
  std::string title;  // the document part of the window title
  bool staged = false;  // built hidden and not revealed yet
};

// The open chart editor windows sorted by lower-cased title (Unicode lower-casing, then bytes;
// stable, so equal titles keep the shell's order).
std::vector<ChartWindowEntry> chart_windows_list(const platform::AppHandle& app);

// Takes the pending reply slot registered for `label` out of its map: null when there is none,
// `lock_failure` when the lock is poisoned.
template <class Map>
base::Result<typename Map::mapped_type> take_pending(base::Guarded<Map>& guarded, const std::string& label,
                                                     std::string_view lock_failure) {
  auto guard = guarded.lock();
  if (!guard) return base::fail(std::string(lock_failure));
  typename Map::mapped_type taken{};
  if (auto it = (*guard)->find(label); it != (*guard)->end()) {
    taken = std::move(it->second);
    (*guard)->erase(it);
  }
  return taken;
}

}  // namespace pelnor::windows
