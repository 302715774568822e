#pragma once
// A Hub on the headless shell, signed in to the loopback fake that plays the account service,
// Google and Google Docs, with the fake chart page answering the hidden renderer windows and a
// log of the events the windows receive.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/async.h"
#include "base/json.h"
#include "google/google_tokens.h"
#include "platform/shell/script.h"
#include "testing/fake_account_service.h"
#include "testing/fake_account_session.h"
#include "testing/fake_google.h"
#include "testing/fake_google_docs.h"
#include "testing/shell/fake_chart_page.h"
#include "tests/app/hub_fixture.h"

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

class DocsHubFixture : public testing_hub::HubFixture {
 protected:
  void SetUp() override {
    testing::sign_in_to(home_, fake_);
    home_.env().set("HALVESTROM_TEST_GOOGLE_URL", fake_.base_url());
    google_access_state_reset();
    start({"pelnor", "--silent-boot"});
    clock_.set_auto_advance(true, 100ms);
    page_ = testing::FakeChartPage::attach(app());
    make_window("docs-watcher", false);
    events_ = std::make_shared<WindowEvents>();
    script().observe("docs-watcher", events_);
  }
  void TearDown() override {
    page_.reset();
    HubFixture::TearDown();
    google_access_state_reset();
  }

  template <class T>
  T run(base::Task<T> task) {
    auto out = std::make_shared<std::optional<T>>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    runtime_.async().spawn(store(std::move(task), out, done), "test");
    while (!*done) app_->pump(2ms);
    return std::move(**out);
  }
  std::vector<std::string> renderer_windows() const {
    std::vector<std::string> out;
    for (const auto& w : app().windows())
      if (w.label().starts_with("chart-file-")) out.push_back(w.label());
    return out;
  }

  testing::FakeAccountService fake_;
  testing::FakeGoogleDocs docs_{fake_, google_};  // before google_: it answers the Docs routes first
  testing::FakeGoogle google_{fake_};
  std::shared_ptr<testing::FakeChartPage> page_;
  std::shared_ptr<WindowEvents> events_;

 private:
  template <class T>
  static base::Task<void> store(base::Task<T> task, std::shared_ptr<std::optional<T>> out,
                                std::shared_ptr<std::atomic<bool>> done) {
    out->emplace(co_await std::move(task));
    *done = true;
  }
};

}  // namespace pelnor::google::docs_test
