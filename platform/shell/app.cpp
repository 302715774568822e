/*
 * Gives an application its handles, event loop and builder, all working on one shared ShellCore.
 * Builder fills the core, and build() initialises the add-ons and passes the core to an App;
 * App::start then makes the calling thread the loop's thread, opens the declared windows, runs the
 * set-up hook and fires Ready. Work for that thread waits in the core's queue, which
 * ShellCore::pump empties one task at a time. Two locks guard the shared state: mu for windows,
 * menus, trays and registrations, qmu for the queue and the exit code. Observers, the set-up hook
 * and queued tasks are called here with both released.
 */
#include "platform/shell/app.h"

#include <csignal>
#include <cstdio>
#include <future>

#include <unistd.h>

#include <fmt/format.h>

#include "base/json.h"
#include "platform/shell/core.h"
#include "platform/shell/stop_hold.h"
#include "platform/shell/invoke.h"

namespace pelnor::platform {

using base::json::Json;
using base::json::OrderedJson;

namespace {
// The last signal not yet acted on, 0 for none. The handler only stores the number, because very
// little may be done inside a signal handler; ShellCore::pump swaps it back to 0 and ends the loop
// from normal code. Two signals arriving before the next look count as one.
std::atomic<int> g_signal{0};
extern "C" void on_terminate_signal(int sig) { g_signal.store(sig); }

void install_signal_handlers() {
  // The zeroed flags leave SA_RESTART off, so a blocking system call that one of these signals
  // interrupts can fail with EINTR.
  struct sigaction sa {};
  sa.sa_handler = on_terminate_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  // The terminal a Hub was started from going away ends it as a session end too, never in the
  // middle of a write.
  sigaction(SIGHUP, &sa, nullptr);
}
}  // namespace

base::Status check_event_name(std::string_view name) {
  // Starting from !name.empty() makes the empty name fail without a case of its own. "deck:next/2"
  // passes, "deck next" fails at the space, and a non-ASCII letter fails because its UTF-8 bytes
  // lie outside these ranges.
  bool ok = !name.empty();
  for (char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '/' || c == ':' || c == '_';
    ok = ok && allowed;
  }
  if (!ok)
    return base::fail(fmt::format(
        "invalid event name `{}`: only letters, digits, \"-\", \"/\", \":\" and \"_\" are allowed", name));
  return {};
}

// ---- AppHandle --------------------------------------------------------------------------------------

AppHandle::AppHandle(std::shared_ptr<ShellCore> core) : core_(std::move(core)) {}

const AppContext& AppHandle::context() const { return core_->ctx; }

WeakAppHandle AppHandle::weak() const { return WeakAppHandle(core_); }

// Turns the weak reference into an owning handle in one step, so the core cannot go away between
// the check and the use. Keep the returned handle only as long as needed, as it holds the core
// alive.
std::optional<AppHandle> WeakAppHandle::lock() const {
  auto core = core_.lock();
  if (!core) return std::nullopt;
  return AppHandle(std::move(core));
}

std::string AppHandle::state_not_managed_message(std::string_view key, std::string_view command) {
  return fmt::format(
      "state not managed for field `{}` on command `{}`. You must register the state with manage() before "
      "using this command",
      key, command);
}

bool AppHandle::manage_any(std::type_index type, std::shared_ptr<void> value) const {
  std::lock_guard lock(core_->mu);
  // emplace does not overwrite: the first value of a type stays, and a second one of the same type
  // is dropped with false as the result.
  return core_->managed.emplace(type, std::move(value)).second;
}

// Returns null when nothing of this type was managed. The caller may cast the result back to T
// because the key it was stored under is T's own type_index.
std::shared_ptr<void> AppHandle::state_any(std::type_index type) const {
  std::lock_guard lock(core_->mu);
  const auto it = core_->managed.find(type);
  return it == core_->managed.end() ? nullptr : it->second;
}

base::Result<Window> AppHandle::create_window(WindowConfig config) const {
  return core_->create_window(std::move(config));
}

// The answer holds for the moment of the call only: the Window is made from the core and the
// label, and the window may close once the lock is released.
std::optional<Window> AppHandle::window(std::string_view label) const {
  std::lock_guard lock(core_->mu);
  if (!core_->windows.contains(label)) return std::nullopt;
  return Window(core_, std::string(label));
}

std::vector<std::string> AppHandle::window_labels() const {
  // The map is keyed by label, so creation order has to be rebuilt from created_order. Pairs sort
  // by their first member, so the label decides only between equal numbers.
  std::vector<std::pair<std::uint64_t, std::string>> order;
  {
    std::lock_guard lock(core_->mu);
    for (auto& [label, rec] : core_->windows) order.emplace_back(rec.state.created_order, label);
  }
  std::sort(order.begin(), order.end());
  std::vector<std::string> labels;
  for (auto& [n, label] : order) labels.push_back(label);
  return labels;
}

std::vector<Window> AppHandle::windows() const {
  std::vector<Window> out;
  // window_labels takes and releases the lock itself, so a window in the list may have closed by
  // the time the caller uses it.
  for (auto& label : window_labels()) out.emplace_back(core_, label);
  return out;
}

std::vector<Window> AppHandle::windows_front_to_back() const {
  std::vector<std::pair<std::uint64_t, std::string>> order;
  {
    std::lock_guard lock(core_->mu);
    for (auto& [label, rec] : core_->windows) order.emplace_back(rec.state.raised_order, label);
  }
  // Highest raised_order first: windows raised as 4, 9 and 7 come out as 9, 7, 4.
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<Window> out;
  for (auto& [n, label] : order) out.emplace_back(core_, label);
  return out;
}

std::uint64_t AppHandle::attach_page(std::string label_glob, std::shared_ptr<PageObserver> page) const {
  std::lock_guard lock(core_->mu);
  // Observers and listeners draw their ids from the same counter, so an id from listen() does not
  // name an observer here, and detaching an unknown id does nothing.
  const auto id = core_->next_id++;
  core_->observers.emplace(id, ShellCore::Observer{std::move(label_glob), std::move(page)});
  return id;
}

void AppHandle::detach_page(std::uint64_t id) const {
  std::lock_guard lock(core_->mu);
  core_->observers.erase(id);
}

// Sends the request through the normal dispatch with a responder that stores the reply and
// completes a promise, then waits for it. A worker thread sleeps in slices of 5 ms; the loop's own
// thread must keep pumping instead, or a command that queued its answer could never give it.
Reply AppHandle::page_call(InvokeRequest request, std::chrono::milliseconds timeout) const {
  // Shared with the responder rather than kept on the stack: after a timeout this call has
  // returned, and a late reply still needs somewhere valid to write.
  auto result = std::make_shared<std::optional<Reply>>();
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  auto mutex = std::make_shared<std::mutex>();
  request.responder = Responder(request.name, [result, done, mutex](Reply reply) {
    std::lock_guard lock(*mutex);
    *result = std::move(reply);
    done->set_value();
  });
  const bool loop = core_->on_loop();
  core_->on_loop_or_post([core = core_, r = std::move(request)]() mutable { core->dispatch(std::move(r)); });
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The reply is looked for before the deadline is checked, so one that is already there is
  // returned even with a timeout of 0.
  while (future.wait_for(std::chrono::milliseconds(loop ? 0 : 5)) != std::future_status::ready) {
    if (std::chrono::steady_clock::now() >= deadline) return Reply::error("no answer within the time limit");
    // On the loop's own thread: run what the command queued until it answers.
    if (loop && !core_->pump(std::chrono::milliseconds(5))) return Reply::error("the application has ended");
  }
  // The responder completes the promise while holding this mutex, so taking it waits until the
  // responder has finished. The inner optional is certainly filled here, as it is set before the
  // promise.
  std::lock_guard lock(*mutex);
  return **result;
}

bool AppHandle::window_has_page(std::string_view label) const {
  // Shared pointers are collected, not references into the map, so an observer detached meanwhile
  // stays alive until it has been asked.
  std::vector<std::shared_ptr<PageObserver>> candidates;
  {
    std::lock_guard lock(core_->mu);
    for (const auto& [id, o] : core_->observers) {
      if (o.observer && glob_match(o.label_glob, label)) candidates.push_back(o.observer);
    }
  }
  // Asked with the shell's lock released: an observer may take locks of its own.
  const std::string text(label);
  for (const auto& observer : candidates) {
    if (observer->answers_events(text)) return true;
  }
  return false;
}

std::vector<Monitor> AppHandle::monitors() const {
  std::lock_guard lock(core_->mu);
  return core_->monitors;
}

std::optional<Monitor> AppHandle::primary_monitor() const {
  std::lock_guard lock(core_->mu);
  // The first monitor in the list counts as the primary one; an empty list means there is none.
  if (core_->monitors.empty()) return std::nullopt;
  return core_->monitors.front();
}

namespace {

// Sends an event to one window or (no label) to every open one; `ordered_text` as in deliver_event.
// Every window gets the one payload: a broadcast to a thousand windows is not a thousand copies.
base::Status send_event(ShellCore& core, const std::optional<std::string_view>& label, std::string_view event,
                        std::shared_ptr<const Json> payload, const std::string* ordered_text) {
  BASE_TRY_VOID(check_event_name(event));
  // The labels are fixed before the first delivery, so a window opened while the event goes round
  // does not receive it.
  const std::vector<std::string> labels =
      label ? std::vector<std::string>{std::string(*label)} : core.handle().window_labels();
  const std::string name(event);
  std::optional<std::size_t> bytes;  // measured once, for the logs only
  for (const auto& l : labels) {
    bool logged;
    {
      std::lock_guard lock(core.mu);
      // Checked anew for each window. A refusal ends the round with an error, and windows earlier
      // in creation order have already had the event by then.
      if (auto refused = core.fault_locked("emit", l)) return base::fail(*refused);
      logged = core.keep_logs;
    }
    if (logged && !bytes) bytes = json_held_bytes(*payload);
    core.deliver_event(l, name, payload, bytes.value_or(0), ordered_text);
  }
  return {};
}

}  // namespace

base::Status AppHandle::emit(std::string_view event, const Json& payload) const {
  return send_event(*core_, std::nullopt, event, std::make_shared<const Json>(payload), nullptr);
}

base::Status AppHandle::emit_to(std::string_view label, std::string_view event, const Json& payload) const {
  return send_event(*core_, label, event, std::make_shared<const Json>(payload), nullptr);
}

base::Status AppHandle::emit_ordered(std::string_view event, const OrderedJson& payload) const {
  // Written from the ordered value, because the shared payload below is a plain Json and the
  // declared key order is carried by this text alone. It lives until send_event returns.
  const std::string text = base::json::write(payload);
  return send_event(*core_, std::nullopt, event, std::make_shared<const Json>(payload), &text);
}

base::Status AppHandle::emit_to_ordered(std::string_view label, std::string_view event,
                                        const OrderedJson& payload) const {
  const std::string text = base::json::write(payload);
  return send_event(*core_, label, event, std::make_shared<const Json>(payload), &text);
}

std::uint64_t AppHandle::listen(std::string event, EventListener listener) const {
  std::lock_guard lock(core_->mu);
  const auto id = core_->next_id++;
  core_->listeners.emplace(id, ShellCore::Listener{std::move(event), std::move(listener)});
  return id;
}

void AppHandle::unlisten(std::uint64_t id) const {
  std::lock_guard lock(core_->mu);
  core_->listeners.erase(id);
}

base::Status AppHandle::set_app_menu(Menu menu) const {
  // Validated before the lock is taken and before anything is stored, so a bad menu leaves the
  // current one in place.
  BASE_TRY_VOID(menu.validate());
  std::lock_guard lock(core_->mu);
  core_->app_menu = std::move(menu);
  return {};
}

std::optional<Menu> AppHandle::app_menu() const {
  std::lock_guard lock(core_->mu);
  return core_->app_menu;
}

base::Status AppHandle::set_window_menu(std::string_view label, Menu menu) const {
  BASE_TRY_VOID(menu.validate());
  std::lock_guard lock(core_->mu);
  auto* rec = BASE_TRY(core_->window_locked(label, "set_menu"));
  rec->menu = std::move(menu);
  return {};
}

base::Status AppHandle::add_tray(TrayIconConfig config) const {
  if (config.icon) BASE_TRY_VOID(check_image(*config.icon));
  if (config.menu) BASE_TRY_VOID(config.menu->validate());
  std::lock_guard lock(core_->mu);
  if (auto refused = core_->fault_locked("tray", config.id)) return base::fail(*refused);
  // std::move is only a cast, so config.id is still intact when it picks the slot; the move
  // happens in the assignment afterwards. A tray with the same id is replaced.
  core_->trays[config.id] = std::move(config);
  return {};
}

std::optional<TrayIconConfig> AppHandle::tray(std::string_view id) const {
  std::lock_guard lock(core_->mu);
  const auto it = core_->trays.find(id);
  if (it == core_->trays.end()) return std::nullopt;
  return it->second;
}

// Works on a copy and stores it only after the icon and menu pass their checks, so a failed update
// leaves the tray as it was. `change` runs with the core's lock held: it should edit the record it
// is given and not call back into the handle.
base::Status AppHandle::update_tray(std::string_view id, const std::function<void(TrayIconConfig&)>& change) const {
  std::lock_guard lock(core_->mu);
  const auto it = core_->trays.find(id);
  if (it == core_->trays.end()) return base::fail(fmt::format("tray icon not found: {}", id));
  if (auto refused = core_->fault_locked("tray", id)) return base::fail(*refused);
  TrayIconConfig copy = it->second;
  change(copy);
  if (copy.icon) BASE_TRY_VOID(check_image(*copy.icon));
  if (copy.menu) BASE_TRY_VOID(copy.menu->validate());
  it->second = std::move(copy);
  return {};
}

bool AppHandle::remove_tray(std::string_view id) const {
  std::lock_guard lock(core_->mu);
  const auto it = core_->trays.find(id);
  if (it == core_->trays.end()) return false;
  core_->trays.erase(it);
  return true;
}

base::Status AppHandle::desktop_call(std::string_view operation, std::string_view label) const {
  std::lock_guard lock(core_->mu);
  if (auto refused = core_->fault_locked(operation, label)) return base::fail(*refused);
  return {};
}

void AppHandle::message_dialog(MessageDialog dialog, std::function<void(MessageResult)> done) const {
  // The answer is fetched during this call; only the callback goes to the loop. An empty `done` is
  // allowed and simply skipped.
  DialogRecord record = core_->answer_dialog(DialogKind::Message, std::move(dialog), std::nullopt);
  core_->post([done = std::move(done), answer = record.answer.message] {
    if (done) done(answer);
  });
}

void AppHandle::file_dialog(FileDialog dialog,
                            std::function<void(std::optional<std::vector<std::string>>)> done) const {
  const DialogKind kind = dialog.kind;
  DialogRecord record = core_->answer_dialog(kind, std::nullopt, std::move(dialog));
  core_->post([done = std::move(done), paths = record.answer.paths] {
    if (done) done(paths);
  });
}

MessageResult AppHandle::message_dialog_blocking(MessageDialog dialog) const {
  return core_->answer_dialog(DialogKind::Message, std::move(dialog), std::nullopt).answer.message;
}

std::optional<std::vector<std::string>> AppHandle::file_dialog_blocking(FileDialog dialog) const {
  // Read out first, because the order in which arguments are evaluated is not fixed and the same
  // call moves the dialog away.
  const DialogKind kind = dialog.kind;
  return core_->answer_dialog(kind, std::nullopt, std::move(dialog)).answer.paths;
}

base::Result<std::filesystem::path> AppHandle::app_data_dir() const { return core_->app_data_dir(); }

void AppHandle::set_app_data_dir(std::filesystem::path dir) const {
  std::lock_guard lock(core_->mu);
  core_->app_data_override = std::move(dir);
  // Reset under the same lock as the override, so no thread holding the lock finds the new folder
  // paired with the old stores.
  core_->stores.reset();
}

base::Result<std::shared_ptr<SettingsStore>> AppHandle::store(std::string_view relative_path) const {
  auto registry = BASE_TRY(core_->store_registry());
  return registry->store(relative_path);
}

Theme AppHandle::theme() const {
  std::lock_guard lock(core_->mu);
  return core_->theme;
}

void AppHandle::run_on_main_thread(std::function<void()> task) const { core_->post(std::move(task)); }
bool AppHandle::on_main_thread() const { return core_->on_loop(); }

void AppHandle::exit(int code) const { core_->request_exit(code); }
void AppHandle::on_stop(std::function<void()> begin, std::function<bool()> idle) const {
  std::lock_guard lock(core_->mu);
  core_->stop_gates.push_back({std::move(begin), std::move(idle)});
}
// Adds a predicate alone, with no begin step, to a list separate from the gates of
// AppHandle::on_stop.
void on_stop_holding(const AppHandle& app, std::function<bool()> holding) {
  const auto& core = ShellAccess::core(app);
  std::lock_guard lock(core->mu);
  core->stop_holds.push_back(std::move(holding));
}
void AppHandle::restart() const {
  core_->notify({"restart", "", Json::object()});
  core_->request_exit(kRestartExitCode);
}
// Each round looks for a signal, then whether a stop under way has settled, then runs at most one
// task, so a long queue cannot hide a signal. The deadline counts only while the queue is empty:
// with max_wait 0 everything queued still runs, including tasks that those tasks add.
bool ShellCore::pump(std::chrono::milliseconds max_wait) {
  const auto deadline = std::chrono::steady_clock::now() + max_wait;
  while (!ended.load()) {
    if (const int sig = g_signal.exchange(0); sig != 0) {
      end_loop(0);
      if (ended.load()) break;
    }
    if (stopping_code && stop_settled()) {
      finish_loop(*stopping_code);
      break;
    }
    std::function<void()> task;
    {
      std::unique_lock lock(qmu);
      if (queue.empty()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        // While the loop winds down it looks every few milliseconds whether it may end.
        const auto look = stopping_code ? std::chrono::milliseconds(5) : std::chrono::milliseconds(50);
        // The signal handler does not wake this wait, so it is cut into slices: an idle loop with
        // a wait of 24 hours still looks for a signal about every 50 ms, while a max_wait of 5 ms
        // ends at its own deadline.
        qcv.wait_until(lock, std::min(deadline, now + look));
        if (queue.empty()) continue;
      }
      // Taken out under the lock but run after it is released, so a task can queue more work or
      // pump again itself.
      task = std::move(queue.front());
      queue.pop_front();
    }
    task();
  }
  return !ended.load();
}

// ---- App ----------------------------------------------------------------------------------------------

App::App(std::shared_ptr<ShellCore> core) : core_(std::move(core)) {}
App::~App() {
  if (!core_) return;  // moved from
  // Queued tasks, listeners, observers and handlers are closures that may hold handles to the
  // core; left in place they would keep it (and themselves) alive after the program is done
  // with it. They are taken out under the locks and destroyed outside them.
  std::deque<std::function<void()>> queue;
  {
    std::lock_guard lock(core_->qmu);
    queue.swap(core_->queue);
  }
  // Declared outside the locked block so that their destructors run after mu is released. The core
  // is still there at that point, since the member core_ outlives these locals.
  decltype(core_->listeners) listeners;
  decltype(core_->observers) observers;
  decltype(core_->notice_fns) notice_fns;
  decltype(core_->created_fns) created_fns;
  decltype(core_->schemes) schemes;
  std::vector<Plugin> plugins;
  SetupHook setup;
  InvokeHandler invoke_handler;
  WindowEventHandler window_handler;
  MenuEventHandler menu_handler;
  TrayEventHandler tray_handler;
  RunEventHandler run_handler;
  {
    std::lock_guard lock(core_->mu);
    listeners.swap(core_->listeners);
    observers.swap(core_->observers);
    notice_fns.swap(core_->notice_fns);
    created_fns.swap(core_->created_fns);
    schemes.swap(core_->schemes);
    plugins.swap(core_->plugins);
    setup = std::move(core_->setup);
    invoke_handler = std::move(core_->invoke_handler);
    window_handler = std::move(core_->window_handler);
    menu_handler = std::move(core_->menu_handler);
    tray_handler = std::move(core_->tray_handler);
    run_handler = std::move(core_->run_handler);
  }
}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;

AppHandle App::handle() const { return ShellAccess::handle(core_); }

base::Status App::start(RunEventHandler handler) {
  // Set before any window opens or hook runs, since on_main_thread() and page_call rely on knowing
  // the loop's thread. The run handler is stored next, so it is in place for events raised while
  // the windows open.
  core_->loop_thread = std::this_thread::get_id();
  core_->loop_started.store(true);
  {
    std::lock_guard lock(core_->mu);
    core_->run_handler = std::move(handler);
  }
  std::vector<DeclaredWindow> declared = core_->ctx.windows;
  for (auto& w : declared)
    if (w.create) BASE_TRY(core_->create_window(w.config));
  SetupHook setup;
  {
    std::lock_guard lock(core_->mu);
    // Copied out so that the hook runs without the lock and can use the handle freely.
    setup = core_->setup;
  }
  if (setup) {
    AppHandle app = handle();
    if (auto status = setup(app); !status) return base::fail("Failed to setup app: " + status.error());
  }
  RunEvent ready;
  ready.kind = RunEventKind::Ready;
  core_->fire_run_event(ready);
  return {};
}

bool App::pump(std::chrono::milliseconds max_wait) { return core_->pump(max_wait); }

// Checks `done` between pumps of at most 10 ms: a timeout of 25 ms gives waits of about 10, 10 and
// 5. `done` is asked before the clock, so it is asked once more after the last pump, and a
// condition already true succeeds with a timeout of 0.
bool App::pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    pump(std::min<std::chrono::milliseconds>(
        std::chrono::milliseconds(10), std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now)));
  }
  return true;
}

