// Hub chart windows driven over the local API of the real executable, signed in against the fake
// account service, with a page that answers as a chart page does: a chart started and waited
// for, an operation that resizes its window, PNG and SVG exports, a save, the chart's state, the
// close, and the refusals on the way (415, 422, 401 signed out, 404 and a failure the page reports).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "base/encode.h"
#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/fake_account_service.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"
#include "tests/app/chart_png_fixture.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;
using e2e::http_request;
using testing::eventually;
using testing::read_bytes;

constexpr const char* kChartJson = R"({"title":"Sales","series":[1,2,3]})";

std::optional<std::uint16_t> port_in(const fs::path& file) {
  const std::string text = read_bytes(file);
  if (!text.ends_with("\n") || text.size() < 2) return std::nullopt;
  return static_cast<std::uint16_t>(std::stoi(text));
}

class ChartApiEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    fs::create_directories(home_.path() / "user");
  }
  e2e::Env env(bool signed_in) const {
    e2e::Env env = e2e::eval_env(home_.path());
    env.insert({{"HOME", (home_.path() / "user").string()}, {"HALVESTROM_URL", fake_.base_url()}});
    if (signed_in) env.insert({{"HALVESTROM_SESSION_TOKEN", "fake-token-1"}});
    return env;
  }
  void start(bool signed_in) {
    hub_.emplace(PELNOR_BINARY, std::vector<std::string>{"--silent-boot"}, env(signed_in),
                 e2e::Child::Output{.stderr_file = logs_.path() / "hub.txt"});
    ASSERT_TRUE(hub_->started());
    ASSERT_TRUE(eventually([&] { return port_in(home_.path() / "mcp-port").has_value(); }, 15s))
        << hub_->stderr_text();
    port_ = *port_in(home_.path() / "mcp-port");
    ASSERT_TRUE(eventually([&] { return read_bytes(home_.path() / "mcp-token").size() == 37; }, 15s));
    token_ = read_bytes(home_.path() / "mcp-token").substr(0, 36);
  }
  e2e::HttpAnswer post(const std::string& path, const std::string& body,
                       const std::string& content_type = "application/json") {
    return http_request(port_, "POST", path, {{"X-Halvestrom-Token", token_}, {"Content-Type", content_type}}, body);
  }
  e2e::HttpAnswer get(const std::string& target) {
    return http_request(port_, "GET", target, {{"X-Halvestrom-Token", token_}});
  }

  testing::TempDir home_, logs_, work_;
  testing::FakeAccountService fake_;
  std::optional<e2e::Child> hub_;
  std::uint16_t port_ = 0;
  std::string token_;
};

