// The providers behind the browser and add-in probes: process names, Chrome's managed policy
// folder, starting a program without waiting, and the opener that records to a file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "base/json.h"
#include "platform/chrome_policy_store.h"
#include "platform/opener.h"
#include "platform/process_runner.h"
#include "platform/processes.h"
#include "testing/eventually.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace pelnor::platform {
namespace {

namespace fs = std::filesystem;

// Case and one trailing ".exe" are ignored on either side, and the rest must be equal as a whole:
// "CHROME.EXE" matches "chrome.exe", while "chrome.exe.bak" and "chrome_crashpad" do not match.
TEST(ProcessNames, MatchIgnoringAsciiCaseAndExe) {
  struct Case {
    const char* name;
    const char* wanted;
    bool matches;
  };
  const Case cases[] = {
      {"chrome", "chrome.exe", true}, {"CHROME.EXE", "chrome.exe", true}, {"POWERPNT.EXE", "POWERPNT.EXE", true},
      {"chromium", "chrome.exe", false}, {"chrome.exe.bak", "chrome.exe", false}, {"chrome_crashpad", "chrome", false},
  };
  for (const Case& c : cases) EXPECT_EQ(process_name_matches(c.name, c.wanted), c.matches) << c.name;

  FakeProcessTable table;
  EXPECT_FALSE(process_running(table, "chrome.exe"));
  table.start("chrome");
  EXPECT_TRUE(process_running(table, "chrome.exe"));
  // The started entry is still there, but a table that cannot be read answers "not running"
  // instead of raising an error.
  table.set_unreadable(true);
  EXPECT_FALSE(process_running(table, "chrome.exe"));
}

TEST(ChromePolicyFolder, MachineListsComeFromTheJsonFilesInNameOrder) {
  testing::TempDir dir;
  // Written before a.json so that the expected order a1, a2, b1 can come only from sorting the
  // file names.
  testing::write_bytes(dir.path() / "b.json", R"({"ExtensionInstallForcelist":["b1"],"ExtensionInstallBlocklist":["*"]})");
  // The number 7 is skipped on its own; the strings around it are kept.
  testing::write_bytes(dir.path() / "a.json", R"({"ExtensionInstallForcelist":["a1", 7, "a2"]})");
  // This file and the next two must add nothing and not spoil the others: one is not JSON, one has
  // the wrong extension, and one holds a string where a list belongs.
  testing::write_bytes(dir.path() / "c.json", "not json");
  testing::write_bytes(dir.path() / "d.txt", R"({"ExtensionInstallForcelist":["txt"]})");
  testing::write_bytes(dir.path() / "e.json", R"({"ExtensionInstallForcelist":"not a list"})");
  auto store = managed_folder_policy_store(dir.path());
  EXPECT_EQ(store->values(PolicyScope::machine, kChromeForceInstallKey), (std::vector<std::string>{"a1", "a2", "b1"}));
  EXPECT_EQ(store->values(PolicyScope::machine, kChromeBlockListKey), (std::vector<std::string>{"*"}));
  EXPECT_TRUE(store->values(PolicyScope::user, kChromeForceInstallKey).empty());
  // A missing folder reads as an empty policy.
  EXPECT_TRUE(managed_folder_policy_store(dir.path() / "missing")->values(PolicyScope::machine, kChromeBlockListKey).empty());
  // Chrome reads no per-user policy here: the write runs and fails.
  EXPECT_EQ(store->force_install_write("x;y").kind, PolicyWriteOutcome::Kind::failed);
  // Each argument is its own element, so the `;` in the value needs no quoting.
  EXPECT_EQ(force_install_write_argv("x;y"),
            (std::vector<std::string>{"reg", "add", "HKCU\\Software\\Policies\\Google\\Chrome\\ExtensionInstallForcelist",
                                      "/v", "1", "/t", "REG_SZ", "/d", "x;y", "/f"}));
}

TEST(ProcessRunnerStart, StartsByArgumentVectorWithoutWaiting) {
  testing::TempDir dir;
  const fs::path script = dir.path() / "record.sh";
  // The script writes its arguments, one per line, to a file named after itself with ".args"
  // added, so the test can see exactly how they were split.
  testing::write_bytes(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
  // Without the execute permission the script could not be started directly.
  fs::permissions(script, fs::perms::owner_all);
  auto runner = system_process_runner();
  ASSERT_TRUE(runner->start_detached({script.string(), "a b", "$HOME;x"}));
  // The start returns before the script has finished, so its output is polled for. `$HOME;x`
  // arriving unchanged shows that no shell expanded or split it.
  EXPECT_TRUE(testing::eventually([&] { return testing::read_bytes(script.string() + ".args") == "a b\n$HOME;x\n"; }));
  // Although nothing waits for the program, a failure to start it is still reported to the caller.
  EXPECT_EQ(runner->start_detached({(dir.path() / "missing").string()}).error(), "No such file or directory");
}

TEST(FileRecordingOpenerTest, AppendsOneJsonLinePerRequest) {
  testing::TempDir dir;
  const fs::path log = dir.path() / "opened.jsonl";
  FileRecordingOpener opener(log.string());
  // The quotes and the newline in the address must be escaped in the log, or one request would
  // spread over two lines.
  ASSERT_TRUE(opener.open_url("https://example.com/a?b=\"c\"\nd"));
  ASSERT_TRUE(opener.open_path("/tmp/deck.pptx"));
  EXPECT_EQ(testing::read_bytes(log),
            "{\"kind\":\"url\",\"target\":\"https://example.com/a?b=\\\"c\\\"\\nd\"}\n"
            "{\"kind\":\"path\",\"target\":\"/tmp/deck.pptx\"}\n");
  // The opener does not create missing parent folders; the request fails instead.
  EXPECT_FALSE(FileRecordingOpener((dir.path() / "no/such/folder/x").string()).open_url("https://x"));
}

}  // namespace
}  // namespace pelnor::platform
