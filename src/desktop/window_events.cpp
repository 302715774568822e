/*
 * Decides what becomes of a window that is asked to close, is destroyed or loses the focus, and
 * runs the save prompts for closing and quitting. window_event_handler sorts the events; a chart
 * with unsaved changes has its close refused and is handed to a worker, which asks the user and
 * waits for the page's reply through a slot in AppState. Quitting asks once for the whole set of
 * unsaved charts, saves them one after another, and ends in quit_now. AppState carries what the
 * paths share: the dirty records, the labels allowed to close unasked, the pending save replies
 * and the exiting flag.
 */
#include "desktop/window_events.h"

#include <algorithm>
#include <chrono>

#include "app/hub_runtime.h"
#include "desktop/heap_trim.h"
#include "desktop/hub_status.h"
#include "windows/app_state.h"
#include "windows/chart_windows.h"
#include "windows/window_state_lookup.h"

namespace pelnor::desktop {

namespace {

using namespace std::chrono_literals;

// How long a worker waits for a page to report its save; running out counts as not saved, so the
// window stays open. When quitting, the limit applies to each chart in turn: three charts can take
// up to 360 seconds.
constexpr base::Duration kCloseSaveWait = 300s;
constexpr base::Duration kQuitSaveWait = 120s;

bool is_control_panel_label(std::string_view label) { return label.starts_with("popover-control-panel-"); }

// Announces that a popover went away, but only if it has a recorded anchor whose parent window
// still exists. The parent's label is copied out so that the lock is released before the app is
// asked for windows.
void send_dismissal(const platform::AppHandle& app, const std::string& popover) {
  auto state = app.try_state<windows::AppState>();
  if (!state) return;
  std::optional<std::string> parent;
  {
    auto guard = state->popover_anchors.lock();
    if (!guard) return;
    if (auto it = (*guard)->find(popover); it != (*guard)->end()) parent = it->second.parent;
  }
  if (!parent || !app.window(*parent)) return;
  (void)app.emit(kPopoverDismissedEvent, nullptr);
}

// Returning without prevent_close lets the close go ahead. That happens for a popover that is not
// persistent, for a label marked for forced closing, while exiting, and when the shared state
// cannot be had.
void close_requested(const platform::AppHandle& app, const platform::Window& window,
                     const platform::WindowEvent& event) {
  const std::string& label = window.label();
  if (windows::is_popover_label(label)) {
    if (!windows::popover_is_persistent(app, label)) return;
    // A persistent popover is only hidden, so its window and its records stay for the next time it
    // is shown.
    event.prevent_close();
    (void)window.hide();
    send_dismissal(app, label);
    if (!any_window_visible(app)) hub_status_refresh_in_background(app);
    return;
  }
  auto state = app.try_state<windows::AppState>();
  if (!state) return;
  {
    auto guard = state->force_close_windows.lock();
    if (!guard) return;
    // The mark is used up here: it lets one close request through, and a later window with the
    // same label is asked about again.
    if ((*guard)->erase(label) > 0) return;
  }
  if (state->exiting.load()) return;
  // A window with no recorded state counts as saved and is closed without a question.
  bool unsaved = false;
  // A poisoned record cannot tell whether the chart was saved: ask as if it were not. The
  // lookup takes the lock over and has released it when it returns.
  if (auto guard = state->window_states.lock(); !guard) {
    unsaved = true;
  } else if (auto recorded = windows::window_state_lookup(std::move(*guard), label)) {
    unsaved = recorded->dirty;
  }
  event.prevent_close();
  if (unsaved) {
    // The prompt blocks until the user answers and then waits for the save, so it must not run on
    // the thread that delivers window events. The label is copied because the window may be gone
    // by then.
    app::hub_runtime().spawn([app, label] { chart_window_close_prompt(app, label); });
    return;
  }
  (void)window.destroy();
}

// Cleans up after a window that is already gone. A popover only has its own records dropped; any
// other window also takes its anchored popovers with it.
void destroyed(const platform::AppHandle& app, const std::string& label) {
  auto state = app.try_state<windows::AppState>();
  if (windows::is_popover_label(label)) {
    if (!state) return;
    if (auto g = state->popover_anchors.lock()) (*g)->erase(label);
    if (auto g = state->popover_payloads.lock()) (*g)->erase(label);
    if (auto g = state->persistent_popovers.lock()) (*g)->erase(label);
    if (auto g = state->popover_windows.lock()) {
      // This map holds the popover's label as the value, so it is searched by value and not by
      // key.
      std::erase_if(**g, [&](const auto& entry) { return entry.second == label; });
    }
    return;
  }
  bool only_popovers = true;
  for (const platform::Window& w : app.windows()) {
    // The window being destroyed may still be listed, so it is left out of the count. A hidden
    // window that is not a popover still counts as remaining.
    if (w.label() != label && !windows::is_popover_label(w.label())) only_popovers = false;
  }
  for (const std::string& popover : windows::popovers_anchored_to(app, label)) {
    auto w = app.window(popover);
    if (!w) continue;
    // Hiding is enough for an ordinary popover while other windows remain. Persistent ones are
    // destroyed outright, as are those anchored to the last window.
    if (only_popovers || windows::popover_is_persistent(app, popover))
      (void)w->destroy();
    else
      (void)w->hide();
  }
  // With no other window left, popovers anchored elsewhere go too; this sweep passes over control
  // panels.
  if (only_popovers) {
    for (const platform::Window& w : app.windows()) {
      if (windows::is_popover_label(w.label()) && !is_control_panel_label(w.label())) (void)w.destroy();
    }
  }
  (void)windows::window_registry_forget(app, label);
  if (!any_window_visible(app)) hub_status_refresh_in_background(app);
  // What the window held goes back to the system once closing is over.
  heap_trim_after_close();
}

// Stores a fresh reply slot for the label (closing an older one) and asks the page to save.
std::shared_ptr<base::ReplySlot<bool>> request_save(const platform::AppHandle& app, const std::string& label) {
  auto slot = std::make_shared<base::ReplySlot<bool>>();
  std::shared_ptr<base::ReplySlot<bool>> older;
  if (auto windows = app.try_state<windows::AppState>()) {
    if (auto guard = windows->pending_close_saves.lock()) {
      auto& entry = (**guard)[label];
      older = std::exchange(entry, slot);
    }
  }
  // Done outside the lock. An earlier prompt still waiting for the same label is released rather
  // than left to run out its time.
  if (older) older->cancel();
  (void)app.emit_to(label, kRequestSaveEvent, nullptr);
  // The slot was stored before the event was sent, so even an immediate reply from the page finds
  // it.
  return slot;
}

}  // namespace

void window_event_handler(const platform::AppHandle& app, const platform::Window& window,
                          const platform::WindowEvent& event) {
  switch (event.kind) {
    case platform::WindowEventKind::CloseRequested:
      close_requested(app, window, event);
      return;
    case platform::WindowEventKind::Destroyed:
      destroyed(app, window.label());
      return;
    case platform::WindowEventKind::Focused:
      // Only a popover losing the focus matters here. It is hidden, not destroyed, so its anchor
      // is still recorded when send_dismissal looks for the parent.
      if (event.focused || !windows::is_popover_label(window.label())) return;
      if (windows::popover_is_persistent(app, window.label())) return;
      (void)window.hide();
      send_dismissal(app, window.label());
      return;
    default:
      return;
  }
}

// Blocks twice, on the dialog and on the save, so it must stay off the event loop. No discards the
// changes; Cancel, or any answer but Yes, leaves the window as it is.
void chart_window_close_prompt(const platform::AppHandle& app, std::string label) {
  platform::MessageDialog dialog;
  dialog.title = "Save changes before closing?";
  dialog.text = "Your chart has unsaved changes.";
  dialog.level = platform::MessageLevel::Info;
  dialog.buttons = platform::MessageButtons::YesNoCancel;
  dialog.parent = label;
  const platform::MessageResult answer = app.message_dialog_blocking(dialog);
  if (answer.answer == platform::MessageAnswer::No) {
    if (auto w = app.window(label)) (void)w->destroy();
    return;
  }
  if (answer.answer != platform::MessageAnswer::Yes) return;
  auto slot = request_save(app, label);
  app::HubRuntime& runtime = app::hub_runtime();
  // Only an explicit true closes the window. A failed save, a cancelled slot or a timeout keeps it
  // open with its changes.
  if (slot->wait_for(runtime.clock(), kCloseSaveWait) == std::optional<bool>(true))
    (void)windows::chart_window_force_close(app, label);
}

void quit_request(const platform::AppHandle& app) {
  app::hub_runtime().spawn([app] { quit_prompt(app); });
}

// The charts to ask about when quitting. When the states cannot be read, every chart editor window
// is asked about rather than risk closing an unsaved one.
std::vector<std::string> quit_candidates(const platform::AppHandle& app) {
  auto state = app.try_state<windows::AppState>();
  // Without any state the ordinary lookup gives an empty list, and quitting then goes ahead
  // without a question.
  if (!state || !state->window_states.is_poisoned()) return unsaved_chart_windows(app);
  std::vector<std::string> out;
  for (const std::string& label : app.window_labels()) {
    if (windows::is_ordinary_window_label(label) && label.starts_with("chart-")) out.push_back(label);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void quit_prompt(const platform::AppHandle& app) {
  const std::vector<std::string> unsaved = quit_candidates(app);
  if (unsaved.empty()) {
    quit_now(app);
    return;
  }
  platform::MessageDialog dialog;
  dialog.title = "Save changes before quitting?";
  dialog.text = unsaved.size() == 1 ? std::string("You have 1 chart with unsaved changes.")
                                    : "You have " + std::to_string(unsaved.size()) + " charts with unsaved changes.";
  dialog.level = platform::MessageLevel::Info;
  dialog.buttons = platform::MessageButtons::YesNoCancel;
  if (auto owner = ordinary_window_first(app)) dialog.parent = owner->label();
  const platform::MessageResult answer = app.message_dialog_blocking(dialog);
  if (answer.answer == platform::MessageAnswer::No) {
    quit_now(app);
    return;
  }
  if (answer.answer != platform::MessageAnswer::Yes) return;
  app::HubRuntime& runtime = app::hub_runtime();
  for (const std::string& label : unsaved) {
    auto window = app.window(label);
    // The list was made before the dialog, so a chart may have been closed in the meantime; it is
    // skipped.
    if (!window) continue;
    (void)window->show();
    (void)window->set_focus();
    auto slot = request_save(app, label);
    // The first chart that is not saved in time calls off the whole quit. Charts saved before it
    // stay open too, since closing only starts in quit_now.
    if (slot->wait_for(runtime.clock(), kQuitSaveWait) != std::optional<bool>(true)) return;
  }
  quit_now(app);
}

void quit_now(const platform::AppHandle& app) {
  std::vector<std::string> labels;
  for (const platform::Window& w : app.windows()) {
    if (!windows::is_popover_label(w.label())) labels.push_back(w.label());
  }
  auto state = app.try_state<windows::AppState>();
  if (state) {
    // The labels must be marked before the closes below, or close_requested would stop each window
    // and ask again about unsaved charts. The lock is released at the end of this statement, as
    // close_requested takes it too.
    if (auto guard = state->force_close_windows.lock()) (*guard)->insert(labels.begin(), labels.end());
  }
  for (const std::string& label : labels) {
    if (auto w = app.window(label)) (void)w->close();
  }
  // From here on close_requested lets any window other than a popover close, marked or not.
  if (state) state->exiting.store(true);
  app.exit(0);
}

std::vector<std::string> unsaved_chart_windows(const platform::AppHandle& app) {
  std::vector<std::string> out;
  auto state = app.try_state<windows::AppState>();
  if (!state) return out;
  auto guard = state->window_states.lock();
  if (!guard) return out;
  // Goes through the windows that exist rather than the records, so a record left by a closed
  // window is not reported.
  for (const std::string& label : app.window_labels()) {
    if (!windows::is_ordinary_window_label(label)) continue;
    if (auto it = (*guard)->find(label); it != (*guard)->end() && it->second.dirty) out.push_back(label);
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<platform::Window> ordinary_window_first(const platform::AppHandle& app) {
  for (const platform::Window& w : app.windows()) {
    if (windows::is_ordinary_window_label(w.label())) return w;
  }
  return std::nullopt;
}

bool any_window_visible(const platform::AppHandle& app) {
  for (const platform::Window& w : app.windows()) {
    // A window whose visibility cannot be read counts as not visible.
    if (auto visible = w.is_visible(); visible && *visible) return true;
  }
  return false;
}

}  // namespace pelnor::desktop
