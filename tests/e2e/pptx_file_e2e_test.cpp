// A chart inside a .pptx on disk saved over the local API of the real executable: the deck is
// opened through the tray into Recent files, its chart is named by its file chart reference,
// rendered by a hidden renderer window whose page answers as a chart page does, written into
// the deck once and read back with its chart data in both places.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "hub_process.h"
#include "pptx_file/chart_list.h"
#include "pptx_file/chart_read.h"
#include "testing/eventually.h"
#include "testing/fake_account_service.h"
#include "testing/shell/fake_chart_page.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"
#include "tests/app/pptx_file/deck_fixture.h"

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

// A deck whose slide 256 holds chart picture 4, its PNG carrying the chart.
std::string charted_deck() {
  using namespace pptx_fixture;
  Parts parts = deck({picture(4, "Chart 1", "rId2")}, {rel("rId2", "image", "../media/image1.png")},
                     {{"ppt/media/image1.png", chart_png(chart_json("Revenue"))}});
  parts[0].second = content_types("<Default Extension=\"png\" ContentType=\"image/png\"/>");
  return *pptx_file::pptx_package_write(package_of(parts));
}

TEST(FileTargetE2e, AChartInARecentDeckIsSavedOnceAndReadBack) {
  testing::TempDir home, logs, files;
  testing::FakeAccountService fake;
  fake.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
  fs::create_directories(home.path() / "user");
  e2e::Env env = e2e::eval_env(home.path());
  env.insert({{"HOME", (home.path() / "user").string()},
              {"HALVESTROM_URL", fake.base_url()},
              {"HALVESTROM_SESSION_TOKEN", "fake-token-1"}});
  e2e::Child hub(PELNOR_BINARY, {}, env, {.stderr_file = logs.path() / "hub-stderr.txt"});
  ASSERT_TRUE(hub.started());
  ASSERT_TRUE(eventually([&] { return port_in(home.path() / "mcp-port").has_value(); }, 15s)) << hub.stderr_text();
  const std::uint16_t port = *port_in(home.path() / "mcp-port");
  ASSERT_TRUE(eventually([&] { return read_bytes(home.path() / "mcp-token").size() == 37; }, 15s));
  const std::string token = read_bytes(home.path() / "mcp-token").substr(0, 36);
  const fs::path socket = home.path() / "shell-driver.sock";

  auto panel = testing::RemotePage::attach(socket, {"", "control-panel.html"});
  ASSERT_TRUE(panel.has_value()) << panel.error();
  ASSERT_TRUE((*panel)->wait_attached(10s)) << hub.stderr_text();
  auto chart_page = testing::RemotePage::attach(socket, {"chart-file-*", ""});
  ASSERT_TRUE(chart_page.has_value()) << chart_page.error();
  testing::RemotePage& page = **chart_page;
  const Json chart = Json::parse(pptx_fixture::chart_json("Revenue"));
  page.react({"halvestrom:mcp-op", "report_mcp_op_result", [chart](const Json& p) {
                Json details = p.at("op") == "get_chart_data" ? Json{{"chart_data", chart}} : Json::object();
                return Json{{"requestId", p.at("requestId")}, {"ok", true}, {"details", details}};
              }});
  page.react({"halvestrom:mcp-export-png", "report_mcp_export_result", [chart](const Json& p) {
                const std::string path = p.at("filePath");
                std::ofstream(path, std::ios::binary) << testing::fake_chart_png(chart);
                return Json{{"requestId", p.at("requestId")}, {"pngPath", path}, {"width", 640}, {"height", 320}};
              }});
  // Each renderer window's page reports ready once it is there.
  std::atomic<bool> stop{false};
  std::thread readiness([&] {
    std::set<std::string> ready;
    while (!stop) {
      for (const std::string& label : page.labels()) {
        if (ready.insert(label).second) (void)page.call("report_mcp_chart_ready", Json{{"ready", true}}, label);
      }
      std::this_thread::sleep_for(10ms);
    }
  });

  const fs::path deck = fs::canonical(files.path()) / "Board.pptx";
  testing::write_bytes(deck, charted_deck());
  ASSERT_TRUE((*panel)->request(Json{{"op", "dialog_answer"}, {"kind", "open"}, {"paths", {deck.string()}}}));
  ASSERT_TRUE((*panel)->request(Json{{"op", "menu_click"}, {"id", "tray_pptx_preview"}}));
  const auto opened = (*panel)->wait_for_event("presentation-open", 20s);
  ASSERT_TRUE(opened.has_value()) << hub.stderr_text();
  const std::string preview_ref = opened->payload.at("preview_ref");
  const std::string before = read_bytes(deck);

  // The session is taken up while the Hub starts: a refusal for it writes nothing, so ask again.
  e2e::HttpAnswer saved;
  EXPECT_TRUE(eventually(
      [&] {
        saved = e2e::http_request(port, "POST", "/mcp/save",
                                  {{"X-Halvestrom-Token", token}, {"Content-Type", "application/json"}},
                                  Json{{"window_label", preview_ref + "/256/4"}}.dump());
        return saved.status != 401;
      },
      15s));
  stop = true;
  readiness.join();
  ASSERT_EQ(saved.status, 200) << saved.body << hub.stderr_text();
  const Json reply = Json::parse(saved.body);
  EXPECT_EQ(reply.at("surface"), "pptx_file");
  const Json& result = reply.at("result");
  EXPECT_EQ(result.at("written"), true);
  EXPECT_EQ(result.at("file_path"), deck.string());
  ASSERT_EQ(result.at("charts").size(), 1u);
  EXPECT_EQ(result.at("charts")[0].at("payload"), "tags+png");
  EXPECT_EQ(result.at("charts")[0].at("verified"), true);

  const std::string after = read_bytes(deck);
  EXPECT_NE(after, before);
  auto package = pptx_file::pptx_package_open(after);
  ASSERT_TRUE(package.has_value());
  auto picture = pptx_file::pptx_find_picture(*package, 256, 4);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(pptx_file::chart_payload_state(*picture), "tags+png");
  EXPECT_EQ(picture->data->at("title"), "Revenue");
  // No office suite is installed here to open the written deck headless (label office-suite).
}

}  // namespace
}  // namespace pelnor
