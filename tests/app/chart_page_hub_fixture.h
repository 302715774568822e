#pragma once
// A Hub on the headless shell whose hidden renderer windows get the fake chart page, with the
// clock moving on by itself, and a way to run the Hub's coroutines while the shell loop keeps
// turning.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/async.h"
#include "testing/shell/fake_chart_page.h"
#include "tests/app/hub_fixture.h"

namespace pelnor::testing_hub {

class ChartPageHubFixture : public HubFixture {
 protected:
  // Starts the Hub without its first windows and attaches the fake chart page.
  void start_with_chart_page() {
    ASSERT_NO_FATAL_FAILURE(start({"pelnor", "--silent-boot"}));
    clock_.set_auto_advance(true, std::chrono::milliseconds(100));
    page_ = testing::FakeChartPage::attach(app());
  }
  void TearDown() override {
    page_.reset();
    HubFixture::TearDown();
  }

  template <class T>
  struct Pending {
    std::shared_ptr<std::optional<T>> out = std::make_shared<std::optional<T>>();
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
  };
  // Starts the task on the Hub's runtime; finish() turns the loop until it has ended.
  template <class T>
  Pending<T> launch(base::Task<T> task) {
    Pending<T> p;
    runtime_.async().spawn(store(std::move(task), p.out, p.done), "test");
    return p;
  }
  template <class T>
  T finish(Pending<T>& p) {
    while (!*p.done) app_->pump(std::chrono::milliseconds(2));
    return std::move(**p.out);
  }
  template <class T>
  T run(base::Task<T> task) {
    auto p = launch(std::move(task));
    return finish(p);
  }

  // The labels of the hidden renderer windows open now.
  std::vector<std::string> renderer_windows() const {
    std::vector<std::string> out;
    for (const auto& w : app().windows())
      if (w.label().starts_with("chart-file-")) out.push_back(w.label());
    return out;
  }

  std::shared_ptr<testing::FakeChartPage> page_;

 private:
  template <class T>
  static base::Task<void> store(base::Task<T> task, std::shared_ptr<std::optional<T>> out,
                                std::shared_ptr<std::atomic<bool>> done) {
    out->emplace(co_await std::move(task));
    *done = true;
  }
};

}  // namespace pelnor::testing_hub
