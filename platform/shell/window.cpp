/*
 * Each Window is only a shared core and a label, so the state lives in the core's records and
 * handles with the same label see the same window. Setters go through `change`, which edits the
 * record under the core's lock and hands the resulting events on once the lock is free; the
 * one-value getters go through `query`, which copies a value out under the same lock. Work that
 * can reach other code, such as page observers, script delivery and notifications, is likewise
 * done after the lock is released. A success from close or destroy means the request was handed to
 * the loop, not that the window is already gone.
 */
#include "platform/shell/window.h"

#include <fmt/format.h>

#include "platform/shell/core.h"

namespace pelnor::platform {

using base::json::Json;

namespace {
constexpr std::size_t kEvalLogCount = 200;
// Counts the bytes of the script texts alone; eval applies it together with the count limit, and
// whichever is reached first cuts the log.
constexpr std::size_t kEvalLogBytes = 64 * 1024;
constexpr std::size_t kAttentionLogCount = 100;

// Runs `change` on the window record under the lock, then fires the window events it produced.
template <class F>
base::Status change(const std::shared_ptr<ShellCore>& core, const std::string& label, std::string_view op, F&& fn) {
  // Declared outside the locked block so that the events outlive the lock.
  std::vector<WindowEvent> events;
  {
    std::lock_guard lock(core->mu);
    // The record pointer is good only while the lock is held, so `fn` must not keep it for later.
    auto* rec = BASE_TRY(core->window_locked(label, op));
    // A failing `fn` returns from here, so its events are dropped, but edits it already made to
    // the record stay. Callbacks therefore check their input before they write.
    BASE_TRY_VOID(fn(*rec, events));
  }
  // Fired without the lock, because a handler may call window operations that take it again. The
  // lambda copies the core and the event, as it can run after this call has returned.
  for (auto& e : events) core->on_loop_or_post([core, e] { core->fire_window_event(e); });
  return {};
}

// Reads one value under the lock. `T` has to be a copy and not a reference into the record, which
// may change or vanish once the lock is released. The lookup does not go through window_locked, so
// a getter has no operation name to give.
template <class T, class F>
base::Result<T> query(const std::shared_ptr<ShellCore>& core, const std::string& label, F&& fn) {
  std::lock_guard lock(core->mu);
  const auto it = core->windows.find(label);
  if (it == core->windows.end()) return base::fail(fmt::format("window not found: {}", label));
  return fn(it->second.state);
}

// Fills in only the kind and the label; a caller whose event carries more, as set_theme does, adds
// it afterwards.
WindowEvent event_of(WindowEventKind kind, const std::string& label) {
  WindowEvent e;
  e.kind = kind;
  e.label = label;
  return e;
}
}  // namespace

Window::Window(std::shared_ptr<ShellCore> core, std::string label) : core_(std::move(core)), label_(std::move(label)) {}

// Copies the whole record, icon and logs included, while the lock is held; the single-value
// getters are cheaper for a frequent question.
base::Result<WindowState> Window::state() const {
  return query<WindowState>(core_, label_, [](const WindowState& s) { return s; });
}

// The answer can be out of date as soon as the lock is released, so an operation that follows must
// still handle a missing window.
bool Window::exists() const {
  std::lock_guard lock(core_->mu);
  return core_->windows.contains(label_);
}

base::Status Window::show() const {
  return change(core_, label_, "show", [](ShellCore::WindowRec& r, auto&) -> base::Status {
    r.state.visible = true;
    return {};
  });
}

base::Status Window::hide() const {
  return change(core_, label_, "hide", [&](ShellCore::WindowRec& r, auto& events) -> base::Status {
    r.state.visible = false;
    // A hidden window cannot keep the focus. No other window is given it: the desktop is left with
    // none focused.
    if (core_->focused == label_) core_->set_focus_locked(std::nullopt, events);
    return {};
  });
}

base::Status Window::set_focus() const {
  return change(core_, label_, "set_focus", [&](ShellCore::WindowRec& r, auto& events) -> base::Status {
    // A window that does not take focus is left as it is, neither shown nor restored, and the call
    // still succeeds.
    if (!r.state.focusable) return {};
    // A desktop brings a focused window up: shown and restored.
    r.state.visible = true;
    r.state.minimized = false;
    // The core keeps the focused label for the whole desktop, so the change goes through it and
    // not through this record alone; the events it yields are fired by `change`.
    core_->set_focus_locked(label_, events);
    return {};
  });
}

base::Status Window::minimize() const {
  return change(core_, label_, "minimize", [&](ShellCore::WindowRec& r, auto& events) -> base::Status {
    r.state.minimized = true;
    // Gives up the focus as hide does. unminimize does not take it back; that needs set_focus.
    if (core_->focused == label_) core_->set_focus_locked(std::nullopt, events);
    return {};
  });
}

base::Status Window::unminimize() const {
  return change(core_, label_, "unminimize", [](ShellCore::WindowRec& r, auto&) -> base::Status {
    r.state.minimized = false;
    return {};
  });
}

base::Status Window::maximize() const {
  return change(core_, label_, "maximize", [](ShellCore::WindowRec& r, auto&) -> base::Status {
    r.state.maximized = true;
    return {};
  });
}

base::Status Window::unmaximize() const {
  return change(core_, label_, "unmaximize", [](ShellCore::WindowRec& r, auto&) -> base::Status {
    r.state.maximized = false;
    return {};
  });
}

base::Status Window::toggle_maximize() const {
  return change(core_, label_, "toggle_maximize", [](ShellCore::WindowRec& r, auto&) -> base::Status {
    // Read and flipped under one lock, so two toggles at the same time cannot both start from the
    // same value.
    r.state.maximized = !r.state.maximized;
    return {};
  });
}

base::Status Window::set_fullscreen(bool on) const {
  return change(core_, label_, "set_fullscreen", [on](ShellCore::WindowRec& r, auto&) -> base::Status {
    r.state.fullscreen = on;
    return {};
  });
}

base::Status Window::center() const {
  return change(core_, label_, "center", [&](ShellCore::WindowRec& r, auto& events) -> base::Status {
    // With no monitor there is nothing to centre on: the call succeeds, the position stays and no
    // Moved event is sent.
    if (core_->monitors.empty()) return {};
    const Monitor& m = core_->monitors.front();
    // Centres in the first monitor's work area, whichever monitor the window is on. With a work
    // area of 1920x1040 at (0, 40) and a window of 800x600, x is 0 + 1120 / 2 = 560 and y is 40 +
    // 440 / 2 = 260. A window larger than the area starts above or left of it.
    r.state.position = {m.work_position.x + (m.work_size.width - r.state.size.width) / 2,
                        m.work_position.y + (m.work_size.height - r.state.size.height) / 2};
    events.push_back(event_of(WindowEventKind::Moved, label_));
    return {};
  });
}

base::Status Window::set_title(std::string title) const {
  return change(core_, label_, "set_title", [&](ShellCore::WindowRec& r, auto&) -> base::Status {
    // The lambda holds `title` by reference, which works because `change` runs it before
    // returning, and at most once.
    r.state.title = std::move(title);
    return {};
  });
}

base::Status Window::set_size(LogicalSize size) const {
  return change(core_, label_, "set_size", [&](ShellCore::WindowRec& r, auto& events) -> base::Status {
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(size.width > 0) || !(size.height > 0)) return base::fail("window size must be positive");
    if (r.state.min_size) {
      size.width = std::max(size.width, r.state.min_size->width);
      size.height = std::max(size.height, r.state.min_size->height);
    }
    // The upper limit is applied last, so it wins if the two contradict each other: with a minimum
    // width of 500 and a maximum of 400, a request for 300 becomes 500 and then 400.
    if (r.state.max_size) {
      size.width = std::min(size.width, r.state.max_size->width);
      size.height = std::min(size.height, r.state.max_size->height);
    }
    r.state.size = size;
    // Sent for every accepted call, even when the limits leave the size as it was.
    events.push_back(event_of(WindowEventKind::Resized, label_));
    return {};
  });
}

