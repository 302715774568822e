#include "platform/shell/core.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "base/log.h"
#include "platform/paths.h"

namespace pelnor::platform {

using base::json::Json;

namespace {

Monitor default_monitor() {
  Monitor m;
  m.name = "headless-0";
  m.size = {1920, 1080};
  m.work_size = {1920, 1040};
  return m;
}

std::string mime_for(std::string_view path) {
  const auto dot = path.rfind('.');
  const std::string_view ext = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
  if (ext == "html") return "text/html";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "json") return "application/json";
  if (ext == "png") return "image/png";
  if (ext == "svg") return "image/svg+xml";
  return "application/octet-stream";
}
}  // namespace

namespace {
std::size_t string_heap(const std::string& text) {
  // Short strings live inside the object itself.
  return text.capacity() > 15 ? text.capacity() + 1 : 0;
}

// The heap below a value (its own node not counted).
std::size_t held_below(const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return sizeof(std::string) + string_heap(value.get_ref<const std::string&>());
    case Json::value_t::array: {
      const auto& items = value.get_ref<const Json::array_t&>();
      std::size_t n = sizeof(Json::array_t) + items.capacity() * sizeof(Json);
      for (const Json& item : items) n += held_below(item);
      return n;
    }
    case Json::value_t::object: {
      // A map node: its links and colour, the key and the value.
      constexpr std::size_t kNode = 4 * sizeof(void*) + sizeof(std::string) + sizeof(Json);
      std::size_t n = sizeof(Json::object_t);
      for (const auto& [key, item] : value.items()) n += kNode + string_heap(key) + held_below(item);
      return n;
    }
    case Json::value_t::binary:
      return sizeof(Json::binary_t) + value.get_binary().capacity();
    default:
      return 0;
  }
}
}  // namespace

std::size_t json_held_bytes(const Json& value) { return sizeof(Json) + held_below(value); }

ShellCore::ShellCore() { monitors.push_back(default_monitor()); }

bool ShellCore::on_loop() const {
  return !loop_started.load() || std::this_thread::get_id() == loop_thread;
}

void ShellCore::post(std::function<void()> task) {
  {
    std::lock_guard lock(qmu);
    queue.push_back(std::move(task));
  }
  qcv.notify_all();
}

void ShellCore::on_loop_or_post(std::function<void()> task) {
  if (on_loop())
    task();
  else
    post(std::move(task));
}

std::optional<std::string> ShellCore::fault_locked(std::string_view operation, std::string_view label) {
  for (auto it = faults.begin(); it != faults.end(); ++it) {
    if ((it->operation == "*" || it->operation == operation) && glob_match(it->label_glob, label)) {
      std::string text = refusal(it->text);
      if (it->times > 0 && --it->times == 0) faults.erase(it);
      return text;
    }
  }
  return std::nullopt;
}

base::Result<ShellCore::WindowRec*> ShellCore::window_locked(std::string_view label, std::string_view operation) {
  const auto it = windows.find(label);
  if (it == windows.end()) return base::fail(fmt::format("window not found: {}", label));
  if (auto refused = fault_locked(operation, label)) return base::fail(*refused);
  return &it->second;
}

void ShellCore::deliver_event(const std::string& label, const std::string& event,
                              const std::shared_ptr<const Json>& payload, std::size_t payload_bytes,
                              const std::string* ordered_text) {
  std::vector<std::shared_ptr<PageObserver>> targets;
  {
    std::lock_guard lock(mu);
    auto it = windows.find(label);
    if (it == windows.end()) return;
    if (keep_logs) it->second.events.push({event, payload}, string_heap(event) + payload_bytes);
    for (auto& [id, o] : observers)
      if (glob_match(o.label_glob, label)) targets.push_back(o.observer);
  }
  for (auto& t : targets) {
    if (ordered_text)
      t->on_ordered_event(label, event, *payload, *ordered_text);
    else
      t->on_event(label, event, *payload);
  }
}

void ShellCore::deliver_eval(const std::string& label, const std::string& script) {
  std::vector<std::shared_ptr<PageObserver>> targets;
  {
    std::lock_guard lock(mu);
    for (auto& [id, o] : observers)
      if (glob_match(o.label_glob, label)) targets.push_back(o.observer);
  }
  for (auto& t : targets) t->on_eval(label, script);
}

