/*
 * Serves a line-based JSON protocol on a Unix socket and turns each request into calls on the app
 * and its ShellScript. An accept thread starts one thread per connection, which checks the peer's
 * uid, reads a line, has it answered and writes one line back before it reads the next. A
 * subscribed connection also gets event lines from an observer, and one write mutex per connection
 * keeps these from mixing with answers. The client numbers its requests with `seq` and queues
 * lines that are not the awaited answer. Shutdown relies on a wake pipe and on a mutex shared by
 * the acceptor, the connection threads and the destructor.
 */
#include "platform/driver.h"

#include <atomic>
#include <cstdlib>
#include <list>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include "base/encode.h"
#include "base/json.h"
#include "base/log.h"
#include "platform/theme.h"
#include "platform/unix_socket.h"

namespace pelnor::platform {

using base::json::Json;

namespace fs = std::filesystem;
namespace us = unix_socket;
using namespace std::chrono_literals;

namespace {

// `full` adds the fields that the single-window op reports, such as the eval log; the list op
// leaves them out to stay short.
Json window_json(const WindowState& s, bool full) {
  Json w{{"label", s.label},
         {"title", s.title},
         {"url", s.page.url},
         {"page", s.page.path},
         {"status", s.page.status},
         {"visible", s.visible},
         {"focused", s.focused},
         {"minimized", s.minimized},
         {"maximized", s.maximized},
         {"fullscreen", s.fullscreen},
         {"decorations", s.decorations},
         {"x", s.position.x},
         {"y", s.position.y},
         {"width", s.size.width},
         {"height", s.size.height}};
  if (full) {
    w["contentType"] = s.page.content_type;
    w["csp"] = s.page.csp ? Json(*s.page.csp) : Json(nullptr);
    w["evalLog"] = s.eval_log;
    Json attention = Json::array();
    // An attention entry without a kind becomes null, so the array keeps one element per request,
    // in order.
    for (const auto& a : s.attention_requests)
      attention.push_back(!a ? Json(nullptr) : Json(*a == AttentionKind::Critical ? "critical" : "informational"));
    w["attention"] = attention;
    w["iconBytes"] = s.icon.rgba.size();
  }
  return w;
}

// Calls itself for nested items. `kind` is the enum's number, so reordering MenuItemKind changes
// what clients see. An item without children has no `items` key, while a menu without items gives
// an empty array.
Json menu_json(const std::vector<MenuItem>& items) {
  Json out = Json::array();
  for (const auto& i : items) {
    Json j{{"id", i.id}, {"text", i.text}, {"enabled", i.enabled}, {"kind", static_cast<int>(i.kind)}};
    if (i.kind == MenuItemKind::Check) j["checked"] = i.checked;
    if (i.accelerator) j["accelerator"] = *i.accelerator;
    if (!i.items.empty()) j["items"] = menu_json(i.items);
    out.push_back(std::move(j));
  }
  return out;
}

// A missing key, a value that is not a string and an empty string all give "", so callers that
// need a value test for empty.
std::string text_of(const Json& args, const char* key) {
  const auto it = args.find(key);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

base::Result<DialogKind> dialog_kind(std::string_view k) {
  if (k == "message") return DialogKind::Message;
  if (k == "open") return DialogKind::OpenFile;
  if (k == "save") return DialogKind::SaveFile;
  if (k == "folder") return DialogKind::PickFolder;
  return base::fail(fmt::format("unknown dialog kind `{}`", k));
}

// Picks the branch by `op` and reads its arguments from `a`, which is the whole request object.
// BASE_TRY leaves with the error, which shell_driver_request turns into the answer's `error`. Ops
// with nothing to report return null.
base::Result<Json> run(const AppHandle& app, const std::string& op, const Json& a) {
  const ShellScript script(app);
  auto need_label = [&]() -> base::Result<std::string> {
    std::string label = text_of(a, "label");
    if (label.empty()) return base::fail(fmt::format("{} needs a `label`", op));
    return label;
  };
  if (op == "windows") {
    Json out = Json::array();
    for (const auto& w : app.windows())
      if (auto s = w.state()) out.push_back(window_json(*s, false));
    return out;
  }
  if (op == "window") {
    const auto label = BASE_TRY(need_label());
    auto w = app.window(label);
    if (!w) return base::fail(fmt::format("window not found: {}", label));
    return window_json(BASE_TRY(w->state()), true);
  }
  if (op == "events") {
    Json out = Json::array();
    for (auto& [name, payload] : script.event_log(BASE_TRY(need_label())))
      out.push_back(Json{{"event", name}, {"payload", payload}});
    return out;
  }
  if (op == "close") {
    BASE_TRY_VOID(script.request_close(BASE_TRY(need_label())));
    return Json(nullptr);
  }
  if (op == "menu_click") {
    const std::string id = text_of(a, "id");
    if (id.empty()) return base::fail("menu_click needs an `id`");
    const std::string label = text_of(a, "label");
    // Without a label the click is passed on with nullopt, not with an empty window name.
    script.click_menu_item(id, label.empty() ? std::nullopt : std::optional<std::string>(label));
    return Json(nullptr);
  }
  if (op == "popup") {
    auto p = script.open_popup();
    if (!p) return Json(nullptr);
    Json out{{"label", p->label}, {"menu", p->menu.id}, {"items", menu_json(p->menu.items)}};
    if (p->at) out["x"] = p->at->x, out["y"] = p->at->y;
    return out;
  }
  if (op == "popup_click") {
    BASE_TRY_VOID(script.click_popup_item(text_of(a, "id")));
    return Json(nullptr);
  }
  if (op == "tray") {
    auto t = app.tray(text_of(a, "id"));
    // An unknown tray id answers null with ok true, so a client can poll for a tray that does not
    // exist yet.
    if (!t) return Json(nullptr);
    Json out{{"id", t->id}, {"visible", t->visible}, {"showMenuOnLeftClick", t->show_menu_on_left_click}};
    out["tooltip"] = t->tooltip ? Json(*t->tooltip) : Json(nullptr);
    out["title"] = t->title ? Json(*t->title) : Json(nullptr);
    out["items"] = t->menu ? menu_json(t->menu->items) : Json::array();
    return out;
  }
  if (op == "tray_event") {
    TrayEvent e;
    e.id = text_of(a, "id");
    const std::string kind = text_of(a, "kind");
    // A missing or unknown kind counts as a click, and a missing button as the left one, so a
    // request with just an `id` is a plain left click.
    e.kind = kind == "double_click" ? TrayEventKind::DoubleClick
             : kind == "enter"      ? TrayEventKind::Enter
             : kind == "leave"      ? TrayEventKind::Leave
             : kind == "move"       ? TrayEventKind::Move
                                    : TrayEventKind::Click;
    const std::string button = text_of(a, "button");
    e.button = button == "right" ? MouseButton::Right : button == "middle" ? MouseButton::Middle : MouseButton::Left;
    BASE_TRY_VOID(script.tray_event(e));
    return Json(nullptr);
  }
  if (op == "dialog_answer") {
    const DialogKind kind = BASE_TRY(dialog_kind(text_of(a, "kind")));
    if (kind == DialogKind::Message) {
      const std::string answer = text_of(a, "answer");
      // Any other text is the label of a custom button: "Retry" gives Custom together with
      // "Retry", whereas "yes" gives Yes with an empty label.
      const MessageAnswer m = answer == "ok"     ? MessageAnswer::Ok
                              : answer == "yes"  ? MessageAnswer::Yes
                              : answer == "no"   ? MessageAnswer::No
                              : answer == "cancel" ? MessageAnswer::Cancel
                                                   : MessageAnswer::Custom;
      script.queue_dialog_answer(DialogAnswer::button(m, m == MessageAnswer::Custom ? answer : std::string()));
    } else if (a.contains("paths") && a["paths"].is_array()) {
      std::vector<std::string> paths;
      for (const auto& p : a["paths"])
        if (p.is_string()) paths.push_back(p.get<std::string>());
      // An empty `paths` list still queues a files answer with no files; leaving `paths` out
      // queues a cancel. List entries that are not strings are skipped, so ["/a", 5] queues one
      // path.
      script.queue_dialog_answer(DialogAnswer::files(kind, std::move(paths)));
    } else {
      script.queue_dialog_answer(DialogAnswer::cancel(kind));
    }
    return Json(nullptr);
  }
  if (op == "dialogs") {
    Json out = Json::array();
    for (const auto& d : script.dialog_log()) {
      Json j{{"kind", static_cast<int>(d.kind)}, {"scripted", d.scripted}};
      if (d.message) j["title"] = d.message->title, j["text"] = d.message->text;
      if (d.file) j["title"] = d.file->title;
      if (d.answer.paths) j["paths"] = *d.answer.paths;
      out.push_back(std::move(j));
    }
    return out;
  }
  if (op == "theme") {
    const std::string value = text_of(a, "value");
    if (value != "light" && value != "dark") return base::fail("theme needs `value` \"light\" or \"dark\"");
    script.set_theme(value == "dark" ? Theme::Dark : Theme::Light);
    // The desktop's light-theme setting follows, unless a raw value is given.
    if (a.contains("setting")) {
      const Json& s = a["setting"];
      const auto v = json_u64(s);
      // A raw value above 4294967295 does not fit the 32-bit setting and is passed as nullopt, as
      // is one that json_u64 cannot read. The bound is tested before the cast, which would
      // otherwise wrap 4294967296 to 0.
      set_apps_use_light_theme(v && *v <= 0xffffffffu ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*v))
                                                     : std::nullopt);
    } else {
      set_apps_use_light_theme(value == "dark" ? 0u : 1u);
    }
    return Json(nullptr);
  }
  if (op == "fault") {
    // A missing or non-integer `times` becomes -1, and an empty label becomes "*".
    const int times = a.contains("times") && a["times"].is_number_integer() ? a["times"].get<int>() : -1;
    std::string label = text_of(a, "label");
    script.inject_fault(text_of(a, "operation"), label.empty() ? "*" : label, text_of(a, "text"), times);
    return Json(nullptr);
  }
  if (op == "monitors") {
    // {"monitors": [{"name", "x", "y", "width", "height", "work": [x, y, width, height], "scale"}]};
    // a monitor without "work" has the whole display as its work area.
    const auto list = a.find("monitors");
    if (list == a.end() || !list->is_array()) return base::fail("monitors needs a `monitors` list");
    auto number = [](const Json& o, const char* key, double fallback) {
      const auto it = o.find(key);
      return it != o.end() && it->is_number() ? it->get<double>() : fallback;
    };
    // Collected in full before set_monitors is called, so a bad entry anywhere in the list leaves
    // the current monitors as they are.
    std::vector<Monitor> monitors;
    for (const Json& m : *list) {
      if (!m.is_object()) return base::fail("each monitor is an object");
      Monitor out;
      out.name = text_of(m, "name");
      out.position = {number(m, "x", 0), number(m, "y", 0)};
      out.size = {number(m, "width", 0), number(m, "height", 0)};
      out.work_position = out.position;
      out.work_size = out.size;
      // For a 1920 by 1080 display, `work` [0, 40, 1920, 1040] gives an area that starts 40 down
      // and is 1040 high. A list of another length is ignored and the whole display stays the work
      // area, but four entries with a non-number among them are an error.
      if (const auto work = m.find("work"); work != m.end() && work->is_array() && work->size() == 4) {
        for (const Json& v : *work)
          if (!v.is_number()) return base::fail("a monitor's `work` holds four numbers");
        out.work_position = {(*work)[0].get<double>(), (*work)[1].get<double>()};
        out.work_size = {(*work)[2].get<double>(), (*work)[3].get<double>()};
      }
      out.scale_factor = number(m, "scale", 1);
      monitors.push_back(std::move(out));
    }
    script.set_monitors(std::move(monitors));
    return Json(nullptr);
  }
  if (op == "clear_faults") {
    script.clear_faults();
    return Json(nullptr);
  }
  if (op == "invoke") {
    InvokeRequest r;
    r.name = text_of(a, "name");
    if (r.name.empty()) return base::fail("invoke needs a command `name`");
    // Without `args` the command gets an empty object rather than null. A `body_base64` further
    // down replaces whatever was set here.
    r.body = a.contains("args") ? a["args"] : Json::object();
    // A raw body (base64) with request headers, as pages send file bytes.
    if (a.contains("body_base64")) {
      const auto raw = base::base64_decode(text_of(a, "body_base64"));
      if (!raw) return base::fail("invoke's `body_base64` is not base64");
      r.body = Bytes(raw->begin(), raw->end());
    }
    if (a.contains("headers") && a["headers"].is_object()) {
      for (const auto& [name, value] : a["headers"].items())
        if (value.is_string()) r.headers[name] = value.get<std::string>();
    }
    r.window_label = text_of(a, "label");
    r.webview_label = r.window_label;
    if (const std::string origin = text_of(a, "origin"); !origin.empty()) r.origin = origin;
    // Blocks this thread for up to 60 seconds, and the connection reads no further request
    // meanwhile. The client's own default timeout is 10 seconds, so a slow command needs a longer
    // one passed to request.
    const Reply reply = script.invoke_wait(std::move(r), 60s);
    // `text`: the reply's JSON exactly as a page receives it, where that differs from the sorted
    // form of `value` (an ordered record).
    Json value = reply.value();
    Json out{{"ok", reply.ok}, {"value", value}};
    // A command that replies {"b":1,"a":2} has the value written back as {"a":2,"b":1}; the texts
    // differ, so the original order travels in `text`. Raw replies are left out of the comparison.
    if (!reply.raw && base::json::write(value) != reply.json) out["text"] = reply.json;
    return out;
  }
  if (op == "emit") {
    const std::string label = text_of(a, "label");
    const Json payload = a.value("payload", Json(nullptr));
    // An empty label chooses emit over emit_to, so the event is not aimed at one window.
    BASE_TRY_VOID(label.empty() ? app.emit(text_of(a, "event"), payload) : app.emit_to(label, text_of(a, "event"), payload));
    return Json(nullptr);
  }
  if (op == "fetch") {
    const auto res = script.fetch(text_of(a, "label"), text_of(a, "url"));
    // The body may hold arbitrary bytes, which a JSON string cannot carry, hence base64.
    return Json{{"status", res.status},
                {"headers", res.headers},
                {"body", base::base64_encode(std::string_view(reinterpret_cast<const char*>(res.body.data()), res.body.size()))}};
  }
  if (op == "notices") {
    Json out = Json::array();
    for (const auto& n : script.notices()) out.push_back(Json{{"kind", n.kind}, {"label", n.label}, {"detail", n.detail}});
    return out;
  }
  if (op == "end_session") {
    script.end_session();
    return Json(nullptr);
  }
  return base::fail(fmt::format("unknown op `{}`", op));
}

}  // namespace