base::Status Window::set_min_size(std::optional<LogicalSize> size) const {
  return change(core_, label_, "set_min_size", [&](ShellCore::WindowRec& r, auto&) -> base::Status {
    // Only stores the limit, or removes it when empty. The current size is not touched; the limit
    // takes effect at the next set_size.
    r.state.min_size = size;
    return {};
  });
}

base::Status Window::set_position(LogicalPosition position) const {
  return change(core_, label_, "set_position", [&](ShellCore::WindowRec& r, auto& events) -> base::Status {
    r.state.position = position;
    events.push_back(event_of(WindowEventKind::Moved, label_));
    return {};
  });
}

base::Status Window::set_always_on_top(bool on) const {
  return change(core_, label_, "set_always_on_top", [on](ShellCore::WindowRec& r, auto&) -> base::Status {
    r.state.always_on_top = on;
    return {};
  });
}

base::Status Window::set_decorations(bool on) const {
  return change(core_, label_, "set_decorations", [on](ShellCore::WindowRec& r, auto&) -> base::Status {
    r.state.decorations = on;
    return {};
  });
}

base::Status Window::set_shadow(bool on) const {
  return change(core_, label_, "set_shadow", [on](ShellCore::WindowRec& r, auto&) -> base::Status {
    r.state.shadow = on;
    return {};
  });
}

