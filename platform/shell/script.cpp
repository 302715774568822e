/*
 * Plays the user and the desktop against a running shell: it changes or copies the state of the
 * core behind the AppHandle, and hands clicks, closes, theme changes and commands to the loop with
 * `on_loop_or_post`. Shared state such as windows, trays, the popup and the logs is touched under
 * `core->mu`, and handlers are copied out under that lock and called after it is released.
 * Refusals such as an unknown window or a disabled item come back at once, while the work handed
 * to the loop has no result to return here. The log readers give copies, which later activity does
 * not change.
 */
#include "platform/shell/script.h"

#include <fmt/format.h>

#include "platform/shell/core.h"

namespace pelnor::platform {

using base::json::Json;

ShellScript::ShellScript(AppHandle app) : app_(std::move(app)) {}

std::optional<ShellScript::Popup> ShellScript::open_popup() const {
  const auto& core = ShellAccess::core(app_);
  std::lock_guard lock(core->mu);
  return core->popup;
}

void ShellScript::end_session() const {
  const auto& core = ShellAccess::core(app_);
  // The capture copies what `core` refers to, so the task does not depend on this call's reference
  // when it runs later.
  core->on_loop_or_post([core] { core->end_loop(0); });
}

// The handler runs on the caller's own thread, not on the loop's, and its answer is returned
// directly.
SchemeResponse ShellScript::fetch(std::string_view window_label, std::string_view url) const {
  const auto& core = ShellAccess::core(app_);
  const auto colon = url.find(':');
  std::string scheme(colon == std::string_view::npos ? std::string_view{} : url.substr(0, colon));
  // "http://<scheme>.localhost/..." is the same scheme as the web view sees it.
  constexpr std::string_view http = "http://";
  if (url.starts_with(http)) {
    const auto host_end = url.find('/', http.size());
    std::string_view host = url.substr(http.size(), host_end == std::string_view::npos ? url.npos : host_end - http.size());
    if (host.ends_with(".localhost")) scheme = std::string(host.substr(0, host.size() - 10));
  }
  // Copied under the lock and called outside it, so a slow handler does not hold up other users of
  // the core.
  SchemeHandler handler;
  {
    std::lock_guard lock(core->mu);
    const auto it = core->schemes.find(scheme);
    if (it != core->schemes.end()) handler = it->second;
  }
  // Covers a scheme nobody registered, and also a url without a colon, whose scheme is empty.
  if (!handler) return SchemeResponse{404, {}, {}};
  SchemeRequest request;
  request.url = std::string(url);
  request.window_label = std::string(window_label);
  AppHandle self = app_;
  return handler(self, request);
}

void ShellScript::invoke(InvokeRequest request) const {
  const auto& core = ShellAccess::core(app_);
  // `mutable` is needed: without it `r` would be const inside the lambda and could not be moved on
  // to `dispatch`.
  core->on_loop_or_post([core, r = std::move(request)]() mutable { core->dispatch(std::move(r)); });
}

Reply ShellScript::invoke_wait(InvokeRequest request, std::chrono::milliseconds timeout) const {
  return app_.page_call(std::move(request), timeout);
}

void ShellScript::inject_fault(std::string operation, std::string label_glob, std::string text, int times) const {
  const auto& core = ShellAccess::core(app_);
  std::lock_guard lock(core->mu);
  // Rules add up in call order; injecting the same operation and glob again appends a second rule
  // and does not replace the first.
  core->faults.push_back({std::move(operation), std::move(label_glob), std::move(text), times});
}

void ShellScript::clear_faults() const {
  const auto& core = ShellAccess::core(app_);
  std::lock_guard lock(core->mu);
  core->faults.clear();
}

void ShellScript::queue_dialog_answer(DialogAnswer answer) const {
  const auto& core = ShellAccess::core(app_);
  std::lock_guard lock(core->mu);
  core->dialog_answers.push_back(std::move(answer));
}

std::vector<DialogRecord> ShellScript::dialog_log() const {
  const auto& core = ShellAccess::core(app_);
  std::lock_guard lock(core->mu);
  std::vector<DialogRecord> out;
  for (const auto& e : core->dialogs.entries()) out.push_back(e.value);
  return out;
}

void ShellScript::click_menu_item(std::string id, std::optional<std::string> window_label) const {
  const auto& core = ShellAccess::core(app_);
  // The handler is looked up when the task runs, so the one set by then gets the click, not the
  // one set when the click was made.
  core->on_loop_or_post([core, id = std::move(id), window_label = std::move(window_label)] {
    MenuEventHandler handler;
    {
      std::lock_guard lock(core->mu);
      handler = core->menu_handler;
    }
    // Comes before the handler check, so a click is noted even when the application has no menu
    // handler.
    core->notify({"menu-click", id, Json::object()});
    if (!handler) return;
    AppHandle app = ShellAccess::handle(core);
    handler(app, MenuEvent{id, window_label});
  });
}

// Checks and closes the popup under one lock, so two clicks at the same time cannot both take it.
// A refused click, on an unknown or disabled item, leaves the popup open.
base::Status ShellScript::click_popup_item(std::string_view id) const {
  const auto& core = ShellAccess::core(app_);
  std::string label;
  {
    std::lock_guard lock(core->mu);
    if (!core->popup) return base::fail("no context menu is open");
    const MenuItem* item = core->popup->menu.find(id);
    if (!item) return base::fail(fmt::format("the open context menu has no item `{}`", id));
    if (!item->enabled) return base::fail(fmt::format("menu item `{}` is disabled", id));
    // Taken before the reset, which destroys the popup and leaves `item` dangling. The click
    // itself follows outside this block, because its task locks `mu` too.
    label = core->popup->label;
    core->popup.reset();
  }
  // A tray menu belongs to no window.
  click_menu_item(std::string(id), label.empty() ? std::nullopt : std::optional<std::string>(label));
  return {};
}

base::Status ShellScript::tray_event(TrayEvent event) const {
  const auto& core = ShellAccess::core(app_);
  {
    std::lock_guard lock(core->mu);
    const auto it = core->trays.find(event.id);
    if (it == core->trays.end()) return base::fail(fmt::format("tray icon not found: {}", event.id));
    // Only the release of the button opens a menu, so a press and release open it once. With
    // `show_menu_on_left_click` off, a left click opens nothing while a right click still does.
    if (event.kind == TrayEventKind::Click && event.button_up && it->second.menu &&
        ((event.button == MouseButton::Left && it->second.show_menu_on_left_click) ||
         event.button == MouseButton::Right)) {
      // Replaces a popup that is already open. The empty label is what `click_popup_item` later
      // reads as "no window".
      core->popup = Popup{"", *it->second.menu, event.position};
    }
  }
  // The tray handler gets the event whether or not it opened a menu.
  core->on_loop_or_post([core, event] {
    TrayEventHandler handler;
    {
      std::lock_guard lock(core->mu);
      handler = core->tray_handler;
    }
    if (!handler) return;
    AppHandle app = ShellAccess::handle(core);
    handler(app, event);
  });
  return {};
}

// Success means the window existed and the close was handed on, not that the window is gone: the
// handler may still prevent it.
base::Status ShellScript::request_close(std::string_view label) const {
  const auto& core = ShellAccess::core(app_);
  {
    std::lock_guard lock(core->mu);
    if (!core->windows.contains(label)) return base::fail(fmt::format("window not found: {}", label));
  }
  // The label is copied into the task because the caller's view may no longer be valid when it
  // runs.
  core->on_loop_or_post([core, label = std::string(label)] {
    WindowEvent ev;
    ev.kind = WindowEventKind::CloseRequested;
    ev.label = label;
    // Must come before the check below, which reads from this same event whether a handler
    // prevented the close.
    core->fire_window_event(ev);
    if (!ev.close_prevented()) core->destroy_window(label, true);
  });
  return {};
}

void ShellScript::set_theme(Theme theme) const {
  const auto& core = ShellAccess::core(app_);
  std::vector<std::string> labels;
  {
    std::lock_guard lock(core->mu);
    // Setting the current theme again sends no events.
    if (core->theme == theme) return;
    core->theme = theme;
    // Windows with a theme of their own do not follow the desktop. With three windows, one of them
    // themed, two events are sent.
    for (auto& [label, rec] : core->windows)
      if (!rec.state.theme) labels.push_back(label);
  }
  for (auto& label : labels) {
    WindowEvent ev;
    ev.kind = WindowEventKind::ThemeChanged;
    ev.label = label;
    ev.theme = theme;
    core->on_loop_or_post([core, ev] { core->fire_window_event(ev); });
  }
}

void ShellScript::set_monitors(std::vector<Monitor> monitors) const {
  const auto& core = ShellAccess::core(app_);
  std::lock_guard lock(core->mu);
  core->monitors = std::move(monitors);
}

std::uint64_t ShellScript::observe(std::string label_glob, std::shared_ptr<PageObserver> observer) const {
  return app_.attach_page(std::move(label_glob), std::move(observer));
}

void ShellScript::unobserve(std::uint64_t id) const { app_.detach_page(id); }

std::uint64_t ShellScript::on_notice(std::function<void(const ShellNotice&)> fn) const {
  const auto& core = ShellAccess::core(app_);
  std::lock_guard lock(core->mu);
  // Ids come from the same counter as those of `on_window_created`, so the two kinds never share a
  // number.
  const auto id = core->next_id++;
  core->notice_fns.emplace(id, std::move(fn));
  return id;
}

std::vector<ShellNotice> ShellScript::notices() const {
  const auto& core = ShellAccess::core(app_);
  std::lock_guard lock(core->mu);
  std::vector<ShellNotice> out;
  for (const auto& e : core->notice_log.entries()) out.push_back(e.value);
  return out;
}

std::uint64_t ShellScript::on_window_created(std::function<void(const WindowState&)> fn) const {
  const auto& core = ShellAccess::core(app_);
  std::lock_guard lock(core->mu);
  const auto id = core->next_id++;
  core->created_fns.emplace(id, std::move(fn));
  return id;
}

std::vector<std::vector<std::string>> ShellScript::drag_log() const {
  const auto& core = ShellAccess::core(app_);
  std::lock_guard lock(core->mu);
  std::vector<std::vector<std::string>> out;
  for (const auto& e : core->drags.entries()) out.push_back(e.value);
  return out;
}

std::vector<std::pair<std::string, Json>> ShellScript::event_log(std::string_view label) const {
  const auto& core = ShellAccess::core(app_);
  std::lock_guard lock(core->mu);
  const auto it = core->windows.find(label);
  // An unknown window gives the same empty list as a window that was sent nothing.
  if (it == core->windows.end()) return {};
  std::vector<std::pair<std::string, Json>> out;
  for (const auto& e : it->second.events.entries()) out.emplace_back(e.value.name, *e.value.payload);
  return out;
}

void ShellScript::keep_logs(bool keep) const {
  const auto& core = ShellAccess::core(app_);
  std::lock_guard lock(core->mu);
  core->keep_logs = keep;
  // Turning the logs on again returns here and clears nothing; turning them off empties them under
  // the same lock that changed the flag.
  if (keep) return;
  core->dialogs.clear();
  core->notice_log.clear();
  core->drags.clear();
  for (auto& [label, rec] : core->windows) {
    rec.events.clear();
    rec.state.eval_log.clear();
  }
}

bool ShellScript::pump(std::chrono::milliseconds max_wait) const {
  const auto& core = ShellAccess::core(app_);
  // Off the loop's thread this ignores `max_wait` and returns at once, telling only whether the
  // loop has not ended yet.
  if (!core->on_loop()) return !core->ended.load();
  return core->pump(max_wait);
}

}  // namespace pelnor::platform
