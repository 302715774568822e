// Closed chart windows give back what they held: the Hub's records of them go, and the memory
// they took returns to the system once closing is over.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "api/chart_ops.h"
#include "desktop/heap_trim.h"
#include "desktop/hub_status.h"
#include "pages/chart_document.h"
#include "pages/chart_page.h"
#include "tests/app/chart_page_hub_fixture.h"
#include "windows/chart_reports.h"
#include "windows/chart_windows.h"

namespace pelnor::windows {
namespace {

using namespace std::chrono_literals;
using base::json::Json;

double rss_mb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}

Json chart(int n) {
  Json document = nullptr;
  (void)pages::chart_document_apply(
      document, "create",
      Json{{"type", "clusteredBar"},
           {"title", "Quarterly revenue " + std::to_string(n)},
           {"categories", Json::array({"Q1", "Q2", "Q3", "Q4"})},
           {"series", Json::array({Json{{"name", "North"}, {"values", Json::array({n, 2, 3, 4})}}})}});
  return document;
}

class ClosedCharts : public testing_hub::ChartPageHubFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start({"pelnor", "--silent-boot"}));
    // A first drawing loads the fonts, longer than a short grace.
    clock_.set_auto_advance(true, std::chrono::milliseconds(5000));
    page_ = pages::ChartPage::attach(app());
  }
  void TearDown() override {
    page_.reset();
    ChartPageHubFixture::TearDown();
  }
  std::vector<std::string> open(int count) {
    std::vector<std::string> labels;
    for (int i = 0; i < count; ++i) {
      auto label = chart_window_open(app(), chart_boot_payload_for_picture(chart(i), std::nullopt), true, false);
      EXPECT_TRUE(label.has_value()) << label.error();
      if (label) labels.push_back(*label);
      app_->pump();
    }
    return labels;
  }
  void close(const std::vector<std::string>& labels) {
    for (const auto& label : labels) ASSERT_TRUE(chart_window_force_close(app(), label));
    settle();
    // Closing has been quiet long enough: the heaps are trimmed.
    const std::uint64_t trims = desktop::heap_trims_done();
    for (int i = 0; i < 50 && desktop::heap_trims_done() == trims; ++i) {
      clock_.advance(desktop::kHeapTrimQuiet);
      settle();
    }
  }
  void look(const std::string& label) {
    const std::string path = (home_.home() / "look.png").string();
    auto looked = run(api::chart_window_png_export(app(), label, path, 2.0, std::nullopt, std::nullopt));
    ASSERT_TRUE(looked.has_value()) << looked.error().message;
  }
  std::shared_ptr<pages::ChartPage> page_;
};

TEST_F(ClosedCharts, GiveBackTheirRecordsAndTheirMemory) {
  // What the first charts load for good (fonts, caches) is not theirs.
  const auto warm = open(2);
  look(warm.front());
  close(warm);
  const double before = rss_mb();
  const auto labels = open(400);
  for (int tick = 0; tick < 20; ++tick) desktop::hub_status_refresh(app());
  // Each picture drawn on the page's pool threads: their heaps keep what the drawings freed.
  for (int i = 0; i < 40; ++i) look(labels[static_cast<std::size_t>(i)]);
  settle();
  const double opened = rss_mb();
  close(labels);
  const double closed = rss_mb();

  for (const auto& label : {labels.front(), labels.back()}) {
    EXPECT_FALSE(app().window(label)) << label;
    EXPECT_FALSE(page_->document_of(label)) << label;
    EXPECT_FALSE(state()->mcp_chart_data.lock_ignoring_poison()->contains(label)) << label;
    EXPECT_FALSE(state()->boot_payloads.lock_ignoring_poison()->contains(label)) << label;
  }
  // Most of it: what stays is the fonts' and the allocator's own. (The address sanitizer's
  // allocator holds freed memory back on purpose, so there the records alone are checked.)
#if defined(__SANITIZE_ADDRESS__)
  (void)before, (void)opened, (void)closed;
#else
  EXPECT_LT(closed - before, (opened - before) / 2)
      << "resident " << before << " MB before, " << opened << " MB with the charts open, " << closed
      << " MB after closing them";
#endif
}

TEST_F(ClosedCharts, KeepTheResultsOfTheLastThousandOnly) {
  auto results = [&] { return state()->mcp_results.lock_ignoring_poison()->size(); };
  const auto first = open(1);
  close(first);
  EXPECT_EQ(state()->mcp_results.lock_ignoring_poison()->at(first.front()).cancelled, true);
  for (int round = 0; round < 11; ++round) close(open(100));
  EXPECT_LE(results(), AppState::kKeptClosedResults);
  EXPECT_FALSE(state()->mcp_results.lock_ignoring_poison()->contains(first.front()));
}

}  // namespace
}  // namespace pelnor::windows
