#pragma once
// A browser for sign-in tests: opening a URL follows it (GET) and one redirect of its answer,
// as a user who approves at once; the final answer is kept. It can also refuse to open.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/http_client.h"
#include "platform/opener.h"

namespace pelnor::connectors_test {

class TestBrowser final : public platform::Opener {
 public:
  base::Status open_url(std::string_view url) override {
    {
      std::lock_guard l(mutex_);
      opened_.emplace_back(url);
      if (fault_) return base::fail(*fault_);
    }
    if (before_follow) before_follow();
    app::HttpClient client(app::ConnectionReuse::fresh);
    app::HttpRequest request;
    request.url = std::string(url);
    request.want_headers = true;
    request.timeout = std::chrono::seconds(10);
    auto first = client.send(request);
    if (!first) return {};
    auto location = app::http_header(*first, "Location");
    if (first->status / 100 != 3 || !location) return {};
    request.url = *location;
    auto landed = client.send(request);
    std::lock_guard l(mutex_);
    if (landed) pages_.push_back(landed->body);
    return {};
  }
  base::Status open_path(std::string_view) override { return base::fail("not a file browser"); }
  base::Status reveal(std::string_view) override { return base::fail("not a file browser"); }

  // Runs before the browser follows a URL (the user taking their time).
  std::function<void()> before_follow;

  void fail_with(std::optional<std::string> text) {
    std::lock_guard l(mutex_);
    fault_ = std::move(text);
  }
  std::vector<std::string> opened() const {
    std::lock_guard l(mutex_);
    return opened_;
  }
  std::vector<std::string> pages() const {
    std::lock_guard l(mutex_);
    return pages_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> fault_;
  std::vector<std::string> opened_;
  std::vector<std::string> pages_;
};

}  // namespace pelnor::connectors_test
