#pragma once
// The shell's shared state behind AppHandle, App and Window. Private to platform/shell.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/shell/app.h"
#include "platform/shell/script.h"
#include "platform/shell/store.h"

namespace pelnor::platform {

// platform/shell's own way between a handle and the core behind it.
struct ShellAccess {
  static const std::shared_ptr<ShellCore>& core(const AppHandle& app) { return app.core_; }
  static AppHandle handle(std::shared_ptr<ShellCore> core) { return AppHandle(std::move(core)); }
};

// A record of what happened, oldest first, held within a count and a byte budget: the oldest
// entries go first, the newest is always kept however large it is. `bytes` of an entry is what
// it holds for the log (an estimate of the heap it keeps).
template <class T>
class BoundedLog {
 public:
  struct Entry {
    T value;
    std::size_t bytes = 0;
  };
  BoundedLog(std::size_t max_count, std::size_t max_bytes) : max_count_(max_count), max_bytes_(max_bytes) {}
  void push(T value, std::size_t bytes) {
    bytes += sizeof(Entry);
    entries_.push_back(Entry{std::move(value), bytes});
    bytes_ += bytes;
    while (entries_.size() > 1 && (entries_.size() > max_count_ || bytes_ > max_bytes_)) {
      bytes_ -= entries_.front().bytes;
      entries_.pop_front();
    }
  }
  void clear() {
    entries_.clear();
    bytes_ = 0;
  }
  const std::deque<Entry>& entries() const { return entries_; }
  std::size_t bytes() const { return bytes_; }

 private:
  std::size_t max_count_;
  std::size_t max_bytes_;
  std::deque<Entry> entries_;
  std::size_t bytes_ = 0;
};

// The heap a JSON value keeps, roughly: what a log counts against its budget.
std::size_t json_held_bytes(const base::json::Json& value);

// An event as a window's log keeps it: the payload is shared by every window a broadcast reached.
struct LoggedEvent {
  std::string name;
  std::shared_ptr<const base::json::Json> payload;
};

class ShellCore : public std::enable_shared_from_this<ShellCore> {
 public:
  ShellCore();

  // What a window's log of events keeps: its last 1,000 events within 128 KiB (a payload shared
  // with other windows counts in each, so that a window's share stays bounded).
  static constexpr std::size_t kEventLogCount = 1000;
  static constexpr std::size_t kEventLogBytes = 128 * 1024;

  struct WindowRec {
    WindowState state;
    std::optional<Menu> menu;
    BoundedLog<LoggedEvent> events{kEventLogCount, kEventLogBytes};
  };
  struct Fault {
    std::string operation;
    std::string label_glob;
    std::string text;
    int times = -1;
  };
  struct Observer {
    std::string label_glob;
    std::shared_ptr<PageObserver> observer;
  };
  struct Listener {
    std::string event;
    EventListener fn;
  };

  AppHandle handle() { return ShellAccess::handle(shared_from_this()); }

  // Everything below `mu` is guarded by it; handlers are called with it released.
  mutable std::mutex mu;
  AppContext ctx;
  std::vector<Plugin> plugins;
  SetupHook setup;
  InvokeHandler invoke_handler;
  WindowEventHandler window_handler;
  MenuEventHandler menu_handler;
  TrayEventHandler tray_handler;
  RunEventHandler run_handler;
  std::map<std::string, SchemeHandler> schemes;
  std::vector<std::string> local_origins;  // fixed at build: the app's origin and its schemes' origins
  std::map<std::type_index, std::shared_ptr<void>> managed;
  std::map<std::string, WindowRec, std::less<>> windows;
  std::uint64_t next_order = 1;
  std::optional<std::string> focused;
  std::vector<Monitor> monitors;
  Theme theme = Theme::Light;
  std::optional<Menu> app_menu;
  std::map<std::string, TrayIconConfig, std::less<>> trays;
  std::optional<ShellScript::Popup> popup;
  std::vector<Fault> faults;
  std::deque<DialogAnswer> dialog_answers;
  // The shell's records for tests and the driver (dialogs, notices, drags, events to pages and
  // scripts evaluated): kept only while `keep_logs` holds, each within a count and a byte budget.
  bool keep_logs = true;
  BoundedLog<DialogRecord> dialogs{1000, 256 * 1024};
  std::map<std::uint64_t, Observer> observers;
  std::map<std::uint64_t, std::function<void(const ShellNotice&)>> notice_fns;
  BoundedLog<ShellNotice> notice_log{1000, 256 * 1024};
  std::map<std::uint64_t, std::function<void(const WindowState&)>> created_fns;
  std::map<std::uint64_t, Listener> listeners;
  std::uint64_t next_id = 1;
  BoundedLog<std::vector<std::string>> drags{1000, 256 * 1024};
  std::optional<std::filesystem::path> app_data_override;
  std::shared_ptr<StoreRegistry> stores;
  std::map<std::uint64_t, Image> images;  // image resources of pages

