// A chart inside a .pptx on disk saved and exported over the local API of the real executable:
// the deck is opened through the tray into Recent files, its chart is named by its file chart
// reference, rendered by a hidden renderer window whose page answers as a chart page does,
// written into the deck once and read back with its chart data in both places; where an office
// suite is installed, the written deck is opened headless.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <thread>

#include "base/encode.h"
#include "hub_process.h"
#include "office/slide_edits.h"
#include "pptx_file/chart_list.h"
#include "pptx_file/chart_picture.h"
#include "pptx_file/chart_read.h"
#include "templates/blank_presentation.h"
#include "testing/eventually.h"
#include "testing/fake_account_service.h"
#include "testing/shell/fake_chart_page.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"
#include "tests/app/chart_png_fixture.h"
#include "tests/app/pptx_file/deck_fixture.h"

extern char** environ;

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

// The Hub's own blank presentation with a slide added by the office editor, holding a chart
// inserted there whose picture carries the chart as the Hub writes it (a picture other than the
// renderer page's, so that saving changes the deck).
struct ChartedDeck {
  std::string bytes;
  std::uint32_t slide_id = 0;
  std::uint32_t shape_id = 0;
};
ChartedDeck charted_deck(const std::string& chart_json) {
  ChartedDeck made;
  auto package = pptx_file::pptx_package_open(templates::blank_presentation_bytes());
  if (!package) {
    ADD_FAILURE() << package.error();
    return made;
  }
  const Json chart = Json::parse(chart_json);
  const Json slide_edit{{"op", "add_slide"},
                        {"layout", "TITLE_AND_BODY"},
                        {"ops", Json::array({Json{{"op", "set_text"}, {"shape", "title"}, {"text", "Revenue"}},
                                             Json{{"op", "insert_chart"}, {"chart_data", chart}}})}};
  const auto outcome = office::pptx_apply_slide_edits(*package, {slide_edit});
  if (outcome.failed != 0 || outcome.inserted_charts.size() != 1) {
    ADD_FAILURE() << Json(outcome.results).dump();
    return made;
  }
  made.slide_id = outcome.inserted_charts[0].slide_id;
  made.shape_id = outcome.inserted_charts[0].shape_id;
  auto picture = pptx_file::pptx_find_picture(*package, made.slide_id, made.shape_id);
  if (!picture) {
    ADD_FAILURE() << picture.error();
    return made;
  }
  const auto placed =
      pptx_file::pptx_replace_chart_picture(*package, picture->picture.slide_part, made.shape_id, pptx_fixture::chart_png(chart_json),
                                            base::base64_encode(testing_hub::codec1_payload(chart_json)), "chart-revenue");
  if (!placed) ADD_FAILURE() << placed.error();
  made.bytes = pptx_file::pptx_package_write(*package).value_or("");
  return made;
}

bool on_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "";
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return false;
}