void ShellCore::notify(ShellNotice notice) {
  std::vector<std::function<void(const ShellNotice&)>> fns;
  {
    std::lock_guard lock(mu);
    if (keep_logs)
      notice_log.push(notice, string_heap(notice.kind) + string_heap(notice.label) + json_held_bytes(notice.detail));
    for (auto& [id, fn] : notice_fns) fns.push_back(fn);
  }
  for (auto& fn : fns) fn(notice);
}

void ShellCore::fire_window_event(const WindowEvent& event) {
  WindowEventHandler handler;
  {
    std::lock_guard lock(mu);
    handler = window_handler;
  }
  if (!handler) return;
  Window window(shared_from_this(), event.label);
  AppHandle app = handle();
  handler(app, window, event);
}

void ShellCore::fire_run_event(const RunEvent& event) {
  RunEventHandler handler;
  std::vector<Plugin> ps;
  {
    std::lock_guard lock(mu);
    handler = run_handler;
    ps = plugins;
  }
  AppHandle app = handle();
  for (auto& p : ps)
    if (p.on_run_event) p.on_run_event(app, event);
  if (handler) handler(app, event);
}

PageLoad ShellCore::load_page(const std::string& url) const {
  PageLoad page;
  page.url = url;
  std::string path = url;
  const std::string own = ctx.origin + "/";
  if (!ctx.origin.empty() && path.starts_with(own)) {
    path = path.substr(own.size());
  } else if (path.find("://") != std::string::npos) {
    page.status = 200;  // an outside page: the shell does not serve it
    return page;
  }
  while (path.starts_with("/")) path.erase(0, 1);
  if (const auto cut = path.find_first_of("?#"); cut != std::string::npos) path.resize(cut);
  if (path.empty()) path = "index.html";
  page.path = path;
  if (!ctx.assets) {
    page.status = 404;
    return page;
  }
  if (auto asset = ctx.assets(path)) {
    page.status = 200;
    page.content_type = asset->mime_type.empty() ? mime_for(path) : asset->mime_type;
    page.csp = asset->csp;
  } else {
    page.status = 404;
  }
  return page;
}

void ShellCore::set_focus_locked(std::optional<std::string> label, std::vector<WindowEvent>& events) {
  if (focused == label) return;
  if (focused) {
    if (auto it = windows.find(*focused); it != windows.end()) {
      it->second.state.focused = false;
      WindowEvent e;
      e.kind = WindowEventKind::Focused;
      e.label = *focused;
      e.focused = false;
      events.push_back(e);
    }
  }
  focused = label;
  if (label) {
    if (auto it = windows.find(*label); it != windows.end()) {
      it->second.state.focused = true;
      it->second.state.raised_order = next_order++;
      WindowEvent e;
      e.kind = WindowEventKind::Focused;
      e.label = *label;
      e.focused = true;
      events.push_back(e);
    }
  }
}

