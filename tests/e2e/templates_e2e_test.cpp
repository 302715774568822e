// The real executable keeps the user's templates: a .potx added, listed with its colours, copied
// to a new presentation through the save dialog (Recent files and the origin follow), a blank
// Word file written, all of it still there after a restart, and a store that cannot be read
// kept aside rather than overwritten.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/json.h"
#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/pptx_fixtures.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"
#include "testing/zip_fixtures.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;
using testing::eventually;

// Drives the real Hub through its control panel page and compares what the page is told with the
// files left on disk. Each braced block in the test is one run: RunningHub starts the process and
// attaches the page, and its destructor stops the process at the closing brace. The runs share one
// home folder, so whatever a later run lists must have come from disk. Between the second and
// third runs the test damages the store itself.
constexpr std::string_view kNoPreview = "Document previews are not available in this version of Pelnor.";

// One run of the Hub with the control panel's page attached.
struct RunningHub {
  // Returns early when a step fails, since a constructor here has no result to give; page then
  // stays null. Tests therefore assert on page before the first call, and print the Hub's stderr
  // if it is null.
  RunningHub(const fs::path& home, const fs::path& logs)
      : hub(PELNOR_BINARY, {}, e2e::eval_env(home), {.stderr_file = logs / "hub-stderr.txt"}) {
    port_file = home / "mcp-port";
    // Waits for the closing newline rather than for the file to exist, so a port that is half
    // written does not count as ready.
    if (!eventually([&] { return testing::read_bytes(port_file).ends_with("\n"); }, 15s)) return;
    auto attached = testing::RemotePage::attach(home / "shell-driver.sock", {"", "control-panel.html"});
    if (!attached || !(*attached)->wait_attached(10s)) return;
    page = std::move(*attached);
  }
  ~RunningHub() { hub.stop(); }
  // Dereferences page without a check, so it needs a run whose page was asserted to be non-null.
  platform::Reply call(const std::string& name, Json args = Json::object()) { return page->call(name, std::move(args)); }
  // Hands the save dialog its answer in advance. It has to come before the call that opens the
  // dialog, because that call returns after the dialog is done.
  void save_answer(const fs::path& path) {
    auto answered = page->request(Json{{"op", "dialog_answer"}, {"kind", "save"}, {"paths", {path.string()}}});
    EXPECT_TRUE(answered.has_value()) << (answered ? "" : answered.error());
  }

  e2e::Child hub;
  fs::path port_file;
  std::unique_ptr<testing::RemotePage> page;
};

// Reads the store straight from disk, so the checks do not depend on what the running Hub reports.
Json stored(const fs::path& home) {
  return Json::parse(testing::read_bytes(home / "app-data" / "slide-templates.json"));
}

TEST(TemplatesE2e, TemplatesNewFilesAndOriginsSurviveARestart) {
  testing::TempDir home, logs;
  const fs::path in = home.path() / "in";
  const fs::path out = home.path() / "out";
  fs::create_directories(in);
  fs::create_directories(out);
  testing::write_bytes(in / "Brand.potx", testing::pptx_fixture({.slides = 2, .template_type = true}));
  std::string id;
  {
    RunningHub run(home.path(), logs.path());
    ASSERT_NE(run.page, nullptr) << run.hub.stderr_text();
    const platform::Reply added = run.call("pptx_templates_add", {{"name", " Brand "}, {"path", (in / "Brand.potx").string()}});
    ASSERT_TRUE(added.ok) << added.json;
    // Kept outside the block, because the second run must list the template under this same id.
    id = added.value()["id"];
    EXPECT_EQ(added.value()["file_name"], "Brand.potx");
    EXPECT_EQ(added.value()["slides"], 2);

    const Json listed = run.call("pptx_templates_list").value();
    // Two entries for one added template: the built-in blank one comes first. The name was sent as
    // " Brand " and is listed without its blanks.
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]["id"], "blank");
    EXPECT_EQ(listed[0]["colors"].size(), 6u);
    EXPECT_EQ(listed[1]["name"], "Brand");
    EXPECT_EQ(listed[1]["colors"], Json::array({"#4472C4", "#ED7D31"}));

    // The answer has no extension; the copy is expected at deck.pptx.
    run.save_answer(out / "deck");
    const platform::Reply copied = run.call("pptx_templates_copy", {{"id", id}});
    // The Hub records the resolved path, which differs from the plain one if the temporary folder
    // is reached through a symbolic link.
    const std::string deck = (fs::canonical(out) / "deck.pptx").string();
    // The reply may be a success or the message that previews are unavailable. Either way the
    // copy, the recent entry and the origin below must exist.
    if (copied.ok) {
      EXPECT_EQ(copied.value()["file_path"], deck);
    } else {
      EXPECT_EQ(copied.value(), Json(std::string(kNoPreview)));
    }
    EXPECT_TRUE(fs::exists(deck));
    const Json recent = Json::parse(testing::read_bytes(home.path() / "app-data" / "recent-presentations.json"));
    EXPECT_NE(recent.dump().find(deck), std::string::npos) << recent.dump();
    const Json origins = stored(home.path())["origins"];
    ASSERT_EQ(origins.size(), 1u);
    EXPECT_EQ(origins[0]["target"], deck);
    EXPECT_EQ(origins[0]["template_id"], id);

    run.save_answer(out / "letter");
    const platform::Reply blank = run.call("docx_create_blank");
    if (!blank.ok) {
      EXPECT_EQ(blank.value(), Json(std::string(kNoPreview)));
    }
    std::vector<std::string> parts;
    for (const auto& [name, bytes] : testing::zip_fixture_entries(testing::read_bytes(out / "letter.docx")))
      parts.push_back(name);
    // Compares names and order, so an extra part or a different sequence in the written archive
    // fails too.
    EXPECT_EQ(parts, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml"}));
  }
  {
    RunningHub run(home.path(), logs.path());
    ASSERT_NE(run.page, nullptr) << run.hub.stderr_text();
    const Json listed = run.call("pptx_templates_list").value();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1]["id"], id);
    EXPECT_EQ(stored(home.path())["origins"].size(), 1u);
  }
  // A store that starts with a byte-order mark lists empty, and the next add keeps it aside.
  const fs::path store = home.path() / "app-data" / "slide-templates.json";
  // Keeps the damaged bytes for the comparison at the end. The Hub is not running here, so nothing
  // rewrites the store between this read and the write.
  const std::string bad = "\xEF\xBB\xBF" + testing::read_bytes(store);
  testing::write_bytes(store, bad);
  {
    RunningHub run(home.path(), logs.path());
    ASSERT_NE(run.page, nullptr) << run.hub.stderr_text();
    // The one entry left is the built-in blank template, which does not come from the store.
    EXPECT_EQ(run.call("pptx_templates_list").value().size(), 1u);
    const platform::Reply added = run.call("pptx_templates_add", {{"name", "Again"}, {"path", (in / "Brand.potx").string()}});
    ASSERT_TRUE(added.ok) << added.json;
  }
  std::vector<fs::path> aside;
  // Matches by prefix, as the rest of the name is not fixed here.
  for (const auto& e : fs::directory_iterator(home.path() / "app-data"))
    if (e.path().filename().string().starts_with("slide-templates.json.unreadable-")) aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(testing::read_bytes(aside[0]), bad);
  // The new store holds just the template added in this run; the entry from the damaged store is
  // not merged in.
  EXPECT_EQ(stored(home.path())["powerpoint"].size(), 1u);
}

}  // namespace
}  // namespace pelnor
