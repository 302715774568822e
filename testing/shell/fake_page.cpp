/*
 * Stands for any page a test wants to script: it tracks the windows that match a target, records
 * the events and scripts sent to them, and invokes commands back. The observer feeds windows and
 * events in, reactions turn an event into a command now or after a delay, and the waiting methods
 * poll the records until a condition holds. One mutex guards all records, and a condition variable
 * wakes waiters and delayed reactions. Objects must come from attach, since start needs a
 * shared_ptr to exist.
 */
#include "testing/shell/fake_page.h"

#include "platform/shell/invoke.h"
#include "platform/shell/script.h"
#include "testing/eventually.h"

namespace pelnor::testing {

using platform::PageLoad;
using platform::Reply;

// Locks a weak pointer on every callback, so calls that come after the page's end do nothing, and
// one in progress keeps the page alive until it returns.
class FakePage::Observer final : public platform::PageObserver {
 public:
  explicit Observer(std::weak_ptr<FakePage> page) : page_(std::move(page)) {}
  void on_event(const std::string& label, const std::string& event, const Json& payload) override {
    if (auto p = page_.lock()) p->on_event(label, event, payload, payload.dump());
  }
  // Ordered events bring their own text, which is recorded as received; for plain events the text
  // is the payload dumped again.
  void on_ordered_event(const std::string& label, const std::string& event, const Json& payload,
                        const std::string& text) override {
    if (auto p = page_.lock()) p->on_event(label, event, payload, text);
  }
  void on_eval(const std::string& label, const std::string& script) override {
    if (auto p = page_.lock()) p->on_eval(label, script);
  }
  void on_loaded(const std::string& label, const PageLoad& page) override {
    if (auto p = page_.lock(); p && p->matches(label, page)) p->attach_window(label);
  }
  void on_closed(const std::string& label) override {
    if (auto p = page_.lock()) p->on_closed(label);
  }
  bool answers_events(const std::string& label) const override {
    auto p = page_.lock();
    return p && p->answers(label);
  }

 private:
  std::weak_ptr<FakePage> page_;
};

FakePage::FakePage(platform::AppHandle app, Target target, base::Clock& clock)
    : app_(std::move(app)), target_(std::move(target)), clock_(clock) {}

std::shared_ptr<FakePage> FakePage::attach(platform::AppHandle app, Target target, base::Clock& clock) {
  std::shared_ptr<FakePage> page(new FakePage(std::move(app), std::move(target), clock));
  page->start();
  return page;
}

// Observes first and scans the open windows second, so a window that loads in between is not
// missed. One seen both ways is attached once, because attach_window skips known labels.
void FakePage::start() {
  observer_ = std::make_shared<Observer>(weak_from_this());
  observer_id_ = platform::ShellScript(app_).observe("*", observer_);
  for (const auto& w : app_.windows()) {
    if (auto st = w.state(); st && matches(st->label, st->page)) attach_window(st->label);
  }
}

// The order matters. Delayed reactions run on threads that use this object, so they must be joined
// before its members go. Setting stopping_ under the mutex keeps a thread from missing the wake-up
// between its check and its wait, and a pending delay is then cut short instead of waited out.
FakePage::~FakePage() {
  platform::ShellScript(app_).unobserve(observer_id_);
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : timers_)
    if (t.joinable()) t.join();
}

// An empty target field matches anything; when both are set, both must match. The label is a glob,
// the page path an exact string.
bool FakePage::matches(const std::string& label, const PageLoad& page) const {
  if (!target_.label.empty() && !platform::glob_match(target_.label, label)) return false;
  if (!target_.page.empty() && page.path != target_.page) return false;
  return true;
}

bool FakePage::answers(const std::string& label) const {
  // A page named by its asset answers only windows that have loaded it.
  if (!target_.page.empty()) {
    std::lock_guard lock(mu_);
    return std::find(labels_.begin(), labels_.end(), label) != labels_.end();
  }
  // By label alone a window counts even before it has loaded.
  return target_.label.empty() || platform::glob_match(target_.label, label);
}