  // The loop.
  std::mutex qmu;
  std::condition_variable qcv;
  std::deque<std::function<void()>> queue;
  std::atomic<bool> loop_started{false};
  std::thread::id loop_thread;
  std::atomic<bool> ended{false};
  std::optional<int> exit_code;  // guarded by qmu

  bool on_loop() const;
  void post(std::function<void()> task);
  // Runs `task` now when on the loop's thread, else posts it.
  void on_loop_or_post(std::function<void()> task);
  // Runs queued tasks until none is left or `max_wait` passed without one; false once ended.
  bool pump(std::chrono::milliseconds max_wait);

  // Fault check for an operation on a label; the refusal text when one applies. Caller holds mu.
  std::optional<std::string> fault_locked(std::string_view operation, std::string_view label);
  // Looks a window up for an operation, applying faults. Caller holds mu.
  base::Result<WindowRec*> window_locked(std::string_view label, std::string_view operation);

  // Event delivery to pages (observers and logs). A broadcast hands every window the same
  // `payload`; `payload_bytes` is its json_held_bytes, counted once by the caller.
  // `ordered_text`: the compact text of an ordered payload, given to observers as it stands.
  void deliver_event(const std::string& label, const std::string& event,
                     const std::shared_ptr<const base::json::Json>& payload, std::size_t payload_bytes,
                     const std::string* ordered_text = nullptr);
  void deliver_eval(const std::string& label, const std::string& script);
  void notify(ShellNotice notice);
  void fire_window_event(const WindowEvent& event);
  void fire_run_event(const RunEvent& event);

  // Window life.
  base::Result<Window> create_window(WindowConfig config);
  void destroy_window(const std::string& label, bool user_close);
  void set_focus_locked(std::optional<std::string> label, std::vector<WindowEvent>& events);
  PageLoad load_page(const std::string& url) const;

  // Ending the loop: end_loop begins the stop of the parts registered with on_stop and the loop
  // ends (finish_loop) once they are idle or the drain limit passed. Loop thread only.
  void request_exit(std::optional<int> code);
  void end_loop(int code);
  void finish_loop(int code);
  // Whether a stop under way may finish now.
  bool stop_settled() const;
  struct StopGate {
    std::function<void()> begin;
    std::function<bool()> idle;
  };
  std::vector<StopGate> stop_gates;        // guarded by mu
  std::vector<std::function<bool()>> stop_holds;  // guarded by mu (platform/shell/stop_hold.h)
  std::optional<int> stopping_code;        // loop thread only
  std::chrono::steady_clock::time_point stop_deadline{};

  // Page commands.
  bool is_local_origin(std::string_view origin) const;
  void dispatch(InvokeRequest request);
  bool core_command(std::string_view family, std::string_view command, InvokeRequest& request);

  // Dialogs.
  DialogRecord answer_dialog(DialogKind kind, std::optional<MessageDialog> message,
                             std::optional<FileDialog> file);

  base::Result<std::filesystem::path> app_data_dir() const;
  base::Result<std::shared_ptr<StoreRegistry>> store_registry();
};

}  // namespace pelnor::platform