// Answers with ok plus either `result` or `error`, so a failing op is an ordinary answer and not a
// lost one.
Json shell_driver_request(const AppHandle& app, const Json& request) {
  Json answer = Json::object();
  // Copied before anything can fail, so that error answers also reach the request that is waiting
  // for them. The value is echoed as it came, whatever its type; a request without `seq` gets an
  // answer without one.
  if (request.is_object() && request.contains("seq")) answer["seq"] = request["seq"];
  if (!request.is_object() || !request.contains("op") || !request["op"].is_string()) {
    answer["ok"] = false;
    answer["error"] = "a request is an object with a string `op`";
    return answer;
  }
  auto result = run(app, request["op"].get<std::string>(), request);
  answer["ok"] = result.has_value();
  if (result)
    answer["result"] = std::move(*result);
  else
    answer["error"] = result.error();
  return answer;
}

// The environment variable wins over the evaluation home. A variable that is set but empty counts
// as unset.
std::optional<fs::path> shell_driver_socket(const AppContext& context, const std::optional<fs::path>& eval_home) {
  if (!context.driver_variable.empty()) {
    if (const char* env = std::getenv(context.driver_variable.c_str()); env && *env) return fs::path(env);
  }
  if (eval_home) return *eval_home / "shell-driver.sock";
  return std::nullopt;
}

