/*
 * Lets one process per folder run and passes later starts on to it. An flock on a file in the
 * folder decides: the winner listens on a Unix socket from its own thread, and a loser sends its
 * arguments and working directory as one line of JSON and waits for "ok". The plugin at the end
 * ties this to an application: a process whose hand-over succeeded exits at once, while the winner
 * keeps its guard in the application's managed state.
 */
#include "platform/single_instance.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/crypto.h"
#include "base/fs.h"
#include "base/json.h"
#include "base/log.h"
#include "platform/paths.h"
#include "platform/unix_socket.h"

namespace pelnor::platform {

using base::json::Json;

namespace fs = std::filesystem;
namespace us = unix_socket;

namespace {
constexpr std::chrono::seconds kReadTimeout{2};
// Also serves as a marker: the plugin recognises this failure by the prefix, so the text must be
// built from and tested against this one constant.
constexpr std::string_view kNoAnswer = "no answer from the running instance: ";

Json to_json(const HandOver& h) { return Json{{"args", h.args}, {"cwd", h.cwd}}; }

// All or nothing: a missing field or a single argument that is not a string rejects the whole
// message. Parsing is told not to throw, so broken JSON gives nothing too.
std::optional<HandOver> from_json(const std::string& line) {
  const Json doc = Json::parse(line, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  const auto args = doc.find("args");
  const auto cwd = doc.find("cwd");
  if (args == doc.end() || !args->is_array() || cwd == doc.end() || !cwd->is_string()) return std::nullopt;
  HandOver h;
  for (const auto& a : *args) {
    if (!a.is_string()) return std::nullopt;
    h.args.push_back(a.get<std::string>());
  }
  h.cwd = cwd->get<std::string>();
  return h;
}
}  // namespace

// Shared by the guard and the serving thread, so it stays valid for a thread that outlives the
// guard.
struct SingleInstanceGuard::Impl {
  int lock_fd = -1;
  int listen_fd = -1;
  // Pipe that ends serve(): the thread polls the read end and the guard's destructor writes to the
  // other.
  int wake[2] = {-1, -1};
  std::thread thread;
  std::atomic<unsigned> expected_uid{::getuid()};
  std::atomic<std::size_t> refused{0};
  Callback callback;

  ~Impl() {
    for (int fd : {listen_fd, wake[0], wake[1], lock_fd})  // closing the lock file releases the flock
      if (fd >= 0) ::close(fd);
  }

