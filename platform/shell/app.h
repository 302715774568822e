#pragma once
// The headless desktop shell: an application builder with add-ons, managed state, a run loop on the
// main thread, windows by label, events, page commands, custom schemes, menus and tray, dialogs and
// the settings store. It behaves towards the Hub as a desktop would, and tests script it.
//
// Threading: every AppHandle operation may be called from any thread. Handlers (run events, window
// events, menu and tray events, page commands, the set-up hook) run on the loop's thread, the one that
// called App::run (or App::pump in tests).
//
// The application reaches the shell through AppHandle; tests and the shell driver play the user,
// the desktop and the pages through ShellScript (platform/shell/script.h).
#include <any>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/shell/dialog.h"
#include "platform/shell/invoke.h"
#include "platform/shell/menu.h"
#include "platform/shell/types.h"
#include "platform/shell/window.h"

namespace pelnor::platform {

class AppHandle;
class SettingsStore;
class StoreRegistry;

// ---- application context (built once by the application, read-only afterwards) ------------------

struct Asset {
  Bytes bytes;
  std::string mime_type;
  std::optional<std::string> csp;  // the policy header to serve with it (HTML pages)
};
// Looks up an asset by path without a leading "/" ("control-panel.html").
using AssetResolver = std::function<std::optional<Asset>(std::string_view path)>;

struct DeclaredWindow {
  WindowConfig config;
  bool create = false;  // opened by the shell at start-up
};

// What the application tells the shell about itself; the shell has no names of its own.
struct AppContext {
  std::string product_name;
  // Reverse-domain name ("org.example.app"): names the app data folder and the single-instance
  // guard's runtime folder, which are unavailable without it.
  std::string identifier;
  std::string version = "0.0.0";
  // The origin of the pages served from the assets ("http://app.localhost"); a page call that
  // names no origin comes from it.
  std::string origin;
  // The environment variable that may name a shell driver socket (see platform/driver.h); empty:
  // only evaluation mode starts a driver.
  std::string driver_variable;
  std::vector<DeclaredWindow> windows;
  std::string csp;
  base::json::Json plugin_config = base::json::Json::object();  // add-on name to its configuration
  std::optional<Image> default_window_icon;
  PermissionTable permissions;
  AssetResolver assets;
};

// ---- run events ------------------------------------------------------------------------------------

enum class RunEventKind { Ready, ExitRequested, Exit };

struct RunEvent {
  RunEventKind kind = RunEventKind::Ready;
  // ExitRequested: the code asked for (nothing when the last window closed). Exit: the final code.
  std::optional<int> code;

  // ExitRequested only; a restart request is never held back.
  void prevent_exit() const { *prevented_ = true; }
  bool exit_prevented() const { return *prevented_; }

