/*
 * Answers editor calls as the control panel's page would, in one of four modes chosen by the test.
 * An observer forwards each event to the panel, which logs it, drops repeats by request id and
 * then queues commands on the loop's thread. Logs and scripted behaviour sit under one mutex;
 * acknowledgement results live in a separate shared block with its own, because they arrive
 * through callbacks that may outlast the panel.
 */
#include "testing/shell/fake_control_panel.h"

#include <algorithm>
#include <optional>

#include "platform/shell/invoke.h"
#include "platform/shell/script.h"

namespace pelnor::testing {

using base::json::Json;

// The weak pointer keeps the registration from owning the panel, whose destructor is what removes
// it.
class FakeControlPanel::Observer final : public platform::PageObserver {
 public:
  explicit Observer(std::weak_ptr<FakeControlPanel> panel) : panel_(std::move(panel)) {}
  void on_event(const std::string& label, const std::string& event, const Json& payload) override {
    if (auto p = panel_.lock()) p->event(label, event, payload);
  }
  void on_eval(const std::string&, const std::string&) override {}

 private:
  std::weak_ptr<FakeControlPanel> panel_;
};

FakeControlPanel::FakeControlPanel(platform::AppHandle app) : app_(std::move(app)) {}

std::shared_ptr<FakeControlPanel> FakeControlPanel::attach(platform::AppHandle app) {
  std::shared_ptr<FakeControlPanel> panel(new FakeControlPanel(std::move(app)));
  panel->observer_id_ = platform::ShellScript(panel->app_)
                            .observe("popover-control-panel-*", std::make_shared<Observer>(panel));
  return panel;
}

FakeControlPanel::~FakeControlPanel() {
  platform::ShellScript(app_).unobserve(observer_id_);
}

void FakeControlPanel::set_mode(Mode mode) {
  std::lock_guard l(mu_);
  mode_ = mode;
}

void FakeControlPanel::set_reply(std::function<Json(const Json&)> reply) {
  std::lock_guard l(mu_);
  reply_ = std::move(reply);
}

std::vector<Json> FakeControlPanel::requests() const {
  std::lock_guard l(mu_);
  return requests_;
}

int FakeControlPanel::deliveries(const std::string& request_id) const {
  std::lock_guard l(mu_);
  auto it = deliveries_.find(request_id);
  return it == deliveries_.end() ? 0 : it->second;
}

bool FakeControlPanel::acknowledged(const std::string& request_id) const {
  std::lock_guard l(acks_->mu);
  return acks_->ids.contains(request_id);
}

std::vector<std::string> FakeControlPanel::labels_seen() const {
  std::lock_guard l(mu_);
  return labels_;
}

void FakeControlPanel::invoke(const std::string& label, std::string command, Json args) {
  std::optional<std::string> acked;
  // Read before args is moved into the request below. Other commands leave it empty, and their
  // replies are ignored.
  if (command == "mcp_editor_ack") acked = args.value("requestId", std::string());
  platform::InvokeRequest request;
  request.name = command;
  request.body = std::move(args);
  request.window_label = label;
  request.webview_label = label;
  // Captures the shared block and not this, so a late reply has somewhere to go after the panel is
  // destroyed. Any reply counts as an acknowledgement taken, whether it succeeded or failed.
  request.responder = platform::Responder(command, [acks = acks_, acked](platform::Reply) {
    if (!acked) return;
    std::lock_guard l(acks->mu);
    acks->ids.insert(*acked);
  });
  platform::AppHandle app = app_;
  app.run_on_main_thread([app, request = std::move(request)]() mutable { platform::ShellScript(app).invoke(std::move(request)); });
}

void FakeControlPanel::event(const std::string& label, const std::string& name, const Json& payload) {
  if (name != "mcp-editor-call") return;
  const std::string id = payload.value("requestId", std::string());
  Mode mode;
  Json reply;
  {
    std::lock_guard l(mu_);
    if (std::find(labels_.begin(), labels_.end(), label) == labels_.end()) labels_.push_back(label);
    // The first delivery finds 0 and goes on; the second finds 1 and stops here, counted but not
    // logged or answered. Requests without an id share the empty key, so only the first of them is
    // acted on.
    if (deliveries_[id]++ > 0) return;  // a re-send of a request already taken
    requests_.push_back(payload);
    mode = mode_;
    // Runs with mu_ held and in every mode. The reply function must not call set_mode, requests or
    // another method that locks mu_, or it deadlocks.
    reply = reply_ ? reply_(payload) : Json{{"ok", true}, {"text", "done"}};
  }
  switch (mode) {
    case Mode::answer:
      // The acknowledgement is queued ahead of the reply.
      invoke(label, "mcp_editor_ack", Json{{"requestId", id}});
      invoke(label, "mcp_editor_reply", Json{{"requestId", id}, {"reply", std::move(reply)}});
      break;
    case Mode::ack_only:
      invoke(label, "mcp_editor_ack", Json{{"requestId", id}});
      break;
    case Mode::silent:
      break;
    case Mode::close: {
      platform::AppHandle app = app_;
      // Destroying the window is left to a later task so that it does not happen inside the
      // delivery of its own event. The window may be gone by then, hence the check.
      app.run_on_main_thread([app, label] {
        if (auto window = app.window(label)) (void)window->destroy();
      });
      break;
    }
  }
}

}  // namespace pelnor::testing