base::Result<Window> ShellCore::create_window(WindowConfig config) {
  if (config.label.empty()) return base::fail("window label is empty");
  for (char c : config.label) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '/' || c == ':' || c == '_';
    if (!ok) return base::fail(fmt::format("window label `{}` may hold only letters, digits, -, /, : and _", config.label));
  }
  std::vector<WindowEvent> events;
  WindowState snapshot;
  {
    std::lock_guard lock(mu);
    if (auto refused = fault_locked("create", config.label)) return base::fail(*refused);
    if (windows.contains(config.label))
      return base::fail(fmt::format("a window with label `{}` already exists", config.label));
    WindowRec rec;
    WindowState& s = rec.state;
    s.label = config.label;
    s.webview_label = config.webview_label.empty() ? config.label : config.webview_label;
    s.title = config.title;
    s.page = load_page(config.url);
    s.size = config.size;
    s.min_size = config.min_size;
    s.max_size = config.max_size;
    const Monitor m = monitors.empty() ? default_monitor() : monitors.front();
    if (config.position) {
      s.position = *config.position;
    } else if (config.center) {
      s.position = {m.work_position.x + (m.work_size.width - s.size.width) / 2,
                    m.work_position.y + (m.work_size.height - s.size.height) / 2};
    } else {
      s.position = {m.work_position.x + 100, m.work_position.y + 100};
    }
    s.scale_factor = m.scale_factor;
    s.visible = config.visible;
    s.minimized = false;
    s.maximized = config.maximized;
    s.fullscreen = config.fullscreen;
    s.decorations = config.decorations;
    s.resizable = config.resizable;
    s.maximizable = config.maximizable;
    s.minimizable = config.minimizable;
    s.closable = config.closable;
    s.focusable = config.focusable;
    s.always_on_top = config.always_on_top;
    s.skip_taskbar = config.skip_taskbar;
    s.shadow = config.shadow;
    s.theme = config.theme;
    s.icon = config.icon ? *config.icon : ctx.default_window_icon.value_or(Image{});
    s.parent = config.parent;
    s.created_order = next_order++;
    // A new window opens on top of the others.
    s.raised_order = s.created_order;
    windows.emplace(config.label, std::move(rec));
    if (config.visible && config.focused && config.focusable) set_focus_locked(config.label, events);
    snapshot = windows.at(config.label).state;
  }
  std::vector<std::function<void(const WindowState&)>> created;
  {
    std::lock_guard lock(mu);
    for (auto& [id, fn] : created_fns) created.push_back(fn);
  }
  for (auto& fn : created) fn(snapshot);
  std::vector<std::shared_ptr<PageObserver>> targets;
  {
    std::lock_guard lock(mu);
    for (auto& [id, o] : observers)
      if (glob_match(o.label_glob, snapshot.label)) targets.push_back(o.observer);
  }
  for (auto& t : targets) t->on_loaded(snapshot.label, snapshot.page);
  notify({"window-created", snapshot.label, Json{{"url", snapshot.page.url}, {"status", snapshot.page.status}}});
  for (auto& e : events) on_loop_or_post([self = shared_from_this(), e] { self->fire_window_event(e); });
  return Window(shared_from_this(), snapshot.label);
}

void ShellCore::destroy_window(const std::string& label, bool user_close) {
  std::vector<WindowEvent> events;
  std::vector<std::shared_ptr<PageObserver>> targets;
  bool last = false;
  {
    std::lock_guard lock(mu);
    auto it = windows.find(label);
    if (it == windows.end()) return;
    windows.erase(it);
    if (focused == label) focused.reset();
    if (popup && popup->label == label) popup.reset();
    last = windows.empty();
    for (auto& [id, o] : observers)
      if (glob_match(o.label_glob, label)) targets.push_back(o.observer);
  }
  for (auto& t : targets) t->on_closed(label);
  notify({"window-destroyed", label, Json::object()});
  WindowEvent destroyed;
  destroyed.kind = WindowEventKind::Destroyed;
  destroyed.label = label;
  fire_window_event(destroyed);
  // As on a desktop: closing the last window asks the application to exit (preventable).
  if (last && user_close) request_exit(std::nullopt);
}

void ShellCore::request_exit(std::optional<int> code) {
  on_loop_or_post([self = shared_from_this(), code] {
    if (self->ended.load()) return;
    RunEvent ev;
    ev.kind = RunEventKind::ExitRequested;
    ev.code = code;
    self->fire_run_event(ev);
    const bool restart = code && *code == kRestartExitCode;
    if (ev.exit_prevented() && !restart) return;
    self->end_loop(code.value_or(0));
  });
}

void ShellCore::end_loop(int code) {
  if (ended.load() || stopping_code) return;
  std::vector<StopGate> gates;
  {
    std::lock_guard lock(mu);
    gates = stop_gates;
  }
  if (!gates.empty()) {
    stopping_code = code;
    stop_deadline = std::chrono::steady_clock::now() + kStopDrainLimit;
    for (const StopGate& gate : gates) {
      if (gate.begin) gate.begin();
    }
    if (!stop_settled()) {
      qcv.notify_all();  // the loop looks again soon
      return;
    }
  }
  finish_loop(code);
}

bool ShellCore::stop_settled() const {
  std::vector<StopGate> gates;
  std::vector<std::function<bool()>> holds;
  {
    std::lock_guard lock(mu);
    gates = stop_gates;
    holds = stop_holds;
  }
  // Past the bound only a part that holds keeps the loop.
  if (std::chrono::steady_clock::now() >= stop_deadline &&
      std::ranges::none_of(holds, [](const auto& holding) { return holding(); })) {
    return true;
  }
  for (const StopGate& gate : gates) {
    if (gate.idle && !gate.idle()) return false;
  }
  return true;
}

