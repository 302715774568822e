// The real executable with a chart page that drags its chart out: the picture and its preview
// land in a new private folder under the system's temporary folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/encode.h"
#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::eventually;
using base::json::Json;

// Starts the hub as a child process, waits for its port file, then attaches two fake pages over
// the driver socket. The control panel creates a chart window, and the chart page makes the export
// call under that window's label. The two paths in the reply are then checked on disk for name,
// folder, mode and bytes.
TEST(DragExportProcess, ChartPageDragsItsPictureOut) {
  testing::TempDir home, logs, tmp;
  e2e::Env env = e2e::eval_env(home.path());
  // The child's temporary folder is a directory of this test, so the export's folder can be
  // compared with it below.
  env["TMPDIR"] = tmp.path().string();
  e2e::Child hub(PELNOR_BINARY, {}, env, {.stderr_file = logs.path() / "hub-stderr.txt"});
  ASSERT_TRUE(hub.started());
  // The file counts as ready only once it ends in a newline, so a port number still without its
  // line end keeps the poll going.
  ASSERT_TRUE(eventually([&] { return testing::read_bytes(home.path() / "mcp-port").ends_with("\n"); }, 15s))
      << hub.stderr_text();
  const fs::path socket = home.path() / "shell-driver.sock";
  auto panel = testing::RemotePage::attach(socket, {"", "control-panel.html"});
  ASSERT_TRUE(panel.has_value()) << panel.error();
  ASSERT_TRUE((*panel)->wait_attached(10s)) << hub.stderr_text();
  auto charts = testing::RemotePage::attach(socket, {"chart-*", ""});
  ASSERT_TRUE(charts.has_value()) << charts.error();
  const platform::Reply created = (*panel)->call("create_new_chart_window");
  ASSERT_TRUE(created.ok) << created.json;
  const std::string label = created.value().get<std::string>();
  ASSERT_TRUE((*charts)->wait_attached(10s));

  // Just the eight-byte PNG signature with no chunks, which is enough because the test compares
  // bytes and draws nothing.
  const std::string png("\x89PNG\r\n\x1a\n", 8);
  const platform::Reply reply = (*charts)->call(
      "prepare_drag_export_files",
      Json{{"pngBase64", "data:image/png;base64," + base::base64_encode(png)}, {"fileName", "../x.PNG"}}, label);
  ASSERT_TRUE(reply.ok) << reply.json;
  const fs::path file = reply.value().at("filePath").get<std::string>();
  const fs::path icon = reply.value().at("iconPath").get<std::string>();
  // Checked on the raw text, since a lookup by key can't show that filePath comes first.
  EXPECT_EQ(reply.json.find("{\"filePath\":"), 0u) << reply.json;
  // The "../" that was sent is dropped and the upper-case extension is kept.
  EXPECT_EQ(file.filename(), "x.PNG");
  EXPECT_EQ(icon.filename(), "drag-preview.png");
  const fs::path folder = file.parent_path();
  EXPECT_EQ(icon.parent_path(), folder);
  // Both sides are resolved, as the temporary folder may itself be reached through a symbolic
  // link.
  EXPECT_EQ(fs::canonical(folder.parent_path()), fs::canonical(tmp.path()));
  EXPECT_TRUE(folder.filename().string().starts_with("halvestrom-drag-"));
  // The prefix is 16 characters long, so 36 more must follow it.
  EXPECT_EQ(folder.filename().string().size(), 16u + 36u);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits of st_mode; 0700 leaves access to the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(testing::read_bytes(file), png);
  EXPECT_EQ(testing::read_bytes(icon), png);
}

}  // namespace
}  // namespace pelnor