// ---- server --------------------------------------------------------------------------------------------

struct ShellDriver::Impl {
  AppHandle app;
  int listen_fd = -1;
  // A pipe for stopping the accept loop: accept_loop polls wake[0] and the destructor writes to
  // wake[1].
  int wake[2] = {-1, -1};
  // Atomic because set_expected_uid may run while connection threads read it. A change affects
  // connections whose check is still to come, not those already being served.
  std::atomic<unsigned> expected_uid{::getuid()};
  std::thread acceptor;
  // Guards connections, open_fds and stopping.
  std::mutex mu;
  struct Connection {
    std::thread thread;
    // Set by the connection's thread as its last step, so the accept loop can join it without
    // waiting for a client.
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
  };
  std::list<Connection> connections;
  std::vector<int> open_fds;
  bool stopping = false;

  explicit Impl(AppHandle a) : app(std::move(a)) {}

  // Turns page callbacks into lines on one connection. It shares the write mutex with the thread
  // that sends answers, so each line goes out whole.
  class Subscriber final : public PageObserver {
   public:
    Subscriber(int fd, std::shared_ptr<std::mutex> write_mu) : fd_(fd), write_mu_(std::move(write_mu)) {}
    // Called under the write lock when the connection ends: the fd may be reused after that.
    void detach() { fd_ = -1; }
    void on_event(const std::string& label, const std::string& event, const Json& payload) override {
      send(Json{{"event", event}, {"label", label}, {"payload", payload}});
    }
    void on_ordered_event(const std::string& label, const std::string& event, const Json& payload,
                          const std::string& text) override {
      send(Json{{"event", event}, {"label", label}, {"payload", payload}, {"text", text}});
    }
    void on_eval(const std::string& label, const std::string& script) override {
      send(Json{{"eval", script}, {"label", label}});
    }
    void on_loaded(const std::string& label, const PageLoad& page) override {
      send(Json{{"loaded", page.path}, {"label", label}, {"status", page.status}});
    }
    void on_closed(const std::string& label) override { send(Json{{"closed", label}}); }
    // The stream only reports; whatever answers through the driver does so on its own.
    bool answers_events(const std::string&) const override { return false; }