  void serve() {
    while (true) {
      pollfd fds[2] = {{listen_fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      // Looked at before the listening socket, so a waiting client does not delay the shutdown.
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      handle(fd);
      ::close(fd);
    }
  }

  void handle(int fd) {
    // The peer is identified before a single byte is read from it.
    auto uid = us::peer_uid(fd);
    if (!uid || *uid != expected_uid.load()) {
      ++refused;
      base::log("single-instance", "refused a hand-over from another user");
      return;
    }
    std::string buffer;
    // Clients are served one after another on this thread, hence the limits on size and waiting
    // time.
    auto line = us::read_line(fd, buffer, kHandOverMaxBytes, kReadTimeout);
    std::optional<HandOver> h;
    if (line && *line) h = from_json(**line);
    if (!h) {
      ++refused;
      base::log("single-instance", "dropped a malformed or oversized hand-over");
      return;
    }
    (void)us::send_all(fd, "ok\n");
    // Runs on the serving thread, after the reply, so the sender does not wait for it. It runs
    // even if the reply could not be sent.
    if (callback) callback(std::move(*h));
  }
};

SingleInstanceGuard::~SingleInstanceGuard() {
  if (!impl_) return;
  if (impl_->wake[1] >= 0) (void)!::write(impl_->wake[1], "x", 1);
  if (impl_->thread.joinable()) {
    // The last reference to the application may go away on the serving thread itself.
    if (impl_->thread.get_id() == std::this_thread::get_id())
      impl_->thread.detach();
    else
      impl_->thread.join();
  }
  // Runs while `impl_` still holds the lock, so the path cannot yet belong to a next instance. A
  // guard that never came to listen removes nothing.
  if (impl_->listen_fd >= 0) ::unlink(socket_path_.c_str());
}

void SingleInstanceGuard::set_expected_uid(unsigned uid) { impl_->expected_uid.store(uid); }
std::size_t SingleInstanceGuard::refused() const { return impl_->refused.load(); }

fs::path single_instance_runtime_folder(std::string_view identifier) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // The 32 characters stand for the socket's file name, which takes 24 + 5 = 29, so a path that
  // fits here fits with the real name.
  if (runtime && *runtime == '/' && us::fits(fs::path(runtime) / identifier / std::string(32, 'x')))
    return fs::path(runtime) / identifier;
  return fs::path(fmt::format("/tmp/{}-{}", identifier, ::getuid()));
}

// Both processes must reach the same path on their own, so it depends only on the arguments and
// the environment. The hash keeps the sockets of different folders apart in the shared runtime
// folder.
fs::path single_instance_socket_path(const fs::path& folder, std::string_view identifier) {
  fs::path beside = folder / "single-instance.sock";
  if (us::fits(beside)) return beside;
  return single_instance_runtime_folder(identifier) / (base::sha256_hex(folder.string()).substr(0, 24) + ".sock");
}

base::Status send_hand_over(const fs::path& socket_path, const HandOver& hand_over, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const int fd = BASE_TRY(us::connect_to(socket_path, timeout));
  // Closes the socket on every way out, the early returns of BASE_TRY included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // The running instance must be ours: a socket of another user is never spoken to.
  const unsigned uid = BASE_TRY(us::peer_uid(fd));
  if (uid != ::getuid()) return base::fail("the running instance belongs to another user");
  BASE_TRY_VOID(us::send_all(fd, base::json::write(to_json(hand_over)) + "\n"));
  std::string buffer;
  // The answer gets what is left of the whole time: if 300 of 1000 ms are used up, 700 remain. It
  // is at least 1 ms, as the deadline may have passed.
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  auto line = us::read_line(fd, buffer, 64, std::max(left, std::chrono::milliseconds(1)));
  if (!line) return base::fail(fmt::format("the running instance did not answer: {}", line.error()));
  if (!*line || **line != "ok") return base::fail("the running instance did not acknowledge the hand-over");
  return {};
}

base::Result<std::variant<std::unique_ptr<SingleInstanceGuard>, HandOver>> acquire_single_instance(
    const fs::path& folder, std::string_view identifier, HandOver mine, SingleInstanceGuard::Callback callback) {
  BASE_TRY_VOID(check_identifier(identifier));
  BASE_TRY_VOID(us::make_private_dir(folder));
  const fs::path lock_path = folder / "single-instance.lock";
  // O_CLOEXEC matters for the lock: a child program that inherited the descriptor would keep it
  // held after this process ends.
  const int lock_fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd < 0) return base::fail(fmt::format("cannot open {}: {}", lock_path.string(), base::errno_text(errno)));
  const fs::path socket_path = single_instance_socket_path(folder, identifier);
  if (::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close may overwrite errno.
    const int e = errno;
    ::close(lock_fd);
    if (e != EWOULDBLOCK) return base::fail(fmt::format("cannot lock {}: {}", lock_path.string(), base::errno_text(e)));
    if (auto sent = send_hand_over(socket_path, mine); !sent)
      return base::fail(fmt::format("{}{}", kNoAnswer, sent.error()));
    return std::variant<std::unique_ptr<SingleInstanceGuard>, HandOver>(std::move(mine));
  }
  std::unique_ptr<SingleInstanceGuard> guard(new SingleInstanceGuard());
  guard->socket_path_ = socket_path;
  guard->impl_ = std::make_shared<SingleInstanceGuard::Impl>();
  auto& impl = *guard->impl_;
  // From here the guard owns the descriptor, so each failure below releases the lock when the
  // guard is destroyed.
  impl.lock_fd = lock_fd;
  impl.callback = std::move(callback);
  if (socket_path.parent_path() != folder) BASE_TRY_VOID(us::make_private_dir(socket_path.parent_path()));
  impl.listen_fd = BASE_TRY(us::listen_at(socket_path));
  if (::pipe2(impl.wake, O_CLOEXEC) != 0) return base::fail(fmt::format("cannot create a pipe: {}", base::errno_text(errno)));
  // Started last, when the descriptors and the callback it uses are all in place.
  impl.thread = std::thread([shared = guard->impl_] { shared->serve(); });
  return std::variant<std::unique_ptr<SingleInstanceGuard>, HandOver>(std::move(guard));
}

namespace plugins {

namespace {
// Keeps the guard alive as long as the application.
struct SingleInstanceHolder {
  std::unique_ptr<SingleInstanceGuard> guard;
};
}  // namespace

Plugin single_instance(std::function<void(AppHandle&, std::vector<std::string>, std::string)> callback) {
  Plugin p;
  p.name = "single-instance";
  p.init = [callback = std::move(callback)](AppHandle& app) -> base::Status {
    const std::string identifier = app.context().identifier;
    BASE_TRY_VOID(check_identifier(identifier));
    // Without an app data folder the lock lives in the private runtime folder.
    const auto data = app.app_data_dir();
    const fs::path folder = data ? *data : single_instance_runtime_folder(identifier);
    HandOver mine;
    // The process's own arguments, program path first.
    {
      FILE* f = std::fopen("/proc/self/cmdline", "rb");
      if (f) {
        std::string all;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) all.append(buf, n);
        std::fclose(f);
        std::size_t start = 0;
        // Arguments are separated by NUL bytes, so "app\0--x\0" gives "app" and "--x", and an
        // empty argument is kept. Text without a final NUL is taken to its end.
        while (start < all.size()) {
          const auto end = all.find('\0', start);
          mine.args.push_back(all.substr(start, end - start));
          if (end == std::string::npos) break;
          start = end + 1;
        }
      }
      std::error_code ec;
      // If the folder cannot be read, the error code form gives an empty path instead of throwing.
      mine.cwd = fs::current_path(ec).string();
    }
    // The guard lives in the application's managed state, so it holds the application weakly.
    const WeakAppHandle weak = app.weak();
    auto result = acquire_single_instance(folder, identifier, std::move(mine), [weak, callback](HandOver h) {
      auto handle = weak.lock();
      if (!handle) return;
      // Moves from the serving thread to the main thread. The application is looked up again
      // there, as it may be gone before the task runs.
      handle->run_on_main_thread([weak, callback, h = std::move(h)]() mutable {
        if (auto a = weak.lock()) callback(*a, std::move(h.args), std::move(h.cwd));
      });
    });
    if (!result) {
      // Another process holds the lock but did not take the hand-over, so this one exits with 1
      // and does not run beside it. Other errors fail the plugin's start.
      if (result.error().starts_with(kNoAnswer)) {
        base::log("single-instance", result.error());
        std::fflush(nullptr);
        std::_Exit(1);
      }
      return base::fail(result.error());
    }
    if (std::holds_alternative<HandOver>(*result)) {
      // _Exit does not flush the standard streams, so this is done by hand.
      std::fflush(nullptr);
      std::_Exit(0);
    }
    auto holder = std::make_shared<SingleInstanceHolder>();
    holder->guard = std::move(std::get<std::unique_ptr<SingleInstanceGuard>>(*result));
    app.manage(holder);
    return {};
  };
  return p;
}

}  // namespace plugins

}  // namespace pelnor::platform
