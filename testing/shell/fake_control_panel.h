#pragma once
// The page of the Hub's control panel ("popover-control-panel-*") for tests of the editor
// window's file tools: on "mcp-editor-call" it acknowledges and replies, only acknowledges,
// stays silent, or closes its window. It counts every delivery per request id and acts once per
// request id, as a page that takes re-sent requests must.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/shell/app.h"

namespace pelnor::testing {

class FakeControlPanel : public std::enable_shared_from_this<FakeControlPanel> {
 public:
  enum class Mode { answer, ack_only, silent, close };

  static std::shared_ptr<FakeControlPanel> attach(platform::AppHandle app);
  ~FakeControlPanel();
  FakeControlPanel(const FakeControlPanel&) = delete;
  FakeControlPanel& operator=(const FakeControlPanel&) = delete;

  void set_mode(Mode mode);
  // The reply for a request payload; default {"ok": true, "text": "done"}.
  void set_reply(std::function<base::json::Json(const base::json::Json& payload)> reply);

  // Distinct requests in the order they first arrived.
  std::vector<base::json::Json> requests() const;
  // How often the request arrived.
  int deliveries(const std::string& request_id) const;
  std::vector<std::string> labels_seen() const;
  // Whether the Hub has answered the page's acknowledgement of that request: it is taken.
  bool acknowledged(const std::string& request_id) const;

 private:
  class Observer;
  explicit FakeControlPanel(platform::AppHandle app);
  void event(const std::string& label, const std::string& name, const base::json::Json& payload);
  void invoke(const std::string& label, std::string command, base::json::Json args);

  platform::AppHandle app_;
  std::uint64_t observer_id_ = 0;
  mutable std::mutex mu_;
  Mode mode_ = Mode::answer;
  std::function<base::json::Json(const base::json::Json&)> reply_;
  std::vector<base::json::Json> requests_;
  std::map<std::string, int> deliveries_;
  std::vector<std::string> labels_;
  struct Acks {
    std::mutex mu;
    std::set<std::string> ids;
  };
  std::shared_ptr<Acks> acks_ = std::make_shared<Acks>();
};

}  // namespace pelnor::testing