void FakePage::attach_window(const std::string& label) {
  {
    std::lock_guard lock(mu_);
    if (std::find(labels_.begin(), labels_.end(), label) != labels_.end()) return;
    labels_.push_back(label);
  }
  cv_.notify_all();
}

// Only the label goes; events and scripts already recorded for the window stay readable.
void FakePage::on_closed(const std::string& label) {
  std::lock_guard lock(mu_);
  std::erase(labels_, label);
}

std::vector<std::string> FakePage::labels() const {
  std::lock_guard lock(mu_);
  return labels_;
}

// The longest attached window still open, or an empty string when there is none. Calls without an
// explicit label go out under this one.
std::string FakePage::label() const {
  std::lock_guard lock(mu_);
  return labels_.empty() ? std::string() : labels_.front();
}

// Events for windows that are not attached are ignored entirely. Matching reactions are copied
// under the lock and run after it is released, because run_reaction takes mu_ itself for a delayed
// one.
void FakePage::on_event(const std::string& label, const std::string& name, const Json& payload, std::string text) {
  std::vector<Reaction> fire;
  {
    std::lock_guard lock(mu_);
    if (std::find(labels_.begin(), labels_.end(), label) == labels_.end()) return;
    events_.push_back({label, name, payload, std::move(text)});
    for (auto it = reactions_.begin(); it != reactions_.end();) {
      if (it->event == name) {
        fire.push_back(*it);
        // A one-time reaction is removed before it runs, so a second event arriving meanwhile
        // cannot fire it again. erase already returns the next element, hence the continue past
        // the increment.
        if (it->once) {
          it = reactions_.erase(it);
          continue;
        }
      }
      ++it;
    }
  }
  cv_.notify_all();
  for (const auto& r : fire) run_reaction(r, label, payload);
}

void FakePage::on_eval(const std::string& label, const std::string& script) {
  {
    std::lock_guard lock(mu_);
    if (std::find(labels_.begin(), labels_.end(), label) == labels_.end()) return;
    scripts_.push_back({label, script});
  }
  cv_.notify_all();
}

void FakePage::run_reaction(const Reaction& r, const std::string& label, const Json& payload) {
  if (!r.command) return;  // ignored on purpose
  platform::InvokeRequest request;
  request.name = *r.command;
  // Arguments are computed when the event arrives, not when the delay ends.
  request.body = r.args ? r.args(payload) : Json::object();
  request.window_label = label;
  request.webview_label = label;
  // The reply may come after the page is gone, and is then discarded.
  std::weak_ptr<FakePage> weak = weak_from_this();
  request.responder = platform::Responder(*r.command, [weak](Reply reply) {
    if (auto p = weak.lock()) {
      {
        std::lock_guard lock(p->mu_);
        p->reaction_replies_.push_back(std::move(reply));
      }
      p->cv_.notify_all();
    }
  });
  platform::AppHandle app = app_;
  if (r.delay.count() <= 0) {
    // A page answers later, never inside the native call that sent the event.
    app.run_on_main_thread([app, request = std::move(request)]() mutable { platform::ShellScript(app).invoke(std::move(request)); });
    return;
  }
  // The thread may use this because the destructor joins it. Finished threads stay in timers_
  // until then.
  std::lock_guard lock(mu_);
  timers_.emplace_back([this, app, delay = r.delay, request = std::move(request)]() mutable {
    {
      std::unique_lock lock(mu_);
      // Waits on the injected clock, so the test's clock decides when the delay is over. If the
      // page is being destroyed, the request is dropped without being sent.
      clock_.wait_for(lock, cv_, delay, [this] { return stopping_; });
      if (stopping_) return;
    }
    app.run_on_main_thread([app, request = std::move(request)]() mutable { platform::ShellScript(app).invoke(std::move(request)); });
  });
}

std::vector<FakePage::Event> FakePage::events() const {
  std::lock_guard lock(mu_);
  return events_;
}

