#include "testing/shell/fake_page.h"

#include "platform/shell/invoke.h"
#include "testing/eventually.h"

namespace pelnor::testing {

using namespace std::chrono_literals;
using platform::Reply;

base::Result<std::unique_ptr<RemotePage>> RemotePage::attach(const std::filesystem::path& socket, Target target) {
  std::unique_ptr<RemotePage> page(new RemotePage());
  page->target_ = std::move(target);
  page->requests_ = BASE_TRY(platform::ShellDriverClient::connect(socket));
  page->events_client_ = BASE_TRY(platform::ShellDriverClient::connect(socket));
  BASE_TRY(page->events_client_->request(Json{{"op", "subscribe"}}));
  const Json windows = BASE_TRY(page->request(Json{{"op", "windows"}}));
  for (const auto& w : windows)
    if (page->matches(w.value("label", ""), w.value("page", ""))) page->labels_.push_back(w["label"]);
  page->reader_ = std::thread([p = page.get()] { p->read_events(); });
  return page;
}

RemotePage::~RemotePage() {
  stopping_ = true;
  cv_.notify_all();
  if (reader_.joinable()) reader_.join();
  for (auto& t : timers_)
    if (t.joinable()) t.join();
}

bool RemotePage::matches(const std::string& label, const std::string& page) const {
  if (!target_.label.empty() && !platform::glob_match(target_.label, label)) return false;
  if (!target_.page.empty() && page != target_.page) return false;
  return true;
}

void RemotePage::read_events() {
  while (!stopping_) {
    auto line = events_client_->next_event(100ms);
    if (!line) continue;
    const std::string label = line->value("label", "");
    std::vector<FakePage::Reaction> fire;
    Json payload;
    {
      std::lock_guard lock(mu_);
      const bool attached = std::find(labels_.begin(), labels_.end(), label) != labels_.end();
      if (line->contains("loaded")) {
        if (!attached && matches(label, line->value("loaded", ""))) labels_.push_back(label);
      } else if (line->contains("closed")) {
        std::erase(labels_, line->value("closed", ""));
      } else if (line->contains("eval") && attached) {
        scripts_.push_back({label, line->value("eval", "")});
      } else if (line->contains("event") && attached) {
        const std::string name = line->value("event", "");
        payload = line->value("payload", Json(nullptr));
        const auto text = line->find("text");
        events_.push_back({label, name, payload,
                           text != line->end() && text->is_string() ? text->get<std::string>() : payload.dump()});
        for (const auto& r : reactions_)
          if (r.event == name && r.command) fire.push_back(r);
      }
    }
    cv_.notify_all();
    for (auto& r : fire) {
      Json args = r.args ? r.args(payload) : Json::object();
      std::lock_guard lock(mu_);
      timers_.emplace_back([this, r, args, label] {
        // The reaction's delay, cut short when the page goes away.
        if (eventually([this] { return stopping_.load(); }, r.delay)) return;
        Reply reply = call(*r.command, args, label);
        std::lock_guard lock(mu_);
        reaction_replies_.push_back(std::move(reply));
        cv_.notify_all();
      });
    }
  }
}

std::vector<std::string> RemotePage::labels() const {
  std::lock_guard lock(mu_);
  return labels_;
}

std::string RemotePage::label() const {
  std::lock_guard lock(mu_);
  return labels_.empty() ? std::string() : labels_.front();
}

std::vector<RemotePage::Event> RemotePage::events() const {
  std::lock_guard lock(mu_);
  return events_;
}

std::vector<RemotePage::Script> RemotePage::scripts() const {
  std::lock_guard lock(mu_);
  return scripts_;
}

std::optional<RemotePage::Event> RemotePage::wait_for_event(std::string_view name, std::chrono::milliseconds timeout,
                                                            std::function<bool(const Event&)> match) {
  std::unique_lock lock(mu_);
  std::optional<Event> found;
  cv_.wait_for(lock, timeout, [&] {
    for (const auto& e : events_)
      if (e.name == name && (!match || match(e))) {
        found = e;
        return true;
      }
    return false;
  });
  return found;
}

bool RemotePage::wait_attached(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu_);
  return cv_.wait_for(lock, timeout, [&] { return !labels_.empty(); });
}

Reply RemotePage::call(std::string command, Json args, std::optional<std::string> label,
                       std::chrono::milliseconds timeout) {
  auto answer = request(Json{{"op", "invoke"}, {"name", command}, {"args", std::move(args)},
                             {"label", label ? *label : this->label()}},
                        timeout);
  if (!answer) return Reply::error(answer.error());
  const bool ok = answer->value("ok", false);
  if (const auto text = answer->find("text"); text != answer->end() && text->is_string())
    return Reply{ok, text->get<std::string>(), std::nullopt};
  return ok ? Reply::success((*answer)["value"]) : Reply::failure((*answer)["value"]);
}

void RemotePage::react(FakePage::Reaction reaction) {
  std::lock_guard lock(mu_);
  reactions_.push_back(std::move(reaction));
}

std::vector<Reply> RemotePage::reaction_replies() const {
  std::lock_guard lock(mu_);
  return reaction_replies_;
}

base::Result<Json> RemotePage::request(Json request, std::chrono::milliseconds timeout) {
  std::lock_guard lock(requests_mu_);
  return requests_->request(std::move(request), timeout);
}

}  // namespace pelnor::testing
