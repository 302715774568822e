/*
 * Exercises the file-backed credential store against real temporary folders: what it saves, how it
 * limits and separates secrets, and how it reports trouble. Entries are keyed by service and user
 * together, and a second store on the same path sees the same data. The scripted faults stay on
 * the store object until they are changed or used up, so the steps within a test depend on their
 * order. Hangs run on a fake clock that the test moves by hand.
 */
#include "platform/credentials.h"

#include <fstream>
#include <future>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/test/fake_clock.h"
#include "testing/temp_home.h"

namespace pelnor::platform {
namespace {

using namespace std::chrono_literals;
using Kind = CredentialError::Kind;

TEST(Credentials, SecretsPerServiceAndUserInAPrivateFile) {
  pelnor::testing::TempDir dir;
  FileCredentialStore store(dir.path() / "app" / "credentials.json");
  EXPECT_EQ(store.get("org.example.app", "hub-session").error().kind, Kind::NoEntry);
  ASSERT_TRUE(store.set("org.example.app", "hub-session", "token-1"));
  ASSERT_TRUE(store.set("org.example.app", "other", "token-2"));
  // A secret of exactly kCredentialMaxBytes is still accepted, and the same user name under
  // another service must not overwrite "token-1".
  ASSERT_TRUE(store.set("connector", "hub-session", std::string(kCredentialMaxBytes, 'x')));
  EXPECT_EQ(store.get("org.example.app", "hub-session").value(), "token-1");
  EXPECT_EQ(store.get("connector", "hub-session")->size(), kCredentialMaxBytes);
  struct stat st {};
  ASSERT_EQ(::stat(store.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A fresh store reads what the first wrote.
  FileCredentialStore again(store.path());
  EXPECT_EQ(again.get("org.example.app", "other").value(), "token-2");
  ASSERT_TRUE(again.remove("org.example.app", "other"));
  EXPECT_EQ(again.remove("org.example.app", "other").error().kind, Kind::NoEntry);
  // The first store sees the removal made through the second, so it does not answer from an old
  // copy.
  EXPECT_EQ(store.get("org.example.app", "other").error().kind, Kind::NoEntry);

  auto too_long = store.set("s", "u", std::string(kCredentialMaxBytes + 1, 'x'));
  EXPECT_EQ(too_long.error().kind, Kind::TooLong);
  store.set_size_limit(false);
  EXPECT_TRUE(store.set("s", "u", std::string(kCredentialMaxBytes + 1, 'x')));
}

TEST(Credentials, ScriptedFaults) {
  pelnor::testing::TempDir dir;
  FileCredentialStore store(dir.path() / "credentials.json");
  ASSERT_TRUE(store.set("s", "u", "v"));

  store.set_unavailable(true);
  EXPECT_EQ(store.get("s", "u").error().kind, Kind::Unavailable);
  EXPECT_EQ(store.set("s", "u", "w").error().kind, Kind::Unavailable);
  store.set_unavailable(false);

  store.fail_reads(true);
  EXPECT_EQ(store.get("s", "u").error().kind, Kind::ReadFailed);
  store.fail_reads(false);

  // A count of 1 fails just the next write, so the second set() succeeds; -1 fails both set() and
  // remove() until 0 ends it.
  store.fail_writes(1);
  EXPECT_EQ(store.set("s", "u", "w").error().kind, Kind::WriteFailed);
  EXPECT_EQ(store.get("s", "u").value(), "v");  // the failed write changed nothing
  EXPECT_TRUE(store.set("s", "u", "w"));
  store.fail_writes(-1);
  EXPECT_FALSE(store.set("s", "u", "x"));
  EXPECT_FALSE(store.remove("s", "u"));
  store.fail_writes(0);

  // A hang holds the caller past a 5 s bound; the caller's own wait decides.
  base::FakeClock clock;
  store.hang_for(6s, clock);
  auto pending = std::async(std::launch::async, [&] { return store.get("s", "u"); });
  // The reader must be waiting on the clock before it is advanced, or its 6 s would start counting
  // only after the jump. At 5 s it is still held; the next 1 s lets it finish.
  ASSERT_TRUE(clock.wait_for_waiters(1));
  clock.advance(5s);
  EXPECT_EQ(pending.wait_for(50ms), std::future_status::timeout);
  clock.advance(1s);
  EXPECT_EQ(pending.get().value(), "w");
  store.hang_for(6s, clock);
  auto released = std::async(std::launch::async, [&] { return store.get("s", "u"); });
  ASSERT_TRUE(clock.wait_for_waiters(1));
  store.release_hang();
  EXPECT_EQ(released.get().value(), "w");
}

TEST(Credentials, UnreadableFileIsKeptAsideNotReplaced) {
  pelnor::testing::TempDir dir;
  const auto path = dir.path() / "credentials.json";
  // The number under "t" makes the whole file malformed, even though the entry for "s" could be
  // read.
  std::ofstream(path) << R"({"s": {"u": "sekrit"}, "t": 5})";
  FileCredentialStore store(path);
  auto read = store.get("s", "u");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, Kind::Malformed);
  // The error text must not repeat the file's contents, which hold secrets.
  EXPECT_EQ(read.error().message.find("sekrit"), std::string::npos);
  int kept = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path()))
    if (e.path().filename().string().starts_with("credentials.json.unreadable-")) ++kept;
  EXPECT_EQ(kept, 1);
  // With the bad file renamed, the next read finds no entry instead of failing again.
  EXPECT_EQ(store.get("s", "u").error().kind, Kind::NoEntry);
}

}  // namespace
}  // namespace pelnor::platform