std::vector<FakePage::Event> FakePage::events_named(std::string_view name) const {
  std::lock_guard lock(mu_);
  std::vector<Event> out;
  for (const auto& e : events_)
    if (e.name == name) out.push_back(e);
  return out;
}

std::vector<FakePage::Script> FakePage::scripts() const {
  std::lock_guard lock(mu_);
  return scripts_;
}

// Attached windows and registered reactions survive, so the page goes on answering.
void FakePage::clear() {
  std::lock_guard lock(mu_);
  events_.clear();
  scripts_.clear();
  reaction_replies_.clear();
}

// done runs with mu_ held: it reads the members directly and must not call a method that locks.
// Between checks a test on the loop's thread has to pump, since blocking there would hold up the
// very tasks it waits for.
template <class Pred>
bool FakePage::wait(std::chrono::milliseconds timeout, Pred done) {
  return eventually(
      [&] {
        std::lock_guard lock(mu_);
        return done();
      },
      timeout,
      [&] {
        // On the loop's thread the events we wait for come from tasks queued there.
        if (app_.on_main_thread()) {
          platform::ShellScript(app_).pump(std::chrono::milliseconds(5));
          return;
        }
        std::unique_lock lock(mu_);
        // A notification that falls between the check and this wait is lost; the 10 ms limit
        // bounds the cost to one more round.
        cv_.wait_for(lock, std::chrono::milliseconds(10));
      });
}

// Searches from the oldest record, so an event that arrived before the call satisfies it at once.
// Call clear first to wait for a new one. An empty match accepts the first event of that name, and
// a timeout returns nullopt.
std::optional<FakePage::Event> FakePage::wait_for_event(std::string_view name, std::chrono::milliseconds timeout,
                                                        std::function<bool(const Event&)> match) {
  std::optional<Event> found;
  wait(timeout, [&] {
    for (const auto& e : events_) {
      if (e.name == name && (!match || match(e))) {
        found = e;
        return true;
      }
    }
    return false;
  });
  return found;
}

bool FakePage::wait_attached(std::chrono::milliseconds timeout) {
  return wait(timeout, [&] { return !labels_.empty(); });
}

Reply FakePage::call(std::string command, Json args, std::optional<std::string> label,
                     std::chrono::milliseconds timeout) {
  platform::InvokeRequest request;
  request.name = std::move(command);
  request.body = std::move(args);
  request.window_label = label ? *label : this->label();
  request.webview_label = request.window_label;
  return platform::ShellScript(app_).invoke_wait(std::move(request), timeout);
}

// Unlike reactions, this invokes directly on the calling thread instead of queuing a task.
void FakePage::call_async(std::string command, Json args, std::function<void(Reply)> done,
                          std::optional<std::string> label) {
  platform::InvokeRequest request;
  request.name = command;
  request.body = std::move(args);
  request.window_label = label ? *label : this->label();
  request.webview_label = request.window_label;
  request.responder = platform::Responder(std::move(command), std::move(done));
  platform::ShellScript(app_).invoke(std::move(request));
}

platform::SchemeResponse FakePage::fetch(std::string url) { return platform::ShellScript(app_).fetch(label(), url); }

// Several reactions to one event all fire, in the order they were added.
void FakePage::react(Reaction reaction) {
  std::lock_guard lock(mu_);
  reactions_.push_back(std::move(reaction));
}

// Sends the same arguments on every occurrence, whatever the payload holds.
void FakePage::on_event_call(std::string event, std::string command, Json args, std::chrono::milliseconds delay) {
  react(Reaction{std::move(event), std::move(command), [args](const Json&) { return args; }, delay, false});
}

// Without a command, run_reaction returns at once; the event is still recorded and can be waited
// for.
void FakePage::never_answer(std::string event) { react(Reaction{std::move(event), std::nullopt, {}, {}, false}); }

std::vector<Reply> FakePage::reaction_replies() const {
  std::lock_guard lock(mu_);
  return reaction_replies_;
}

}  // namespace pelnor::testing
