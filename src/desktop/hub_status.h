#pragma once
// Lifecycle state: hub commands handed from native menus to the Hub's pages, and the hub
// connection status, rebuilt every 2 seconds and whenever something relevant happens, broadcast
// to every page and mirrored in the tray's status line and glyph.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/sync.h"
#include "platform/shell/app.h"

namespace pelnor::desktop {

// What a page is asked to do ("new-chat", "settings", "theme", ...). Its JSON form keeps the
// declared key order {"id","action","theme"}, "theme" null when absent.
struct HubCommand {
  std::uint64_t id = 0;
  std::string action;
  std::optional<std::string> theme;
  bool operator==(const HubCommand&) const = default;
};

nlohmann::ordered_json hub_command_json(const HubCommand& command);

struct LifecycleState {
  // The one command held until a page has taken commands once.
  base::Guarded<std::optional<HubCommand>> pending_command{"pending hub command"};
  std::atomic<std::uint64_t> command_seq{0};
  std::atomic<bool> page_takes_commands{false};
  // The tray icon's id and its status item's id, set by tray_build.
  base::Guarded<std::optional<std::string>> tray_icon{"background tray state"};
  base::Guarded<std::optional<std::string>> tray_status_item{"tray agent status"};
  // The system theme (true = light) the tray glyph was last made for.
  base::Guarded<std::optional<bool>> tray_light_theme{"tray theme"};

  // Refreshes made by the 2-second ticker so far.
  std::atomic<std::uint64_t> status_ticks{0};

  // Tests: runs between the two looks of hub_command_take, to interleave a send.
  std::function<void()> between_takes_hook;
};

// Refreshes the status (in the background), opens the control panel and hands the command to
// the pages (emitted once a page takes commands, else held). Never fails.
void hub_command_send(const platform::AppHandle& app, std::string action,
                      std::optional<std::string> theme = std::nullopt);

// Takes the held command, if any; from then on commands are emitted as "hub-command".
std::optional<HubCommand> hub_command_take(const platform::AppHandle& app);

// The hub connection status record, built afresh; nothing is emitted.
nlohmann::ordered_json hub_connection_status(const platform::AppHandle& app);

// Broadcasts "hub-connection-status", sets the tray's status text and dot, and remakes the
// tray glyph when the system theme changed. Never fails.
void hub_status_refresh(const platform::AppHandle& app);

// The same refresh on the async runtime's blocking pool, for callers that must not wait for
// Chrome and PowerPoint detection (it reads folders and the process list): the shell's loop
// (window events, menus, tray clicks, raising the Hub) and the local API's threads reporting a
// change. Returns at once.
void hub_status_refresh_in_background(const platform::AppHandle& app);

// Starts the 2-second refresh ticker on the Hub runtime (first tick at once).
void hub_status_ticker_spawn(const platform::AppHandle& app);


}  // namespace pelnor::desktop