void ShellCore::finish_loop(int code) {
  if (ended.load()) return;
  RunEvent ev;
  ev.kind = RunEventKind::Exit;
  ev.code = code;
  fire_run_event(ev);
  {
    std::lock_guard lock(qmu);
    exit_code = code;
  }
  ended.store(true);
  qcv.notify_all();
  notify({"exit", "", Json{{"code", code}}});
}

bool ShellCore::is_local_origin(std::string_view origin) const {
  if (origin == ctx.origin) return true;
  for (const auto& o : local_origins)
    if (o == origin) return true;
  return false;
}

void ShellCore::dispatch(InvokeRequest request) {
  if (request.origin.empty()) request.origin = ctx.origin;  // one of the application's own pages
  if (!request.responder) request.responder = Responder(request.name, {});
  const Responder responder = request.responder;
  const bool local = is_local_origin(request.origin);
  const auto platform = parse_platform_command(request.name);
  if (platform || !local) {
    bool ok;
    {
      std::lock_guard lock(mu);
      ok = admitted(ctx.permissions, request.name, request.window_label, request.webview_label, local);
    }
    if (!ok) {
      responder.error(not_allowed_message(request.name));
      return;
    }
  }
  AppHandle app = handle();
  if (platform) {
    const std::string family(platform->family), command(platform->command);
    if (core_command(family, command, request)) return;
    std::function<bool(AppHandle&, std::string_view, InvokeRequest&)> fn;
    {
      std::lock_guard lock(mu);
      for (auto& p : plugins)
        if (p.name == family && p.command) fn = p.command;
    }
    if (!fn || !fn(app, command, request)) responder.error(not_found_message(request.name));
    return;
  }
  InvokeHandler handler;
  {
    std::lock_guard lock(mu);
    handler = invoke_handler;
  }
  if (!handler || !handler(app, request)) {
    if (!responder.answered()) responder.error(not_found_message(request.name));
  }
}

DialogRecord ShellCore::answer_dialog(DialogKind kind, std::optional<MessageDialog> message,
                                      std::optional<FileDialog> file) {
  DialogRecord record;
  record.kind = kind;
  record.message = std::move(message);
  record.file = std::move(file);
  {
    std::lock_guard lock(mu);
    for (auto it = dialog_answers.begin(); it != dialog_answers.end(); ++it) {
      if (it->kind == kind) {
        record.answer = *it;
        record.scripted = true;
        dialog_answers.erase(it);
        break;
      }
    }
    if (!record.scripted) record.answer = DialogAnswer::cancel(kind);
    if (keep_logs) {
      // The texts shown: the rest of a record is small.
      std::size_t bytes = sizeof(DialogRecord);
      if (record.message) bytes += record.message->title.size() + record.message->text.size();
      if (record.file) bytes += record.file->title.size() + 64 * record.file->filters.size();
      dialogs.push(record, bytes);
    }
  }
  if (!record.scripted) {
    const std::string title = record.message ? record.message->title : record.file ? record.file->title : "";
    base::logf("shell", "dialog \"{}\" not answered: cancelled", title);
  }
  Json detail{{"kind", static_cast<int>(kind)}, {"scripted", record.scripted}};
  if (record.message) detail["title"] = record.message->title, detail["text"] = record.message->text;
  if (record.file) detail["title"] = record.file->title;
  notify({"dialog", "", std::move(detail)});
  return record;
}

base::Result<std::filesystem::path> ShellCore::app_data_dir() const {
  {
    std::lock_guard lock(mu);
    if (app_data_override) return *app_data_override;
  }
  return default_app_data_dir(ctx.identifier);
}

base::Result<std::shared_ptr<StoreRegistry>> ShellCore::store_registry() {
  {
    std::lock_guard lock(mu);
    if (stores) return stores;
  }
  auto dir = BASE_TRY(app_data_dir());
  std::lock_guard lock(mu);
  if (!stores) stores = std::make_shared<StoreRegistry>(dir);
  return stores;
}

}  // namespace pelnor::platform
