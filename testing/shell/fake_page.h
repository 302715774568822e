#pragma once
// A stand-in for the web page of a window: it attaches to a window label (a glob such as "chart-*")
// or to a page name ("control-panel.html"), also to windows that open later, records the events and
// scripts the native side sends, calls commands as that page would, and reacts to events with
// scripted command calls (after a delay, or never).
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "platform/driver.h"
#include "platform/shell/fwd.h"

namespace pelnor::testing {

using base::json::Json;

class FakePage : public std::enable_shared_from_this<FakePage> {
 public:
  struct Target {
    std::string label;  // a label or glob; empty: any label
    std::string page;   // an asset path such as "control-panel.html"; empty: any page
  };
  struct Event {
    std::string label;
    std::string name;
    Json payload;
    std::string text;  // the payload's compact JSON as the page received it (declared key order kept)
  };
  struct Script {
    std::string label;
    std::string script;
  };
  // A scripted reaction: when event `event` reaches the page, call `command` with the arguments
  // that `args` makes from the event's payload, after `delay`. With no command the page ignores the
  // event on purpose (the "never answers" case).
  struct Reaction {
    std::string event;
    std::optional<std::string> command;
    std::function<Json(const Json& payload)> args;
    std::chrono::milliseconds delay{0};
    bool once = false;
  };

  // Attaches to open windows that match and to every matching window opened later.
  static std::shared_ptr<FakePage> attach(platform::AppHandle app, Target target,
                                          base::Clock& clock = base::real_clock());
  static std::shared_ptr<FakePage> attach_label(platform::AppHandle app, std::string label) {
    return attach(std::move(app), Target{std::move(label), {}});
  }
  static std::shared_ptr<FakePage> attach_page(platform::AppHandle app, std::string page) {
    return attach(std::move(app), Target{{}, std::move(page)});
  }
  ~FakePage();
  FakePage(const FakePage&) = delete;
  FakePage& operator=(const FakePage&) = delete;

  // Windows this page is attached to, in the order they were met (closed ones dropped).
  std::vector<std::string> labels() const;
  // The first attached label, or empty.
  std::string label() const;

  std::vector<Event> events() const;
  std::vector<Event> events_named(std::string_view name) const;
  std::vector<Script> scripts() const;
  void clear();

  // Waits until an event of that name (and passing `match`) has arrived; gives it, or nothing.
  // When the caller is the shell loop's thread, the loop is pumped meanwhile.
  std::optional<Event> wait_for_event(std::string_view name, std::chrono::milliseconds timeout,
                                      std::function<bool(const Event&)> match = {});
  // Waits until the page is attached to a window.
  bool wait_attached(std::chrono::milliseconds timeout);

  // Calls a command as this page (from its first window, or `label`), and waits for the answer.
  platform::Reply call(std::string command, Json args = Json::object(),
                       std::optional<std::string> label = std::nullopt,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The same without waiting; `done` gets the reply.
  void call_async(std::string command, Json args, std::function<void(platform::Reply)> done,
                  std::optional<std::string> label = std::nullopt);
  // Fetches a URL of a custom scheme as this page.
  platform::SchemeResponse fetch(std::string url);

  void react(Reaction reaction);
  // Shorthand: on `event` call `command` with `args` (fixed) after `delay`.
  void on_event_call(std::string event, std::string command, Json args = Json::object(),
                     std::chrono::milliseconds delay = std::chrono::milliseconds(0));
  // Shorthand: the page never reacts to `event`.
  void never_answer(std::string event);
  // Replies of reaction calls, in the order they arrived.
  std::vector<platform::Reply> reaction_replies() const;

  platform::AppHandle app() const { return app_; }

 private:
  class Observer;
  FakePage(platform::AppHandle app, Target target, base::Clock& clock);
  void start();
  bool matches(const std::string& label, const platform::PageLoad& page) const;
  // Whether this page answers the events of the window `label` (see PageObserver).
  bool answers(const std::string& label) const;
  void attach_window(const std::string& label);
  void on_event(const std::string& label, const std::string& name, const Json& payload, std::string text);
  void on_eval(const std::string& label, const std::string& script);
  void on_closed(const std::string& label);
  void run_reaction(const Reaction& r, const std::string& label, const Json& payload);
  template <class Pred>
  bool wait(std::chrono::milliseconds timeout, Pred done);

  platform::AppHandle app_;
  Target target_;
  base::Clock& clock_;
  std::uint64_t observer_id_ = 0;
  std::shared_ptr<Observer> observer_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> labels_;
  std::vector<Event> events_;
  std::vector<Script> scripts_;
  std::vector<Reaction> reactions_;
  std::vector<platform::Reply> reaction_replies_;
  std::vector<std::thread> timers_;
  bool stopping_ = false;
};

// The same page, for a Hub running in another process: it speaks to that Hub's shell driver socket.
// Events, scripts and opened windows arrive on a reader thread; calls go out as driver requests.
class RemotePage {
 public:
  using Target = FakePage::Target;
  using Event = FakePage::Event;
  using Script = FakePage::Script;

  static base::Result<std::unique_ptr<RemotePage>> attach(const std::filesystem::path& socket, Target target);
  ~RemotePage();

  std::vector<std::string> labels() const;
  std::string label() const;
  std::vector<Event> events() const;
  std::vector<Script> scripts() const;
  std::optional<Event> wait_for_event(std::string_view name, std::chrono::milliseconds timeout,
                                      std::function<bool(const Event&)> match = {});
  bool wait_attached(std::chrono::milliseconds timeout);
  // Calls a command as this page; the reply as the page would see it.
  platform::Reply call(std::string command, Json args = Json::object(), std::optional<std::string> label = std::nullopt,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // On `event` call `command` with `args` (made from the payload) after `delay`; no command: ignore.
  void react(FakePage::Reaction reaction);
  std::vector<platform::Reply> reaction_replies() const;
  // Any other driver request (windows, close, menu_click, dialog_answer, fault, ...).
  base::Result<Json> request(Json request, std::chrono::milliseconds timeout = std::chrono::seconds(30));

 private:
  RemotePage() = default;
  void read_events();
  bool matches(const std::string& label, const std::string& page) const;

  Target target_;
  std::unique_ptr<platform::ShellDriverClient> requests_;
  std::mutex requests_mu_;
  std::unique_ptr<platform::ShellDriverClient> events_client_;
  std::thread reader_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::string> labels_;
  std::vector<Event> events_;
  std::vector<Script> scripts_;
  std::vector<FakePage::Reaction> reactions_;
  std::vector<platform::Reply> reaction_replies_;
  std::vector<std::thread> timers_;
};

}  // namespace pelnor::testing
