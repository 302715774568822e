// A chart in a Google Slides deck reached over the local API of the real executable: an
// evaluation Hub signed in to the fake account service, which also plays Google. Reading the
// chart data reads the picture and opens nothing; a styling operation opens one hidden renderer
// window whose page answers as a chart page does; closing the chart closes the window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "base/json.h"
#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/fake_account_service.h"
#include "testing/fake_google.h"
#include "testing/shell/fake_chart_page.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;
using testing::eventually;
using testing::read_bytes;

std::optional<std::uint16_t> port_in(const fs::path& file) {
  const std::string text = read_bytes(file);
  if (!text.ends_with("\n") || text.size() < 2) return std::nullopt;
  return static_cast<std::uint16_t>(std::stoi(text));
}

class GslidesReadE2e : public ::testing::Test {
 protected:
  void TearDown() override {
    stop_ = true;
    if (readiness_.joinable()) readiness_.join();
  }

  void start_hub() {
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    google_.grant("deck-e2e");
    const std::string png = testing::fake_chart_png(chart_);
    google_.put_picture("chart.png", {png.begin(), png.end()});
    const Json picture{{"objectId", "img1"},
                       {"title", "Revenue"},
                       {"image", Json{{"contentUrl", fake_.base_url() + "/__pictures/chart.png"}}},
                       {"size", Json{{"width", Json{{"magnitude", 1524000}, {"unit", "EMU"}}},
                                     {"height", Json{{"magnitude", 762000}, {"unit", "EMU"}}}}},
                       {"transform", Json{{"scaleX", 1}, {"scaleY", 1}, {"unit", "EMU"}}}};
    google_.put_presentation("deck-e2e", Json{{"presentationId", "deck-e2e"},
                                              {"revisionId", "rev-1"},
                                              {"slides", Json::array({Json{{"objectId", "s1"},
                                                                           {"pageElements", Json::array({picture})}}})}});
    fs::create_directories(home_.path() / "user");
    e2e::Env env = e2e::eval_env(home_.path());
    env.insert({{"HOME", (home_.path() / "user").string()},
                {"HALVESTROM_URL", fake_.base_url()},
                {"HALVESTROM_TEST_GOOGLE_URL", fake_.base_url()},
                {"HALVESTROM_SESSION_TOKEN", "fake-token-1"}});
    hub_.emplace(PELNOR_BINARY, std::vector<std::string>{}, env,
                 e2e::Child::Output{.stderr_file = logs_.path() / "hub-stderr.txt"});
    ASSERT_TRUE(hub_->started());
    ASSERT_TRUE(eventually([&] { return port_in(home_.path() / "mcp-port").has_value(); }, 15s)) << hub_->stderr_text();
    port_ = *port_in(home_.path() / "mcp-port");
    ASSERT_TRUE(eventually([&] { return read_bytes(home_.path() / "mcp-token").size() == 37; }, 15s));
    token_ = read_bytes(home_.path() / "mcp-token").substr(0, 36);

    auto chart_page = testing::RemotePage::attach(home_.path() / "shell-driver.sock", {"chart-file-*", ""});
    ASSERT_TRUE(chart_page.has_value()) << chart_page.error();
    page_ = std::move(*chart_page);
    const Json chart = chart_;
    page_->react({"halvestrom:mcp-op", "report_mcp_op_result", [chart](const Json& p) {
                    Json details = p.at("op") == "get_chart_data" ? Json{{"chart_data", chart}} : Json::object();
                    return Json{{"requestId", p.at("requestId")}, {"ok", true}, {"details", details}};
                  }});
    page_->react({"halvestrom:mcp-export-png", "report_mcp_export_result", [chart](const Json& p) {
                    const std::string path = p.at("filePath");
                    std::ofstream(path, std::ios::binary) << testing::fake_chart_png(chart);
                    return Json{{"requestId", p.at("requestId")}, {"pngPath", path}, {"width", 640}, {"height", 320}};
                  }});
    readiness_ = std::thread([this] {
      std::set<std::string> ready;
      while (!stop_) {
        for (const std::string& label : page_->labels()) {
          if (ready.insert(label).second) (void)page_->call("report_mcp_chart_ready", Json{{"ready", true}}, label);
        }
        std::this_thread::sleep_for(10ms);
      }
    });
  }

  e2e::HttpAnswer post(std::string_view path, const Json& body) {
    return e2e::http_request(port_, "POST", path, {{"X-Halvestrom-Token", token_}, {"Content-Type", "application/json"}},
                             body.dump());
  }

  testing::TempDir home_, logs_, files_;
  testing::FakeAccountService fake_;
  testing::FakeGoogle google_{fake_};
  std::optional<e2e::Child> hub_;
  std::uint16_t port_ = 0;
  std::string token_;
  std::unique_ptr<testing::RemotePage> page_;
  std::atomic<bool> stop_{false};
  std::thread readiness_;
  const Json chart_{{"chartType", "bar"}, {"title", "Revenue"}};
  const std::string ref_ = "gslides:deck-e2e/s1/img1";
};

TEST_F(GslidesReadE2e, ReadingOpensNothingAndAnEditOpensOneHiddenWindow) {
  ASSERT_NO_FATAL_FAILURE(start_hub());
  e2e::HttpAnswer read;
  // The local API takes up its session while the Hub starts: ask again on a refusal for it.
  ASSERT_TRUE(eventually(
      [&] {
        read = post("/mcp/op", Json{{"window_label", ref_}, {"op", "get_chart_data"}});
        return read.status != 401;
      },
      15s));
  ASSERT_EQ(read.status, 200) << read.body << hub_->stderr_text();
  const Json data = Json::parse(read.body);
  EXPECT_EQ(data.at("surface"), "gslides");
  EXPECT_EQ(data.at("details").at("source"), "png");
  EXPECT_EQ(data.at("details").at("chart_data"), chart_);
  EXPECT_TRUE(page_->labels().empty());

  const e2e::HttpAnswer styled =
      post("/mcp/op", Json{{"window_label", ref_}, {"op", "set_title"}, {"args", {{"text", "Q3"}}}});
  ASSERT_EQ(styled.status, 200) << styled.body << hub_->stderr_text();
  EXPECT_EQ(Json::parse(styled.body).at("status"), "unwritten");
  ASSERT_TRUE(eventually([&] { return page_->labels().size() == 1; }, 10s));
  EXPECT_TRUE(page_->labels()[0].starts_with("chart-file-"));

  const fs::path exported = fs::canonical(files_.path()) / "revenue.png";
  const e2e::HttpAnswer exporting = post("/mcp/export_png", Json{{"window_label", ref_}, {"file_path", exported.string()}});
  ASSERT_EQ(exporting.status, 200) << exporting.body;
  const Json answer = Json::parse(exporting.body);
  EXPECT_EQ(answer.at("surface"), "gslides");
  EXPECT_EQ(answer.at("note"), "rendered at the image's frame, as update_presentation would write it");
  EXPECT_EQ(read_bytes(exported), testing::fake_chart_png(chart_));
  EXPECT_EQ(page_->labels().size(), 1u);

  const e2e::HttpAnswer closed = post("/mcp/close", Json{{"window_label", ref_}});
  ASSERT_EQ(closed.status, 200) << closed.body;
  EXPECT_TRUE(eventually([&] { return page_->labels().empty(); }, 10s));
}

}  // namespace
}  // namespace pelnor
