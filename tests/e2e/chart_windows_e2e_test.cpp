// The real executable with a chart page: a new chart window, its boot payload, a dropped chart
// picture, saving to a file, the title that follows it, and the close after a save.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/encode.h"
#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"
#include "tests/app/chart_png_fixture.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::eventually;
using base::json::Json;

// Searches the whole tree under `home`, so the test does not depend on the folder that holds the
// list. With the error code, a home that cannot be opened gives an empty walk and the answer
// false.
bool recent_file_names(const fs::path& home, const std::string& path) {
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(home, ec)) {
    if (entry.path().filename() == "recent-presentations.json" &&
        testing::read_bytes(entry.path()).find(path) != std::string::npos)
      return true;
  }
  return false;
}

TEST(ChartWindowsProcess, OpenBootSaveTitleAndClose) {
  testing::TempDir home, logs, work;
  e2e::Env env = e2e::eval_env(home.path());
  // The spaces around the name are deliberate: the titles below must show "(charts)" without them.
  env["HALVESTROM_INSTANCE"] = " charts ";
  e2e::Child hub(PELNOR_BINARY, {}, env, {.stderr_file = logs.path() / "hub-stderr.txt"});
  ASSERT_TRUE(hub.started());
  // The closing newline shows that the port file is written to its end; its mere existence would
  // not.
  ASSERT_TRUE(eventually([&] { return testing::read_bytes(home.path() / "mcp-port").ends_with("\n"); }, 15s))
      << hub.stderr_text();
  const fs::path socket = home.path() / "shell-driver.sock";
  auto panel = testing::RemotePage::attach(socket, {"", "control-panel.html"});
  ASSERT_TRUE(panel.has_value()) << panel.error();
  ASSERT_TRUE((*panel)->wait_attached(10s)) << hub.stderr_text();
  // Attached before any chart window exists. The pattern takes in each later chart window, so
  // calls through `charts` name the window they speak for by its label.
  auto charts = testing::RemotePage::attach(socket, {"chart-*", ""});
  ASSERT_TRUE(charts.has_value()) << charts.error();
  // A request that fails gives null, which the end of the test reads as a closed window.
  auto window = [&](const std::string& label) {
    auto w = (*panel)->request(Json{{"op", "window"}, {"label", label}});
    return w ? *w : Json(nullptr);
  };

  // A new chart window at the default size, titled for this instance.
  const platform::Reply created = (*panel)->call("create_new_chart_window");
  ASSERT_TRUE(created.ok) << created.json;
  const std::string label = created.value().get<std::string>();
  EXPECT_TRUE(label.starts_with("chart-"));
  // Six characters for "chart-" and 36 for the rest.
  EXPECT_EQ(label.size(), 42u);
  const Json w = window(label);
  EXPECT_EQ(w["width"], 1180);
  EXPECT_EQ(w["height"], 703);
  EXPECT_EQ(w["title"], "Untitled \u2013 Pelnor (charts)");
  ASSERT_TRUE((*charts)->wait_attached(10s));

  // The page takes its payload once.
  const Json boot = (*charts)->call("get_window_boot", Json::object(), label).value();
  EXPECT_TRUE(boot["initialCd"].is_null());
  EXPECT_EQ(boot["useChartDefaults"], true);
  EXPECT_TRUE(boot["documentCreatedAt"].get<std::string>().ends_with("+00:00"));
  // The same call for the same window now gives null: the first one used the payload up.
  EXPECT_EQ((*charts)->call("get_window_boot", Json::object(), label).json, "null");

  // A dropped chart picture opens its own window with its chart.
  const std::string picture = testing_hub::png_with(
      testing_hub::png_chunk("prIv", testing_hub::codec1_payload(R"({"canvas":{"width":800,"height":450}})")));
  const fs::path dropped = work.path() / "dropped.png";
  std::ofstream(dropped, std::ios::binary) << picture;
  EXPECT_EQ((*panel)->call("open_chart_dropped_path", Json{{"path", dropped.string()}}).json, "true");
  std::string second;
  // The new window's label is not returned by the drop, so it is found as the one that differs
  // from the first. This holds only while these two chart windows are open.
  ASSERT_TRUE(eventually(
      [&] {
        for (const std::string& l : (*charts)->labels())
          if (l != label) second = l;
        return !second.empty();
      },
      10s));
  const Json dropped_boot = (*charts)->call("get_window_boot", Json::object(), second).value();
  // An 800 by 450 canvas comes back, which shows that the chart was read out of the picture's
  // chunk.
  EXPECT_EQ(dropped_boot["initialCd"], Json::parse(R"({"canvas":{"width":800,"height":450}})"));
  EXPECT_EQ(dropped_boot["initialFilePath"], dropped.string());
  // Narrower than the 1180 of the empty chart window above, so the width depends on what the
  // window was opened with.
  EXPECT_EQ(window(second)["width"], 1080);

  // Saving writes the picture byte for byte and puts it in Recent files.
  const fs::path report = work.path() / "report.png";
  // The path is given with spaces around it and without an extension. The reply must name the
  // trimmed path with ".png" added: " …/report " becomes "…/report.png".
  const platform::Reply saved = (*charts)->call(
      "save_chart",
      Json{{"pngBase64", base::base64_encode(picture)}, {"filePath", " " + (work.path() / "report").string() + " "}},
      label);
  ASSERT_TRUE(saved.ok) << saved.json;
  EXPECT_EQ(saved.value(), report.string());
  EXPECT_EQ(testing::read_bytes(report), picture);
  // Polled, since the test does not count on the list being on disk by the time the save replies.
  EXPECT_TRUE(eventually([&] { return recent_file_names(home.path(), report.string()); }, 5s));

  const platform::Reply patched =
      (*charts)->call("patch_window_state", Json{{"filePath", report.string()}, {"isDirty", true}}, label);
  ASSERT_TRUE(patched.ok) << patched.json;
  // The bullet stands for the unsaved changes just reported with isDirty, and only the file's name
  // is shown, not its folder.
  EXPECT_EQ(window(label)["title"], "\u2022 report.png \u2013 Pelnor (charts)");

  // A save reported before closing closes the window.
  ASSERT_TRUE((*charts)->call("report_close_save_result", Json{{"saved", true}}, label).ok);
  EXPECT_TRUE(eventually([&] { return window(label).is_null(); }, 5s));
  // Only the window that reported the save may close; the dropped picture's window has to stay.
  EXPECT_FALSE(window(second).is_null());

  EXPECT_EQ(hub.stop(), 0) << hub.stderr_text();
}

}  // namespace
}  // namespace pelnor