   private:
    void send(const Json& line) {
      std::lock_guard lock(*write_mu_);
      // A failed send is ignored here; the connection's own thread notices the broken socket in
      // its read or in its next answer.
      if (fd_ >= 0) (void)us::send_all(fd_, base::json::write(line) + "\n");
    }
    int fd_;
    std::shared_ptr<std::mutex> write_mu_;
  };

  // Runs on the connection's thread and returns when the connection is over. It never closes fd
  // itself: the thread's closure in accept_loop does that after taking the number off open_fds.
  void serve_connection(int fd) {
    auto uid = us::peer_uid(fd);
    if (!uid || *uid != expected_uid.load()) {
      base::log("shell-driver", "refused a connection from another user");
      return;
    }
    auto write_mu = std::make_shared<std::mutex>();
    std::optional<std::uint64_t> subscription;
    std::shared_ptr<Subscriber> subscriber;
    // Lives outside the loop so that bytes read past one newline are there for the next line.
    std::string buffer;
    while (true) {
      // The timeout is 8760 hours, so an idle subscriber is not dropped. What ends a blocked read
      // at shutdown is the destructor's shutdown on the socket.
      auto line = us::read_line(fd, buffer, kDriverMaxLine, std::chrono::hours(24 * 365));
      if (!line || !*line) break;  // closed, too long or broken: the connection ends
      const Json request = Json::parse(**line, nullptr, false);
      Json answer;
      if (!request.is_discarded() && request.is_object() && request.value("op", "") == "subscribe") {
        // A second subscribe on the same connection is answered ok but adds no observer, so events
        // do not arrive twice.
        if (!subscription) {
          subscriber = std::make_shared<Subscriber>(fd, write_mu);
          // The observer is active before the answer is written, so an event line can come ahead
          // of the answer to subscribe.
          subscription = ShellScript(app).observe("*", subscriber);
        }
        answer = Json{{"ok", true}, {"result", nullptr}};
        if (request.contains("seq")) answer["seq"] = request["seq"];
      } else {
        // Text that is not JSON is passed as null, which yields an error answer and keeps the
        // connection open.
        answer = shell_driver_request(app, request.is_discarded() ? Json(nullptr) : request);
      }
      // Taken after the request has run, not around it. Events raised while an op runs need this
      // mutex in Subscriber::send, and one raised on this thread would deadlock.
      std::lock_guard lock(*write_mu);
      if (!us::send_all(fd, base::json::write(answer) + "\n")) break;
    }
    // Unobserving comes first to stop new callbacks; detach then waits on the write lock for a
    // send in progress and mutes any callback still on its way.
    if (subscription) ShellScript(app).unobserve(*subscription);
    if (subscriber) {
      std::lock_guard lock(*write_mu);
      subscriber->detach();
    }
  }