base::Result<int> App::run(RunEventHandler handler) {
  install_signal_handlers();
  BASE_TRY_VOID(start(std::move(handler)));
  // pump also returns true when its 24 hours pass without the loop ending, hence the repeat.
  while (pump(std::chrono::hours(24))) {
  }
  return exit_code().value_or(0);
}

std::optional<int> App::exit_code() const {
  std::lock_guard lock(core_->qmu);
  return core_->exit_code;
}

// ---- Builder ----------------------------------------------------------------------------------------------

Builder::Builder() : core_(std::make_shared<ShellCore>()) {}

// This and the setters below write to the core without its lock, so they belong before build(),
// which gives the add-ons a handle to the same core.
Builder& Builder::plugin(Plugin plugin) {
  core_->plugins.push_back(std::move(plugin));
  return *this;
}
Builder& Builder::setup(SetupHook hook) {
  core_->setup = std::move(hook);
  return *this;
}
Builder& Builder::invoke_handler(InvokeHandler handler) {
  core_->invoke_handler = std::move(handler);
  return *this;
}
Builder& Builder::on_window_event(WindowEventHandler handler) {
  core_->window_handler = std::move(handler);
  return *this;
}
Builder& Builder::on_menu_event(MenuEventHandler handler) {
  core_->menu_handler = std::move(handler);
  return *this;
}
Builder& Builder::on_tray_event(TrayEventHandler handler) {
  core_->tray_handler = std::move(handler);
  return *this;
}
Builder& Builder::register_uri_scheme(std::string scheme, SchemeHandler handler) {
  // Registering a scheme again replaces its earlier handler.
  core_->schemes[std::move(scheme)] = std::move(handler);
  return *this;
}