 private:
  std::shared_ptr<bool> prevented_ = std::make_shared<bool>(false);
};

// ---- custom URI schemes -----------------------------------------------------------------------------

struct SchemeRequest {
  std::string url;  // "hvslide://localhost/deck/1.png"
  std::string method = "GET";
  std::map<std::string, std::string> headers;
  Bytes body;
  std::string window_label;
};

struct SchemeResponse {
  int status = 200;
  std::map<std::string, std::string> headers;
  Bytes body;
};

using SchemeHandler = std::function<SchemeResponse(AppHandle&, const SchemeRequest&)>;

// ---- add-ons ------------------------------------------------------------------------------------------

// An add-on: initialised at build time in registration order; it may answer the platform commands of
// its family ("plugin:<name>|<command>") and see run events.
struct Plugin {
  std::string name;
  std::function<base::Status(AppHandle&)> init;
  // Answers an admitted platform command of this family. Returns false for an unknown command.
  std::function<bool(AppHandle&, std::string_view command, InvokeRequest&)> command;
  std::function<void(AppHandle&, const RunEvent&)> on_run_event;
};

// ---- attached pages (fake pages, the shell driver) ----------------------------------------------------

// Receives what a window's page would see. Called on the thread that caused it.
struct PageObserver {
  virtual ~PageObserver() = default;
  virtual void on_event(const std::string& label, const std::string& event, const base::json::Json& payload) = 0;
  // An event sent with emit_ordered / emit_to_ordered: `text` is the compact JSON the page receives,
  // keys in their declared order; `payload` is the same value. By default only the value is passed on.
  virtual void on_ordered_event(const std::string& label, const std::string& event, const base::json::Json& payload,
                                const std::string& text) {
    (void)text;
    on_event(label, event, payload);
  }
  virtual void on_eval(const std::string& label, const std::string& script) = 0;
  virtual void on_loaded(const std::string& label, const PageLoad& page) { (void)label, (void)page; }
  virtual void on_closed(const std::string& label) { (void)label; }
  // True when this observer is the page of the window `label` and answers its events; false for
  // one that only watches (a log, the shell driver's stream). The window need not exist yet.
  // AppHandle::window_has_page counts only pages.
  virtual bool answers_events(const std::string& label) const {
    (void)label;
    return true;
  }
};

// Something that happened in the shell, for logs of tests and the driver.
struct ShellNotice {
  std::string kind;   // "window-created", "window-destroyed", "dialog", "popup", "restart", ...
  std::string label;  // window label, tray id or menu id
  base::json::Json detail = base::json::Json::object();
};

// ---- handlers -----------------------------------------------------------------------------------------

using SetupHook = std::function<base::Status(AppHandle&)>;
using RunEventHandler = std::function<void(AppHandle&, const RunEvent&)>;
using WindowEventHandler = std::function<void(AppHandle&, Window&, const WindowEvent&)>;
using MenuEventHandler = std::function<void(AppHandle&, const MenuEvent&)>;
using TrayEventHandler = std::function<void(AppHandle&, const TrayEvent&)>;
// Own commands: returns true when the name is known (the request's responder is then the handler's).
using InvokeHandler = std::function<bool(AppHandle&, InvokeRequest&)>;
using EventListener = std::function<void(const std::string& event, const base::json::Json& payload,
                                         const std::string& source_label)>;

class ShellCore;
struct ShellAccess;
class ShellScript;
class WeakAppHandle;

// The handle through which everything reaches the running application. Cheap to copy; a copy
// keeps the shell alive (closures kept by the shell itself hold a WeakAppHandle).
class AppHandle {
 public:
  const AppContext& context() const;

  // -- managed state, one instance per type --
  template <class T>
  bool manage(std::shared_ptr<T> value) {
    return manage_any(std::type_index(typeid(T)), std::shared_ptr<void>(value, value.get()));
  }
  template <class T>
  std::shared_ptr<T> try_state() const {
    return std::static_pointer_cast<T>(state_any(std::type_index(typeid(T))));
  }
  // The state for a command's injected argument, or the command layer's failure text:
  // "state not managed for field `<key>` on command `<command>`" + the registration hint.
  template <class T>
  base::Result<std::shared_ptr<T>> state_for(std::string_view key, std::string_view command) const {
    if (auto s = try_state<T>()) return s;
    return base::fail(state_not_managed_message(key, command));
  }
  static std::string state_not_managed_message(std::string_view key, std::string_view command);

  // -- windows --
  base::Result<Window> create_window(WindowConfig config) const;
  std::optional<Window> window(std::string_view label) const;
  // Open windows in creation order.
  std::vector<Window> windows() const;
  std::vector<std::string> window_labels() const;
  // Open windows as the desktop stacks them: the one opened or given focus last first, as a
  // desktop's window list yields them.
  std::vector<Window> windows_front_to_back() const;
  // Will anything answer the events of a window with this label? No browser engine runs pages
  // here: only a page attached to the label (a test's, or a built-in page) answers. The window
  // need not exist yet, so a road can ask before it opens one.
  bool window_has_page(std::string_view label) const;
  std::vector<Monitor> monitors() const;
  std::optional<Monitor> primary_monitor() const;