  void accept_loop() {
    while (true) {
      pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Tested before the listening socket, so a stop request wins over a client that is waiting.
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      std::lock_guard lock(mu);
      // The destructor may have gone through open_fds between the accept and this lock. Serving
      // the connection now would leave a socket nobody shuts down, and the destructor's join could
      // hang.
      if (stopping) {
        ::close(fd);
        return;
      }
      // Finished connections give their threads back.
      for (auto it = connections.begin(); it != connections.end();) {
        if (it->done->load()) {
          // Joining with mu held cannot deadlock: `done` is set under mu, so a thread seen as done
          // here has already released it.
          it->thread.join();
          it = connections.erase(it);
        } else {
          ++it;
        }
      }
      open_fds.push_back(fd);
      Connection& c = connections.emplace_back();
      c.thread = std::thread([this, fd, done = c.done] {
        serve_connection(fd);
        std::lock_guard lock(mu);
        // The number leaves open_fds before the close, both under mu. Otherwise the destructor
        // could shut down an unrelated descriptor that had been given the same number.
        std::erase(open_fds, fd);
        ::close(fd);
        done->store(true);
      });
    }
  }
};

ShellDriver::~ShellDriver() {
  if (!impl_) return;
  {
    std::lock_guard lock(impl_->mu);
    impl_->stopping = true;
    // shutdown, not close: it makes the blocked reads return while the descriptors stay owned by
    // their threads, which close them.
    for (int fd : impl_->open_fds) ::shutdown(fd, SHUT_RDWR);
  }
  (void)!::write(impl_->wake[1], "x", 1);
  // The acceptor goes first, because it is the one that adds to and erases from connections. After
  // this the list can be walked without mu, which the ending threads still need for themselves.
  if (impl_->acceptor.joinable()) impl_->acceptor.join();
  for (auto& c : impl_->connections)
    if (c.thread.joinable()) c.thread.join();
  ::close(impl_->listen_fd);
  ::unlink(path_.c_str());
  for (int fd : impl_->wake) ::close(fd);
}