base::Status Window::set_skip_taskbar(bool on) const {
  return change(core_, label_, "set_skip_taskbar", [on](ShellCore::WindowRec& r, auto&) -> base::Status {
    r.state.skip_taskbar = on;
    return {};
  });
}

base::Status Window::set_theme(std::optional<Theme> theme) const {
  return change(core_, label_, "set_theme", [&](ShellCore::WindowRec& r, auto& events) -> base::Status {
    r.state.theme = theme;
    WindowEvent e = event_of(WindowEventKind::ThemeChanged, label_);
    // With no theme of its own the window follows the desktop, so the event names the theme that
    // now applies and is never without one.
    e.theme = theme.value_or(core_->theme);
    events.push_back(e);
    return {};
  });
}

base::Status Window::set_icon(Image icon) const {
  // Checked before the lock is taken and before the record is touched, so a refused icon leaves
  // the old one in place. A 2x2 icon must bring exactly 16 bytes.
  BASE_TRY_VOID(check_image(icon));
  return change(core_, label_, "set_icon", [&](ShellCore::WindowRec& r, auto&) -> base::Status {
    r.state.icon = std::move(icon);
    return {};
  });
}

base::Status Window::set_rounded_corners(bool on) const {
  return change(core_, label_, "set_rounded_corners", [on](ShellCore::WindowRec& r, auto&) -> base::Status {
    r.state.rounded_corners = on;
    return {};
  });
}

base::Status Window::request_user_attention(std::optional<AttentionKind> kind) const {
  return change(core_, label_, "request_user_attention", [kind](ShellCore::WindowRec& r, auto&) -> base::Status {
    auto& requests = r.state.attention_requests;
    requests.push_back(kind);
    // Each call adds one entry, so dropping one is enough to stay at the limit: the 101st request
    // pushes out the first. A cleared request counts as an entry too.
    if (requests.size() > kAttentionLogCount) requests.erase(requests.begin());
    return {};
  });
}

base::Status Window::eval(std::string script) const {
  BASE_TRY_VOID(change(core_, label_, "eval", [&](ShellCore::WindowRec& r, auto&) -> base::Status {
    // Even with the records off, the lookup in `change` has already run, so a missing window still
    // fails and the script is not delivered.
    if (!core_->keep_logs) return {};
    auto& log = r.state.eval_log;
    // A copy, since the script is still needed for the delivery below.
    log.push_back(script);
    // The last scripts within the budget, the newest always.
    std::size_t bytes = 0;
    // Walks back from the newest script and stops at the first that breaks a limit; everything
    // before `keep_from` is erased. With sizes of 40, 30 and 10 KiB, oldest first, the sums are
    // 10, 40 and 80 KiB, so the 40 KiB script goes.
    auto keep_from = log.end();
    while (keep_from != log.begin()) {
      const auto prev = std::prev(keep_from);
      bytes += prev->size();
      const auto kept = static_cast<std::size_t>(log.end() - prev);
      // The limits are not tested while `keep_from` is still at the end, which is how a single
      // script of 100 KiB stays in the log.
      if (keep_from != log.end() && (kept > kEvalLogCount || bytes > kEvalLogBytes)) break;
      keep_from = prev;
    }
    log.erase(log.begin(), keep_from);
    return {};
  }));
  // Outside the lock and after the log entry, so a script that reaches the page is already
  // recorded when records are kept.
  core_->deliver_eval(label_, script);
  return {};
}

base::Status Window::navigate(std::string url) const {
  // Loaded before the lock is taken, so the core is not blocked meanwhile; if the window turns out
  // to be gone, the page is discarded.
  PageLoad page = core_->load_page(url);
  BASE_TRY_VOID(change(core_, label_, "navigate", [&](ShellCore::WindowRec& r, auto&) -> base::Status {
    r.state.page = page;
    return {};
  }));
  // The matching observers are collected under the lock and called without it, so one may use the
  // window again. The shared pointers keep them alive even if they are removed in between.
  std::vector<std::shared_ptr<PageObserver>> targets;
  {
    std::lock_guard lock(core_->mu);
    for (auto& [id, o] : core_->observers)
      if (glob_match(o.label_glob, label_)) targets.push_back(o.observer);
  }
  for (auto& t : targets) t->on_loaded(label_, page);
  return {};
}