  // -- pages built into the application --
  // Attaches a page to every window whose label matches `label_glob` (made from now on): it
  // receives the windows' loads, events and closes. Returns an id for detach_page.
  std::uint64_t attach_page(std::string label_glob, std::shared_ptr<PageObserver> page) const;
  void detach_page(std::uint64_t id) const;
  // A page command sent by the page of the window `request.window_label`, answered when its
  // handler replies (on the loop's thread, a synchronous command answers before this returns).
  // Errors: "no answer within the time limit", "the application has ended".
  Reply page_call(InvokeRequest request, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  // -- events to pages; names may hold letters, digits, "-", "/", ":" and "_" --
  base::Status emit(std::string_view event, const base::json::Json& payload) const;
  base::Status emit_to(std::string_view label, std::string_view event, const base::json::Json& payload) const;
  // The same for a record with a declared key order: pages receive its keys in that order.
  base::Status emit_ordered(std::string_view event, const base::json::OrderedJson& payload) const;
  base::Status emit_to_ordered(std::string_view label, std::string_view event, const base::json::OrderedJson& payload) const;
  // Native listeners of events that pages emit; returns an id for unlisten.
  std::uint64_t listen(std::string event, EventListener listener) const;
  void unlisten(std::uint64_t id) const;

  // -- menus and tray --
  base::Status set_app_menu(Menu menu) const;
  std::optional<Menu> app_menu() const;
  base::Status set_window_menu(std::string_view label, Menu menu) const;
  base::Status add_tray(TrayIconConfig config) const;
  std::optional<TrayIconConfig> tray(std::string_view id) const;
  base::Status update_tray(std::string_view id, const std::function<void(TrayIconConfig&)>& change) const;
  bool remove_tray(std::string_view id) const;
  // A step of building a desktop facility piece by piece (a tray menu's items, a decoded icon),
  // which a desktop may refuse. The headless shell refuses it only when a fault was injected for
  // `operation` on `label` (ShellScript::inject_fault): "shell refuses: <text>".
  base::Status desktop_call(std::string_view operation, std::string_view label) const;

  // -- dialogs (never block the loop's thread: the callback runs on the loop) --
  void message_dialog(MessageDialog dialog, std::function<void(MessageResult)> done) const;
  void file_dialog(FileDialog dialog, std::function<void(std::optional<std::vector<std::string>>)> done) const;
  // Blocking forms for worker threads (not the loop's thread).
  MessageResult message_dialog_blocking(MessageDialog dialog) const;
  std::optional<std::vector<std::string>> file_dialog_blocking(FileDialog dialog) const;

  // -- folders and the settings store --
  // `$XDG_DATA_HOME/<identifier>` (default `~/.local/share/<identifier>`), or the override.
  base::Result<std::filesystem::path> app_data_dir() const;
  void set_app_data_dir(std::filesystem::path dir) const;
  base::Result<std::shared_ptr<SettingsStore>> store(std::string_view relative_path) const;

  // -- theme of the desktop --
  Theme theme() const;

  // -- loop --
  // Runs `task` on the loop's thread (soon, in order).
  void run_on_main_thread(std::function<void()> task) const;
  bool on_main_thread() const;
  // Asks the loop to end with `code`: raises ExitRequested (preventable unless it is the restart code).
  void exit(int code) const;
  // Ends with the restart code; App::run returns it, and restart_process() starts the program again.
  void restart() const;
  // A part that must wind down before the loop ends: when the loop is to end (exit, a session
  // end, SIGTERM, SIGINT, SIGHUP), `begin` runs on the loop's thread and the loop goes on until
  // every such part is `idle`, at most kStopDrainLimit; then the Exit event fires.
  void on_stop(std::function<void()> begin, std::function<bool()> idle) const;

  WeakAppHandle weak() const;

 private:
  friend struct ShellAccess;
  friend class WeakAppHandle;
  explicit AppHandle(std::shared_ptr<ShellCore> core);
  bool manage_any(std::type_index type, std::shared_ptr<void> value) const;
  std::shared_ptr<void> state_any(std::type_index type) const;
  std::shared_ptr<ShellCore> core_;
};

// A handle that does not keep the application alive, for closures that the shell itself keeps
// (handlers, listeners, the single-instance guard's thread).
class WeakAppHandle {
 public:
  WeakAppHandle() = default;
  // The application while it is alive.
  std::optional<AppHandle> lock() const;

