// The process table: the real one read from /proc (and from a made-up /proc), and the fake.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "base/test/fake_clock.h"
#include "platform/child_process.h"
#include "platform/processes.h"

namespace pelnor::platform {
namespace {

namespace fs = std::filesystem;

// The pid and the name must belong to the same entry. A table that cannot be read gives false,
// just like one without a match.
bool listed(ProcessTable& table, pid_t pid, std::string_view name) {
  auto all = table.list();
  if (!all) return false;
  return std::any_of(all->begin(), all->end(), [&](const ProcessEntry& e) { return e.pid == pid && e.name == name; });
}

TEST(ProcessTable, ListsAProgramByItsExecutableFileNameAndEndsIt) {
  // The test's pid in the folder name keeps runs at the same time from sharing it.
  const fs::path dir = fs::temp_directory_path() / ("proc-table-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path copy = dir / "Editor.exe";
  // A copy of `sleep` under a new name gives a real process whose executable is called Editor.exe.
  fs::copy_file("/bin/sleep", copy, fs::copy_options::overwrite_existing);
  SpawnOptions options;
  options.argv = {copy.string(), "30"};
  auto child = spawn_process(options);
  ASSERT_TRUE(child) << child.error();
  auto table = system_process_table();
  EXPECT_TRUE(listed(*table, child->pid(), "Editor.exe"));
  // Ties the test to its own binary's name: renaming the test program breaks this line.
  EXPECT_TRUE(listed(*table, ::getpid(), "platform_tests"));
  // Kept to one folder, the table lists what runs from there alone.
  auto scoped = system_process_table("/proc", dir);
  auto all = scoped->list();
  ASSERT_TRUE(all) << all.error();
  // This test process runs from another folder, so the copied program must be the single entry
  // left.
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ((*all)[0].pid, child->pid());
  EXPECT_EQ(system_process_table("/proc", dir / "elsewhere")->list().value().size(), 0u);
  ASSERT_TRUE(table->terminate(child->pid()));
  // The child must be collected before the next checks: until then an ended process keeps its pid,
  // and a second terminate() would not get "No such process".
  EXPECT_EQ(child->wait(), 128 + SIGTERM);
  EXPECT_FALSE(listed(*table, child->pid(), "Editor.exe"));
  EXPECT_EQ(table->terminate(child->pid()).error(), "No such process");
  EXPECT_FALSE(table->terminate(0));  // never the caller's process group
  fs::remove_all(dir);
}

TEST(ProcessTable, FallsBackToTheCommandLineAndSkipsKernelThreads) {
  const fs::path root = fs::temp_directory_path() / ("fake-proc-" + std::to_string(::getpid()));
  fs::create_directories(root / "41");
  // The explicit length keeps the NUL separators, which a plain C string would cut at: 19 for the
  // path, 1, 6 for the flag and 1 make 27. With no `exe` entry in the folder, the name comes from
  // the last part of the first argument.
  std::ofstream(root / "41" / "cmdline", std::ios::binary) << std::string("/opt/App/Claude.exe\0--flag\0", 27);
  fs::create_directories(root / "42");
  std::ofstream(root / "42" / "cmdline", std::ios::binary) << "";  // a kernel thread
  // Entries whose name is not a number are no processes and are passed over.
  fs::create_directories(root / "self-ish");
  auto table = system_process_table(root.string());
  auto all = table->list();
  ASSERT_TRUE(all) << all.error();
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ((*all)[0].pid, 41);
  EXPECT_EQ((*all)[0].name, "Claude.exe");
  fs::remove_all(root);
  // The same table object is asked again after its root is gone, which shows that list() reads the
  // folder anew on each call.
  auto missing = table->list();
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "cannot list " + root.string() + ": No such file or directory");
}

// Each fake process gets its own reaction to an end request, so callers can be tested against
// programs that quit, delay, ignore or refuse.
TEST(ProcessTable, FakeAnswersEndRequestsAsScripted) {
  base::FakeClock clock;
  FakeProcessTable table(clock);
  const pid_t quits = table.start("Editor.exe");
  const pid_t lingers = table.start("Claude.exe", FakeProcessTable::OnTerminate::linger, std::chrono::seconds(2));
  const pid_t ignores = table.start("ChatGPT.exe", FakeProcessTable::OnTerminate::ignore);
  const pid_t refuses = table.start("opencode", FakeProcessTable::OnTerminate::refuse);
  EXPECT_TRUE(table.terminate(quits));
  EXPECT_TRUE(table.terminate(lingers));
  EXPECT_TRUE(table.terminate(ignores));
  EXPECT_EQ(table.terminate(refuses).error(), "Operation not permitted");
  EXPECT_FALSE(listed(table, quits, "Editor.exe"));
  EXPECT_TRUE(listed(table, lingers, "Claude.exe"));
  // The lingering process was given 2 s on the fake clock, so exactly this step makes it vanish.
  clock.advance(std::chrono::seconds(2));
  EXPECT_FALSE(listed(table, lingers, "Claude.exe"));
  EXPECT_TRUE(listed(table, ignores, "ChatGPT.exe"));
  // Requests are recorded in call order, including the ignored and the refused one.
  EXPECT_EQ(table.terminated(), (std::vector<pid_t>{quits, lingers, ignores, refuses}));
  table.exit(ignores);
  EXPECT_FALSE(listed(table, ignores, "ChatGPT.exe"));
  table.set_unreadable(true);
  EXPECT_FALSE(table.list());
}

}  // namespace
}  // namespace pelnor::platform