// Runs the command with its output sent to `log`; the exit code, -1 when it did not run.
int run_logged(std::vector<std::string> args, const fs::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FileTargetE2e : public ::testing::Test {
 protected:
  void TearDown() override {
    stop_ = true;
    if (readiness_.joinable()) readiness_.join();
  }

  // Starts the Hub with the shell driver's pages in place and opens the deck through the tray.
  void open_deck_in_hub() {
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    fs::create_directories(home_.path() / "user");
    e2e::Env env = e2e::eval_env(home_.path());
    env.insert({{"HOME", (home_.path() / "user").string()},
                {"HALVESTROM_URL", fake_.base_url()},
                {"HALVESTROM_SESSION_TOKEN", "fake-token-1"}});
    hub_.emplace(PELNOR_BINARY, std::vector<std::string>{}, env,
                 e2e::Child::Output{.stderr_file = logs_.path() / "hub-stderr.txt"});
    ASSERT_TRUE(hub_->started());
    ASSERT_TRUE(eventually([&] { return port_in(home_.path() / "mcp-port").has_value(); }, 15s)) << hub_->stderr_text();
    port_ = *port_in(home_.path() / "mcp-port");
    ASSERT_TRUE(eventually([&] { return read_bytes(home_.path() / "mcp-token").size() == 37; }, 15s));
    token_ = read_bytes(home_.path() / "mcp-token").substr(0, 36);
    const fs::path socket = home_.path() / "shell-driver.sock";

    auto panel = testing::RemotePage::attach(socket, {"", "control-panel.html"});
    ASSERT_TRUE(panel.has_value()) << panel.error();
    panel_ = std::move(*panel);
    ASSERT_TRUE(panel_->wait_attached(10s)) << hub_->stderr_text();
    auto chart_page = testing::RemotePage::attach(socket, {"chart-file-*", ""});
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
    // Each renderer window's page reports ready once it is there.
    readiness_ = std::thread([this] {
      std::set<std::string> ready;
      while (!stop_) {
        for (const std::string& label : page_->labels()) {
          if (ready.insert(label).second) (void)page_->call("report_mcp_chart_ready", Json{{"ready", true}}, label);
        }
        std::this_thread::sleep_for(10ms);
      }
    });

    const ChartedDeck made = charted_deck(chart_.dump());
    ASSERT_FALSE(made.bytes.empty());
    deck_ = fs::canonical(files_.path()) / "Board.pptx";
    testing::write_bytes(deck_, made.bytes);
    ASSERT_TRUE(panel_->request(Json{{"op", "dialog_answer"}, {"kind", "open"}, {"paths", {deck_.string()}}}));
    ASSERT_TRUE(panel_->request(Json{{"op", "menu_click"}, {"id", "tray_pptx_preview"}}));
    const auto opened = panel_->wait_for_event("presentation-open", 20s);
    ASSERT_TRUE(opened.has_value()) << hub_->stderr_text();
    chart_ref_ = opened->payload.at("preview_ref").get<std::string>() + "/" + std::to_string(made.slide_id) + "/" +
                 std::to_string(made.shape_id);
  }

  e2e::HttpAnswer post(std::string_view path, const Json& body) {
    return e2e::http_request(port_, "POST", path, {{"X-Halvestrom-Token", token_}, {"Content-Type", "application/json"}},
                             body.dump());
  }

  // Saves the chart into its deck once; the reply.
  void save_chart(Json& reply) {
    // The session is taken up while the Hub starts: a refusal for it writes nothing, so ask again.
    e2e::HttpAnswer saved;
    EXPECT_TRUE(eventually(
        [&] {
          saved = post("/mcp/save", Json{{"window_label", chart_ref_}});
          return saved.status != 401;
        },
        15s));
    ASSERT_EQ(saved.status, 200) << saved.body << hub_->stderr_text();
    reply = Json::parse(saved.body);
  }

  testing::TempDir home_, logs_, files_;
  testing::FakeAccountService fake_;
  std::optional<e2e::Child> hub_;
  std::uint16_t port_ = 0;
  std::string token_;
  std::unique_ptr<testing::RemotePage> panel_, page_;
  std::atomic<bool> stop_{false};
  std::thread readiness_;
  const Json chart_ = Json::parse(pptx_fixture::chart_json("Revenue"));
  fs::path deck_;
  std::string chart_ref_;
};

TEST_F(FileTargetE2e, AChartInARecentDeckIsSavedOnceReadBackAndExported) {
  ASSERT_NO_FATAL_FAILURE(open_deck_in_hub());
  const std::string before = read_bytes(deck_);
  Json reply;
  ASSERT_NO_FATAL_FAILURE(save_chart(reply));
  EXPECT_EQ(reply.at("surface"), "pptx_file");
  const Json& result = reply.at("result");
  EXPECT_EQ(result.at("written"), true);
  EXPECT_EQ(result.at("file_path"), deck_.string());
  ASSERT_EQ(result.at("charts").size(), 1u);
  EXPECT_EQ(result.at("charts")[0].at("payload"), "tags+png");
  EXPECT_EQ(result.at("charts")[0].at("verified"), true);

  const std::string after = read_bytes(deck_);
  EXPECT_NE(after, before);
  auto package = pptx_file::pptx_package_open(after);
  ASSERT_TRUE(package.has_value());
  const auto ids = pptx_file::pptx_file_chart_ref_parse(chart_ref_);
  ASSERT_TRUE(ids.has_value());
  auto picture = pptx_file::pptx_find_picture(*package, ids->slide_id, ids->shape_id);
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(pptx_file::chart_payload_state(*picture), "tags+png");
  EXPECT_EQ(picture->data->at("title"), "Revenue");

  // Without options the chart is rendered at its picture's frame and written to the asked file.
  const fs::path exported = fs::canonical(files_.path()) / "revenue.png";
  const e2e::HttpAnswer frame = post("/mcp/export_png", Json{{"window_label", chart_ref_}, {"file_path", exported.string()}});
  ASSERT_EQ(frame.status, 200) << frame.body;
  const Json answer = Json::parse(frame.body);
  EXPECT_EQ(answer.at("png_path"), exported.string());
  EXPECT_EQ(answer.at("surface"), "pptx_file");
  EXPECT_EQ(answer.at("note"), "rendered at the picture's frame, as update_presentation would write it");
  EXPECT_EQ(answer.at("width"), 640);
  EXPECT_FALSE(answer.contains("canvas_width"));
  EXPECT_EQ(read_bytes(exported), testing::fake_chart_png(chart_));
  EXPECT_EQ(read_bytes(deck_), after);  // exporting leaves the deck alone
}

// The same deck, once saved, opened by an office suite: one PDF page per slide.
class FileTargetE2eOfficeSuite : public FileTargetE2e {};

TEST_F(FileTargetE2eOfficeSuite, TheSavedDeckOpensHeadless) {
  if (!on_path("soffice")) {
    GTEST_SKIP() << "no office suite is installed here (soffice is not on PATH), so the saved deck is not opened";
  }
  ASSERT_NO_FATAL_FAILURE(open_deck_in_hub());
  Json reply;
  ASSERT_NO_FATAL_FAILURE(save_chart(reply));
  ASSERT_EQ(reply.at("result").at("written"), true);
  stop_ = true;
  readiness_.join();
  hub_->stop();

  // A profile of its own, so a suite already running for the user is not asked to do the work.
  const fs::path out = files_.path() / "pdf";
  const fs::path log = logs_.path() / "soffice.txt";
  const int code = run_logged({"soffice", "-env:UserInstallation=file://" + (files_.path() / "profile").string(),
                               "--headless", "--convert-to", "pdf", "--outdir", out.string(), deck_.string()},
                              log);
  ASSERT_EQ(code, 0) << read_bytes(log);
  const std::string pdf = read_bytes(out / "Board.pdf");
  // Page objects: "/Type /Page" or "/Type/Page", not the "/Pages" tree.
  const std::regex page("/Type\\s*/Page(?!s)");
  const auto pages = std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator());
  EXPECT_EQ(pages, 2) << read_bytes(log);
}

}  // namespace
}  // namespace pelnor
