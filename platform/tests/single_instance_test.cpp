/*
 * Runs several launches inside one test process against real lock files and sockets in temporary
 * folders. `First` plays the running instance: its callback collects the hand-overs it receives,
 * and the tests compare that list with what later launches sent. A launch yields either a guard,
 * meaning it is now the running instance, or its hand-over, meaning another one took it. The
 * remaining cases cover refused peers and messages, a lock holder that stays silent, and how the
 * socket and runtime paths are chosen.
 */
#include "platform/single_instance.h"

#include <future>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "platform/unix_socket.h"
#include "testing/eventually.h"
#include "testing/temp_home.h"

namespace pelnor::platform {
namespace {

using namespace std::chrono_literals;
using Guard = std::unique_ptr<SingleInstanceGuard>;
using pelnor::testing::eventually;

constexpr std::string_view kId = "org.example.app";

struct First {
  explicit First(const std::filesystem::path& folder) {
    // The callback captures `this`, so the object must stay where it was built; the mutex member
    // already rules out copying and moving it.
    auto r = acquire_single_instance(folder, kId, HandOver{{"pelnor"}, "/"}, [this](HandOver h) {
      std::lock_guard lock(mu);
      received.push_back(std::move(h));
    });
    EXPECT_TRUE(r) << (r ? "" : r.error());
    // `std::get` throws if the variant holds a hand-over, so a `First` made while another instance
    // owns the folder fails its test here.
    if (r) guard = std::move(std::get<Guard>(*r));
  }
  std::size_t count() {
    std::lock_guard lock(mu);
    return received.size();
  }
  std::mutex mu;
  std::vector<HandOver> received;
  // Declared last so that it is destroyed first: the callback uses `mu` and `received`, which have
  // to outlive the guard.
  Guard guard;
};

TEST(SingleInstance, SecondLaunchHandsOverItsArgumentsAndFolder) {
  pelnor::testing::TempDir dir;
  const auto folder = dir.path() / kId;
  First first(folder);
  ASSERT_TRUE(first.guard);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(first.guard->socket_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // The space and the non-ASCII letter show that arguments arrive byte for byte, neither split nor
  // re-encoded.
  auto second = acquire_single_instance(folder, kId, HandOver{{"pelnor", "--silent-boot", "ü x"}, "/work"}, {});
  ASSERT_TRUE(second) << second.error();
  ASSERT_TRUE(std::holds_alternative<HandOver>(*second));
  // Delivery is waited for, not assumed, when the call returns; the exact count afterwards catches
  // a hand-over delivered twice.
  ASSERT_TRUE(eventually([&] { return first.count() > 0; }, 5s));
  ASSERT_EQ(first.count(), 1u);
  EXPECT_EQ(first.received[0].args, (std::vector<std::string>{"pelnor", "--silent-boot", "ü x"}));
  EXPECT_EQ(first.received[0].cwd, "/work");

  // Once the first is gone, the next launch becomes the first.
  first.guard.reset();
  auto third = acquire_single_instance(folder, kId, HandOver{{"pelnor"}, "/"}, {});
  ASSERT_TRUE(third);
  EXPECT_TRUE(std::holds_alternative<Guard>(*third));
}

TEST(SingleInstance, ForeignOversizedAndMalformedHandOversAreRefused) {
  pelnor::testing::TempDir dir;
  First first(dir.path());
  ASSERT_TRUE(first.guard);
  const auto socket = first.guard->socket_path();

  // A peer whose uid is not the expected one gets no acknowledgement and is not heard.
  first.guard->set_expected_uid(::getuid() + 1);
  // The peer is this same process, so expecting its uid plus one turns its real uid into a foreign
  // one.
  EXPECT_FALSE(send_hand_over(socket, HandOver{{"pelnor"}, "/"}, 1s));
  first.guard->set_expected_uid(::getuid());

  // Sends arbitrary bytes without the checks of `send_hand_over`. A closed connection, a timeout
  // and any line other than "ok" all come back as false.
  auto raw = [&](const std::string& bytes) {
    const int fd = unix_socket::connect_to(socket, 1s).value();
    (void)unix_socket::send_all(fd, bytes);
    ::shutdown(fd, SHUT_WR);
    std::string buffer;
    auto line = unix_socket::read_line(fd, buffer, 64, 2s);
    ::close(fd);
    return line && *line && **line == "ok";
  };
  std::string oversized(kHandOverMaxBytes + 10, 'x');
  oversized += '\n';
  EXPECT_FALSE(raw(oversized));
  // Well-formed JSON, but `args` is a string where a list belongs.
  EXPECT_FALSE(raw("{\"args\":\"pelnor\",\"cwd\":\"/\"}\n"));
  EXPECT_FALSE(raw("not json\n"));
  // The four are the foreign uid, the oversized line, the wrong type and the text that is not
  // JSON.
  EXPECT_EQ(first.guard->refused(), 4u);
  EXPECT_EQ(first.count(), 0u);
  // Refusals must not stop the guard from serving the next valid peer.
  EXPECT_TRUE(send_hand_over(socket, HandOver{{"pelnor"}, "/"}, 1s));
}

TEST(SingleInstance, NoAnswerFromTheLockHolderIsAnError) {
  pelnor::testing::TempDir dir;
  // Somebody holds the lock but serves no socket.
  const auto lock_path = dir.path() / "single-instance.lock";
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT, 0600);
  // An flock lock belongs to the open file description, not to the process, so another open of
  // this file conflicts with it even inside the test.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::promise<base::Result<std::variant<Guard, HandOver>>> done;
  std::thread t([&] { done.set_value(acquire_single_instance(dir.path(), kId, HandOver{{"pelnor"}, "/"}, {})); });
  // This wait has no limit of its own: the test goes on only once the call gives up by itself.
  auto result = done.get_future().get();
  t.join();
  ::close(fd);
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("no answer from the running instance: ")) << result.error();
}

TEST(SingleInstance, LongFoldersUseAHashedSocketElsewhere) {
  // The folder alone takes 125 bytes, more than the 108 of `sun_path` on Linux, so no socket
  // inside it could have a usable address.
  const std::filesystem::path longer = "/tmp/" + std::string(120, 'a');
  const auto path = single_instance_socket_path(longer, kId);
  EXPECT_TRUE(unix_socket::fits(path));
  EXPECT_EQ(path.parent_path(), single_instance_runtime_folder(kId));
  // Two launches meet only if both work out the same path from the same folder.
  EXPECT_EQ(path, single_instance_socket_path(longer, kId));
  EXPECT_EQ(single_instance_socket_path("/x/y", kId), std::filesystem::path("/x/y/single-instance.sock"));
}

TEST(SingleInstance, TheRuntimeFolderIsNamedByTheApplicationsIdentifier) {
  pelnor::testing::ScopedEnv env;
  env.set("XDG_RUNTIME_DIR", "/run/user/1000");
  EXPECT_EQ(single_instance_runtime_folder(kId), std::filesystem::path("/run/user/1000") / kId);
  env.set("XDG_RUNTIME_DIR", "relative");
  EXPECT_EQ(single_instance_runtime_folder(kId), std::filesystem::path(fmt::format("/tmp/{}-{}", kId, ::getuid())));

  // An identifier names folders: without one, or with one that leaves its folder, no guard is made.
  pelnor::testing::TempDir dir;
  // `..` contains no slash, so a check for separators alone would let it through.
  for (const auto& [id, error] : {std::pair{"", "the application has no identifier"},
                                  std::pair{"../x", "invalid application identifier `../x`"},
                                  std::pair{"..", "invalid application identifier `..`"}}) {
    auto r = acquire_single_instance(dir.path(), id, HandOver{{"p"}, "/"}, {});
    ASSERT_FALSE(r) << id;
    EXPECT_EQ(r.error(), error);
  }
}

}  // namespace
}  // namespace pelnor::platform
