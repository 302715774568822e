/*
 * Checks three small platform services on their own: clipboard results and faults, opening files
 * and addresses through an external program, and the choice of the application data folder. The
 * clipboard is an in-memory one with scripted errors, the opener starts a real script that records
 * its arguments, and the folder lookup depends only on environment variables set here.
 */
#include <fstream>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/clipboard.h"
#include "platform/opener.h"
#include "platform/paths.h"
#include "testing/eventually.h"
#include "testing/temp_home.h"

namespace pelnor::platform {
namespace {

TEST(Clipboard, ExitCodesAndScriptedFaults) {
  // Codes from 0 up are printed in decimal, 0x7fffffff as 2147483647; negative ones are printed as
  // their 32 bits in hex, so -1 becomes 0xffffffff.
  struct Case {
    std::int32_t code;
    const char* text;
  } cases[] = {{1, "exit code: 1"}, {0x7fffffff, "exit code: 2147483647"}, {-1, "exit code: 0xffffffff"},
               {static_cast<std::int32_t>(0x80070005u), "exit code: 0x80070005"}};
  for (const auto& c : cases) EXPECT_EQ(describe_exit_code(c.code), c.text);

  MemoryClipboard board;
  ASSERT_TRUE(board.write_text("a\"b$c 漢字\r\n"));
  EXPECT_EQ(board.read_bytes().value(), "a\"b$c 漢字\r\n");  // bytes as the desktop gives them
  board.fail_reads({ClipboardError::Kind::ExitStatus, {}, 5});
  EXPECT_EQ(board.read_bytes().error().exit_code, 5);
  board.fail_writes({ClipboardError::Kind::StartFailed, "No such file or directory", 0});
  EXPECT_EQ(board.write_text("x").error().system_text, "No such file or directory");
  board.clear_faults();
  // These two bytes are not valid UTF-8 and must come back unchanged, as read_bytes() does no
  // decoding.
  board.set_raw("\xff\xfe");
  EXPECT_EQ(board.read_bytes().value(), "\xff\xfe");
}

TEST(Opener, StartsTheProgramWithOneArgumentAndNoShell) {
  pelnor::testing::TempDir dir;
  const auto out = dir.path() / "args";
  const auto program = dir.path() / "fake-open";
  // Appends each argument as a line of its own, so an argument split at a space would show up as
  // extra lines.
  std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << out.string() << "'; done\n";
  ::chmod(program.c_str(), 0700);
  XdgOpener opener(program.string());
  // A shell would run the `touch` and leave a file behind, which is checked for at the end.
  const std::string tricky = "/tmp/a b;$(touch " + (dir.path() / "pwned").string() + ").pptx";
  ASSERT_TRUE(opener.open_path(tricky));
  ASSERT_TRUE(opener.open_url("https://example.com/?a=1&b=2"));
  // An address starting with a dash could be read as an option by the started program, so it is
  // refused, as is a path that is not absolute.
  EXPECT_FALSE(opener.open_url("--help"));
  EXPECT_FALSE(opener.open_path("relative.pptx"));
  // Both programs run on their own; wait for their two lines.
  (void)pelnor::testing::eventually([&] {
    std::ifstream in(out);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    return std::count(all.begin(), all.end(), '\n') >= 2;
  });
  std::ifstream in(out);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The two programs run side by side and may write in either order; sorting puts the path first,
  // as "/" comes before "h".
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{tricky, "https://example.com/?a=1&b=2"}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "pwned"));
  EXPECT_FALSE(XdgOpener((dir.path() / "missing").string()).open_url("https://x"));
}

TEST(AppDataDir, TheFolderIsNamedByTheApplicationsIdentifier) {
  pelnor::testing::ScopedEnv env;
  env.set("HOME", "/home/u");
  env.set("XDG_DATA_HOME", "/data");
  EXPECT_EQ(default_app_data_dir("org.example.app").value(), std::filesystem::path("/data/org.example.app"));
  env.set("XDG_DATA_HOME", "relative");  // ignored, as the XDG rules say
  EXPECT_EQ(default_app_data_dir("org.example.app").value(),
            std::filesystem::path("/home/u/.local/share/org.example.app"));
  EXPECT_EQ(default_app_data_dir("").error(), "the application has no identifier");
  // A slash would turn the identifier into more than one path component.
  EXPECT_EQ(default_app_data_dir("a/b").error(), "invalid application identifier `a/b`");
  env.unset("XDG_DATA_HOME");
  env.unset("HOME");
  EXPECT_EQ(default_app_data_dir("org.example.app").error(), "neither XDG_DATA_HOME nor HOME is set");
}

}  // namespace
}  // namespace pelnor::platform