base::Result<App> Builder::build(AppContext context) {
  core_->ctx = std::move(context);
  for (const auto& [scheme, fn] : core_->schemes) {
    core_->local_origins.push_back(fmt::format("http://{}.localhost", scheme));
    core_->local_origins.push_back(fmt::format("{}://localhost", scheme));
  }
  // Done before the add-ons initialise, so they can find this state. If a type was registered
  // twice, the first value is kept.
  for (auto& [type, value] : managed_) core_->managed.emplace(type, value);
  AppHandle app = ShellAccess::handle(core_);
  // Iterates over a copy, so the loop does not depend on the core's list staying unchanged while
  // init code runs.
  const std::vector<Plugin> plugins = core_->plugins;
  for (const auto& p : plugins) {
    if (!p.init) continue;
    if (auto status = p.init(app); !status)
      return base::fail(fmt::format("add-on {} failed to initialise: {}", p.name, status.error()));
  }
  return App(core_);
}

void restart_process(char** argv) {
  // execv replaces the process image without flushing stdio, so buffered output would be lost
  // without this.
  std::fflush(nullptr);
  ::execv("/proc/self/exe", argv);
  // Reached only if execv failed, as it does not return on success. _Exit then ends the process
  // without running destructors or exit handlers.
  std::fprintf(stderr, "[shell] restart failed: could not start the program again\n");
  std::_Exit(1);
}

}  // namespace pelnor::platform
