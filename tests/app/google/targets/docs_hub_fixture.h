#pragma once
// A Hub on the headless shell, signed in to the loopback fake that plays the account service,
// Google and Google Docs, with the fake chart page answering the hidden renderer windows and a
// log of the events the windows receive.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.h"
#include "platform/shell/script.h"
#include "testing/fake_account_service.h"
#include "testing/fake_google.h"
#include "testing/fake_google_docs.h"
#include "tests/app/google/targets/google_hub_fixture.h"

namespace pelnor::google::docs_test {

using base::json::Json;
using namespace std::chrono_literals;

class WindowEvents : public platform::PageObserver {
 public:
  void on_event(const std::string&, const std::string& event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.emplace_back(event, payload);
  }
  void on_eval(const std::string&, const std::string&) override {}
  std::vector<Json> named(std::string_view name) const {
    std::lock_guard lock(mutex_);
    std::vector<Json> out;
    for (const auto& [event, payload] : events_)
      if (event == name) out.push_back(payload);
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
};

class DocsHubFixture : public targets_test::GoogleHubFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_signed_in(fake_));
    make_window("docs-watcher", false);
    events_ = std::make_shared<WindowEvents>();
    script().observe("docs-watcher", events_);
  }

  testing::FakeAccountService fake_;
  testing::FakeGoogleDocs docs_{fake_, google_};  // before google_: it answers the Docs routes first
  testing::FakeGoogle google_{fake_};
  std::shared_ptr<WindowEvents> events_;
};

}  // namespace pelnor::google::docs_test