void ShellDriver::set_expected_uid(unsigned uid) { impl_->expected_uid.store(uid); }

base::Result<std::unique_ptr<ShellDriver>> start_shell_driver(AppHandle app, fs::path socket) {
  if (!us::fits(socket)) return base::fail(fmt::format("shell driver socket path too long: {}", socket.string()));
  BASE_TRY_VOID(us::make_private_dir(socket.parent_path()));
  std::unique_ptr<ShellDriver> driver(new ShellDriver());
  driver->path_ = socket;
  driver->impl_ = std::make_unique<ShellDriver::Impl>(std::move(app));
  auto& impl = *driver->impl_;
  impl.listen_fd = BASE_TRY(us::listen_at(socket));
  if (::pipe2(impl.wake, O_CLOEXEC) != 0) return base::fail("cannot create a pipe for the shell driver");
  // Started last, since the loop polls listen_fd and wake at once. The reference stays valid after
  // the return because Impl is on the heap and moving the unique_ptr does not move it.
  impl.acceptor = std::thread([&impl] { impl.accept_loop(); });
  return driver;
}

// ---- client --------------------------------------------------------------------------------------------

base::Result<std::unique_ptr<ShellDriverClient>> ShellDriverClient::connect(const fs::path& socket) {
  std::unique_ptr<ShellDriverClient> client(new ShellDriverClient());
  client->fd_ = BASE_TRY(us::connect_to(socket, 5s));
  const unsigned uid = BASE_TRY(us::peer_uid(client->fd_));
  // Mirrors the server's check, so requests are not sent to a socket served by another user. The
  // client's destructor closes the descriptor on this early return.
  if (uid != ::getuid()) return base::fail("the shell driver belongs to another user");
  return client;
}

