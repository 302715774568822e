#pragma once
// Scripting of the headless desktop, for tests and the shell driver: what the user and the desktop
// do to a running application (menu, popup and tray clicks, close clicks, theme, monitors, the end
// of the session, answers to dialogs), faults that make desktop calls fail, pages that call
// commands and fetch from schemes, and what the shell recorded (dialogs, notices, events sent to
// pages, drags). The application itself reaches the shell through AppHandle only.
//
// Threading: as AppHandle, every operation may be called from any thread; clicks, closes and
// commands reach their handlers on the loop's thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/shell/app.h"

namespace pelnor::platform {

class ShellScript {
 public:
  explicit ShellScript(AppHandle app);
  const AppHandle& app() const { return app_; }

  // -- faults --
  // Makes `operation` ("show", "set_focus", "emit", "create", "menu_item", ... or "*") fail on
  // windows (or tray ids, menu ids) whose label matches `label_glob` with "shell refuses: <text>";
  // `times` < 0 means always.
  void inject_fault(std::string operation, std::string label_glob, std::string text, int times = -1) const;
  void clear_faults() const;

  // -- the user --
  // Answers the next dialog of the answer's kind; unanswered dialogs are cancelled.
  void queue_dialog_answer(DialogAnswer answer) const;
  void click_menu_item(std::string id, std::optional<std::string> window_label = {}) const;
  // Clicks an item of the open popup (closing it); fails when no popup holds the id.
  base::Status click_popup_item(std::string_view id) const;
  // Injects a tray event; a left click on an icon with a menu and show-on-left-click (or a right
  // click on one with a menu) is recorded as opening that menu.
  base::Status tray_event(TrayEvent event) const;
  // A user's close click (preventable through the window-event handler).
  base::Status request_close(std::string_view label) const;

  // -- the desktop --
  void set_theme(Theme theme) const;
  void set_monitors(std::vector<Monitor> monitors) const;
  // Ends the loop as a desktop session end does: no ExitRequested, the Exit event, code 0.
  void end_session() const;

  // -- pages --
  SchemeResponse fetch(std::string_view window_label, std::string_view url) const;
  // Delivers a page's command: admission, then the family's handler or the own-command handler.
  // The reply goes to the request's responder. A request without an origin comes from the
  // application's own pages (the context's origin).
  void invoke(InvokeRequest request) const;
  // Delivers and waits for the reply (from any thread but the loop's, or on the loop's thread for
  // synchronous answers and answers from tasks it queues).
  Reply invoke_wait(InvokeRequest request, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Pages and the driver observe windows through observers; `label_glob` matches labels.
  std::uint64_t observe(std::string label_glob, std::shared_ptr<PageObserver> observer) const;
  void unobserve(std::uint64_t id) const;
  // Called for every window created, after it has loaded its page.
  std::uint64_t on_window_created(std::function<void(const WindowState&)> fn) const;
  // On the loop's thread, runs queued tasks (waiting at most `max_wait` for one); elsewhere does
  // nothing. False once the loop has ended.
  bool pump(std::chrono::milliseconds max_wait = std::chrono::milliseconds(0)) const;

  // -- records --
  // The context menu shown last by Window::popup_menu (or a tray click), with its window and
  // point, until clicked.
  struct Popup {
    std::string label;  // empty for a tray menu
    Menu menu;
    std::optional<LogicalPosition> at;
  };
  std::optional<Popup> open_popup() const;
  std::vector<DialogRecord> dialog_log() const;
  std::uint64_t on_notice(std::function<void(const ShellNotice&)> fn) const;
  std::vector<ShellNotice> notices() const;
  std::vector<std::vector<std::string>> drag_log() const;
  // The last events sent to a window's page (oldest first, at most 1,000 within 128 KiB, the
  // newest always), with their payloads.
  std::vector<std::pair<std::string, base::json::Json>> event_log(std::string_view label) const;
  // Whether the shell keeps its records (dialogs, notices, drags, events sent to pages, the
  // scripts a window evaluated; each bounded in count and bytes). On from the start; a program
  // that nothing reads them from turns them off, which drops what was kept.
  void keep_logs(bool keep) const;

 private:
  AppHandle app_;
};

}  // namespace pelnor::platform