base::Status Window::close() const {
  {
    std::lock_guard lock(core_->mu);
    // Only checks that the operation can start. The window may still go before the task below
    // runs.
    BASE_TRY(core_->window_locked(label_, "close"));
  }
  // Captures copies of the core and the label, as the handle itself may be gone by the time the
  // task runs.
  core_->on_loop_or_post([core = core_, label = label_] {
    WindowEvent ev = event_of(WindowEventKind::CloseRequested, label);
    core->fire_window_event(ev);
    // Copies of an event share one prevention flag, so a handler that received a copy can still
    // keep the window open.
    if (!ev.close_prevented()) core->destroy_window(label, true);
  });
  return {};
}

base::Status Window::destroy() const {
  {
    std::lock_guard lock(core_->mu);
    BASE_TRY(core_->window_locked(label_, "destroy"));
  }
  core_->on_loop_or_post([core = core_, label = label_] { core->destroy_window(label, false); });
  return {};
}

base::Status Window::emit(std::string_view event, const Json& payload) const {
  return ShellAccess::handle(core_).emit_to(label_, event, payload);
}

base::Status Window::popup_menu(const Menu& menu, std::optional<LogicalPosition> at) const {
  // A menu that fails validation never replaces the popup recorded before.
  BASE_TRY_VOID(menu.validate());
  BASE_TRY_VOID(change(core_, label_, "popup_menu", [&](ShellCore::WindowRec&, auto&) -> base::Status {
    core_->popup = ShellScript::Popup{label_, menu, at};
    return {};
  }));
  Json detail{{"menu", menu.id}};
  // Without a point the notice carries no "x" or "y" at all, which tells it apart from a popup at
  // (0, 0).
  if (at) detail["x"] = at->x, detail["y"] = at->y;
  core_->notify({"popup", label_, std::move(detail)});
  return {};
}

base::Result<std::string> Window::title() const {
  return query<std::string>(core_, label_, [](const WindowState& s) { return s.title; });
}
base::Result<bool> Window::is_visible() const {
  return query<bool>(core_, label_, [](const WindowState& s) { return s.visible; });
}
base::Result<bool> Window::is_focused() const {
  return query<bool>(core_, label_, [](const WindowState& s) { return s.focused; });
}
base::Result<bool> Window::is_minimized() const {
  return query<bool>(core_, label_, [](const WindowState& s) { return s.minimized; });
}
base::Result<bool> Window::is_maximized() const {
  return query<bool>(core_, label_, [](const WindowState& s) { return s.maximized; });
}
base::Result<bool> Window::is_decorated() const {
  return query<bool>(core_, label_, [](const WindowState& s) { return s.decorations; });
}
base::Result<double> Window::scale_factor() const {
  return query<double>(core_, label_, [](const WindowState& s) { return s.scale_factor; });
}
base::Result<LogicalPosition> Window::outer_position() const {
  return query<LogicalPosition>(core_, label_, [](const WindowState& s) { return s.position; });
}
base::Result<LogicalSize> Window::inner_size() const {
  return query<LogicalSize>(core_, label_, [](const WindowState& s) { return s.size; });
}

// Goes by the window's top-left corner alone. A corner outside every monitor yields the first one;
// a desktop without monitors yields a success holding nothing, not a failure.
base::Result<std::optional<Monitor>> Window::current_monitor() const {
  std::lock_guard lock(core_->mu);
  const auto it = core_->windows.find(label_);
  if (it == core_->windows.end()) return base::fail(fmt::format("window not found: {}", label_));
  const auto& p = it->second.state.position;
  for (const auto& m : core_->monitors) {
    // The right and bottom edges are excluded, so monitors side by side do not overlap: with two
    // of 1920 wide, x = 1920 belongs to the second.
    if (p.x >= m.position.x && p.x < m.position.x + m.size.width && p.y >= m.position.y &&
        p.y < m.position.y + m.size.height)
      return std::optional<Monitor>(m);
  }
  if (core_->monitors.empty()) return std::optional<Monitor>();
  return std::optional<Monitor>(core_->monitors.front());
}

}  // namespace pelnor::platform