ShellDriverClient::~ShellDriverClient() {
  if (fd_ >= 0) ::close(fd_);
}

// Timeout or read failure, a closed connection and bad JSON all become errors, so on success the
// optional holds a value.
base::Result<std::optional<Json>> ShellDriverClient::read_line(std::chrono::milliseconds timeout) {
  auto line = us::read_line(fd_, buffer_, kDriverMaxLine, timeout);
  if (!line) return base::fail(line.error());
  if (!*line) return base::fail("the shell driver closed the connection");
  Json j = Json::parse(**line, nullptr, false);
  if (j.is_discarded()) return base::fail("the shell driver sent a line that is not JSON");
  return std::optional<Json>(std::move(j));
}

base::Result<Json> ShellDriverClient::request(Json request, std::chrono::milliseconds timeout) {
  const std::uint64_t id = next_id_++;
  // Replaces any `seq` the caller put in, as the answer is matched by this number.
  request["seq"] = id;
  BASE_TRY_VOID(us::send_all(fd_, base::json::write(request) + "\n"));
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Worked out anew for each line, so a steady stream of events cannot stretch the wait past the
    // deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return base::fail("the shell driver did not answer in time");
    auto line = BASE_TRY(read_line(left));
    if (line->contains("seq") && (*line)["seq"] == id) {
      if (!(*line).value("ok", false)) return base::fail(line->value("error", std::string("failed")));
      return line->value("result", Json(nullptr));
    }
    // With id 3 awaited, an event line without `seq` is queued here and the loop reads on until
    // the line with seq 3 comes.
    events_.push_back(std::move(*line));
  }
}

std::optional<Json> ShellDriverClient::next_event(std::chrono::milliseconds timeout) {
  // Lines queued during request arrived earlier than whatever is still on the socket, so they go
  // out first, oldest first and without waiting.
  if (!events_.empty()) {
    Json e = std::move(events_.front());
    events_.erase(events_.begin());
    return e;
  }
  auto line = read_line(timeout);
  // A timeout, a closed connection and a malformed line all look the same to the caller: nothing.
  if (!line || !*line) return std::nullopt;
  return std::move(**line);
}

}  // namespace pelnor::platform