// The chart page: answers operations (resizing to 800 x 600, failing the op "break"), writes
// the pictures it is asked to export where it is told (or in the work folder when told nothing),
// saves through the Hub, and reports them.
void answer_as_chart_page(testing::RemotePage& page, const fs::path& work) {
  page.react({"halvestrom:mcp-op", "report_mcp_op_result", [](const Json& p) {
                if (p.at("op") == "break") return Json{{"requestId", p.at("requestId")}, {"ok", false}};
                return Json{{"requestId", p.at("requestId")}, {"ok", true}, {"resizeWidth", 800},
                            {"resizeHeight", 600}, {"details", {{"op", p.at("op")}}}};
              }});
  const auto written = [work](const Json& p, const std::string& fallback, const std::string& bytes) {
    const std::string path = p.at("filePath").is_null() ? (work / fallback).string() : p.at("filePath").get<std::string>();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  const std::string picture = testing_hub::png_with(testing_hub::png_chunk("prIv", testing_hub::codec1_payload(kChartJson)));
  page.react({"halvestrom:mcp-export-png", "report_mcp_export_result", [=](const Json& p) {
                return Json{{"requestId", p.at("requestId")}, {"pngPath", written(p, "picked.png", picture)},
                            {"width", 1600}, {"height", 1200}, {"canvasWidth", 800}, {"canvasHeight", 600}};
              }});
  page.react({"halvestrom:mcp-export-svg", "report_mcp_export_result", [=](const Json& p) {
                return Json{{"requestId", p.at("requestId")}, {"pngPath", written(p, "chart.svg", "<svg/>")}};
              }});
  // A save goes through the Hub's own save command, then the page reports where it went.
  page.react({"halvestrom:mcp-save-png", "save_chart", [=](const Json& p) {
                return Json{{"pngBase64", base::base64_encode(picture)}, {"filePath", p.at("filePath")}};
              }});
  page.react({"halvestrom:mcp-save-png", "report_mcp_export_result",
              [=](const Json& p) { return Json{{"requestId", p.at("requestId")}, {"pngPath", p.at("filePath")}}; },
              200ms});
}

TEST_F(ChartApiEndToEnd, HubChartFromStartToClose) {
  start(true);
  auto page = testing::RemotePage::attach(home_.path() / "shell-driver.sock", {"chart-*", ""});
  ASSERT_TRUE(page.has_value()) << page.error();
  const fs::path work = fs::canonical(work_.path());
  answer_as_chart_page(**page, work);

  // The session is taken up while the Hub starts: wait until a session route stops refusing.
  ASSERT_TRUE(eventually(
      [&] { return post("/mcp/op", Json{{"window_label", "chart-none"}, {"op", "resize_chart"}}.dump()).status != 401; },
      15s))
      << hub_->stderr_text();

  // Started at once; ready once its page says so.
  const auto created = post("/mcp/create_async", std::string(R"({"chart_data":)") + kChartJson + "}");
  ASSERT_EQ(created.status, 200) << created.body << hub_->stderr_text();
  const std::string label = Json::parse(created.body).at("window_label");
  ASSERT_TRUE((*page)->wait_attached(15s)) << hub_->stderr_text();
  ASSERT_TRUE((*page)->call("report_mcp_chart_ready", {{"ready", true}}, label).ok);
  const auto ready = get("/mcp/wait_ready?window_label=" + label);
  ASSERT_EQ(ready.status, 200) << ready.body;
  EXPECT_EQ(Json::parse(ready.body).at("reason"), "already_ready");

  // An operation whose page asks for a new window size.
  const auto op = post("/mcp/op", Json{{"window_label", label}, {"op", "resize_chart"}, {"args", Json::object()}}.dump());
  ASSERT_EQ(op.status, 200) << op.body;
  const Json op_reply = Json::parse(op.body);
  EXPECT_EQ(op_reply.at("status"), "unsaved");
  EXPECT_EQ(op_reply.at("details"), (Json{{"op", "resize_chart"}}));
  EXPECT_EQ(op_reply.at("resized").at("window_width"), 800.0);
  const auto failed = post("/mcp/op", Json{{"window_label", label}, {"op", "break"}}.dump());
  EXPECT_EQ(failed.status, 500);
  EXPECT_EQ(failed.body, "chart op failed");

  // Pictures: a PNG where asked, one where the page chooses, an SVG.
  const std::string png = (work / "export.png").string();
  const auto exported = post("/mcp/export_png", Json{{"window_label", label}, {"file_path", png}}.dump());
  ASSERT_EQ(exported.status, 200) << exported.body;
  EXPECT_EQ(exported.body, R"({"canvas_height":600,"canvas_width":800,"height":1200,"ok":true,"png_path":")" + png +
                               R"(","surface":"hub","width":1600})");
  EXPECT_TRUE(fs::exists(png));
  const auto picked = post("/mcp/export_png", Json{{"window_label", label}}.dump());
  ASSERT_EQ(picked.status, 200) << picked.body;
  EXPECT_EQ(Json::parse(picked.body).at("png_path"), (work / "picked.png").string());
  const std::string svg = (work / "export.svg").string();
  const auto svg_reply = post("/mcp/export_svg", Json{{"window_label", label}, {"file_path", svg}}.dump());
  EXPECT_EQ(svg_reply.body, R"({"ok":true,"svg_path":")" + svg + R"("})");
  EXPECT_EQ(read_bytes(svg), "<svg/>");

  // Saved, then read back as the chart's state.
  const std::string saved = (work / "saved-here.png").string();
  const auto save = post("/mcp/save", Json{{"window_label", label}, {"file_path", saved}}.dump());
  ASSERT_EQ(save.status, 200) << save.body;
  EXPECT_EQ(Json::parse(save.body).at("png_path"), saved);
  const std::string state_wanted = R"({"status":"saved","window_label":")" + label + R"(","json_path":null,"png_path":")" +
                                   saved + R"(","chart_data":)" + Json::parse(kChartJson).dump() + "}";
  std::string state;
  EXPECT_TRUE(eventually([&] { return (state = get("/mcp/get?window_label=" + label).body) == state_wanted; }, 10s))
      << state;

  // Refusals: the wrong content type, a field given twice, a window that is not there.
  EXPECT_EQ(post("/mcp/op", "{}", "text/plain").status, 415);
  const auto twice = post("/mcp/op", R"({"window_label":"a","window_label":"b","op":"x"})");
  EXPECT_EQ(twice.status, 422);
  const auto missing = post("/mcp/op", Json{{"window_label", "chart-none"}, {"op", "resize_chart"}}.dump());
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "window not found");

  // Closed without asking: the saved chart still reads from its picture; a chart closed
  // before any save reads as "cancelled".
  EXPECT_EQ(post("/mcp/close", Json{{"window_label", label}}.dump()).body, R"({"ok":true,"surface":"hub"})");
  EXPECT_EQ(get("/mcp/get?window_label=" + label).body, state_wanted);
  const auto second = post("/mcp/create_async", "{}");
  ASSERT_EQ(second.status, 200) << second.body;
  const std::string unsaved = Json::parse(second.body).at("window_label");
  EXPECT_EQ(post("/mcp/close", Json{{"window_label", unsaved}}.dump()).body, R"({"ok":true,"surface":"hub"})");
  EXPECT_TRUE(eventually(
      [&] { return Json::parse(get("/mcp/get?window_label=" + unsaved).body).value("status", "") == "cancelled"; }, 10s));
}

TEST_F(ChartApiEndToEnd, SignedOutHubRefusesChartRoutes) {
  start(false);
  const auto refused = post("/mcp/op", R"({"window_label":"chart-1","op":"resize_chart"})");
  EXPECT_EQ(refused.status, 401);
  const auto created = post("/mcp/create_async", "{}");
  EXPECT_EQ(created.status, 401);
}

}  // namespace
}  // namespace pelnor
