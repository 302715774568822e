#pragma once
// A Hub on the headless shell with the fake chart page on its hidden renderer windows and the
// fake control panel, and a deck on disk holding a chart picture.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "app/hub_runtime.h"
#include "base/fs.h"
#include "base/json.h"
#include "pptx_file/package.h"
#include "pptx_file/target/chart_sessions.h"
#include "testing/shell/fake_control_panel.h"
#include "tests/app/chart_page_hub_fixture.h"
#include "tests/app/pptx_file/deck_fixture.h"

namespace pelnor::pptx_file::target {

using base::json::Json;
using namespace std::chrono_literals;

// Chart 4 on slide 256 (a chart picture whose PNG carries the chart), picture 5 on slide 257 (a
// plain picture named "chart.png").
inline std::string deck_bytes(std::string_view title = "Revenue") {
  using namespace pptx_fixture;
  Parts parts = deck({picture(4, "Chart 1", "rId2"), picture(5, "chart.png", "rId2")},
                     {rel("rId2", "image", "../media/image1.png"), rel("rId2", "image", "../media/image2.png")},
                     {{"ppt/media/image1.png", chart_png(chart_json(title))}, {"ppt/media/image2.png", plain_png()}});
  parts[0].second = content_types("<Default Extension=\"png\" ContentType=\"image/png\"/>");
  auto bytes = pptx_package_write(package_of(parts));
  EXPECT_TRUE(bytes.has_value());
  return bytes ? *bytes : std::string();
}

class FileTargetFixture : public testing_hub::ChartPageHubFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start_with_chart_page());
    panel_ = testing::FakeControlPanel::attach(app());
  }
  void TearDown() override {
    // Sessions live as long as the process: none is left for the next test.
    for (const auto& session : pptx_file_chart_sessions()) (void)pptx_file_chart_session_close(app(), session.chart_ref);
    panel_.reset();
    ChartPageHubFixture::TearDown();
  }

  // A new deck in its own folder (ids are process-wide, so each test names fresh files).
  std::string new_deck(std::string name = "q1.pptx", std::string_view title = "Revenue") {
    const auto folder = home_.home() / ("decks-" + std::to_string(++decks_));
    std::filesystem::create_directories(folder);
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary) << deck_bytes(title);
    return *base::canonical_path_text(path.string());
  }

  // Turns the loop until `done` holds, for at most 10 s of real time however busy the machine is.
  template <class F>
  bool pump_until(F done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      app_->pump(2ms);
    }
    return true;
  }

  std::shared_ptr<testing::FakeControlPanel> panel_;

 private:
  int decks_ = 0;
};

}  // namespace pelnor::pptx_file::target