 private:
  friend class AppHandle;
  explicit WeakAppHandle(std::weak_ptr<ShellCore> core) : core_(std::move(core)) {}
  std::weak_ptr<ShellCore> core_;
};

// How long an ending loop waits for the parts registered with AppHandle::on_stop.
inline constexpr std::chrono::milliseconds kStopDrainLimit{5000};

// The application after building, owned by the main thread.
class App {
 public:
  explicit App(std::shared_ptr<ShellCore> core);
  ~App();
  App(App&&) noexcept;
  App& operator=(App&&) noexcept;

  AppHandle handle() const;
  // Runs the loop on this thread until it ends; returns the exit code. At start the declared windows
  // marked `create` open, the set-up hook runs, then Ready reaches the handler. SIGTERM, SIGINT and
  // SIGHUP end the loop as a session end (the program ignores SIGPIPE and SIGXFSZ from its
  // start, platform/signals.h). A failing set-up hook ends it at once with the error
  // "Failed to setup app: <text>".
  base::Result<int> run(RunEventHandler handler = {});
  // Tests: starts without blocking (windows, set-up hook, Ready), then `pump` runs what is queued.
  base::Status start(RunEventHandler handler = {});
  // Runs queued tasks until none is left or `max_wait` passed without one; false once the loop ended.
  bool pump(std::chrono::milliseconds max_wait = std::chrono::milliseconds(0));
  // Pumps until `done` is true or `timeout` passes.
  bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  std::optional<int> exit_code() const;

 private:
  std::shared_ptr<ShellCore> core_;
};

class Builder {
 public:
  Builder();
  Builder& plugin(Plugin plugin);
  Builder& setup(SetupHook hook);
  Builder& invoke_handler(InvokeHandler handler);
  Builder& on_window_event(WindowEventHandler handler);
  Builder& on_menu_event(MenuEventHandler handler);
  Builder& on_tray_event(TrayEventHandler handler);
  Builder& register_uri_scheme(std::string scheme, SchemeHandler handler);
  // Managed state registered before the build.
  template <class T>
  Builder& manage(std::shared_ptr<T> value) {
    managed_.emplace_back(std::type_index(typeid(T)), std::shared_ptr<void>(value, value.get()));
    return *this;
  }
  // Initialises the add-ons in registration order; an add-on's failure fails the build.
  base::Result<App> build(AppContext context);

 private:
  std::shared_ptr<ShellCore> core_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> managed_;
};

// Starts the program again with the same arguments (after App::run returned kRestartExitCode).
[[noreturn]] void restart_process(char** argv);

// Event names hold letters, digits, "-", "/", ":" and "_" and are not empty.
base::Status check_event_name(std::string_view name);

// ---- built-in add-ons -----------------------------------------------------------------------------------

namespace plugins {
// Settings store commands ("plugin:store|...") over the app data folder.
Plugin store();
// Dialog family: installed, its commands answer through the scripted dialogs.
Plugin dialog();
// Process family: restart (exit is answered too, when a table admits it).
Plugin process();
// Updater stub: check answers null (no update); never downloads or runs anything.
Plugin updater();
// File drag-out stub: records the files of start_drag.
Plugin drag();
}  // namespace plugins

}  // namespace pelnor::platform
