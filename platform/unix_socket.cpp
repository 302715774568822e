/*
 * Wraps the POSIX socket calls so that failures come back as readable errors and a returned
 * descriptor belongs to the caller, who closes it. A server prepares its folder with
 * `make_private_dir` and then calls `listen_at`; a client calls `connect_to`. Messages are lines,
 * written with `send_all` and taken apart by `read_line`. Nothing is remembered between calls: the
 * read buffer is the caller's, and the same one must be passed for the whole connection, because
 * it may already hold the start of the next line.
 */
#include "platform/unix_socket.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "base/fs.h"

namespace pelnor::platform::unix_socket {

namespace {
std::string err(int e) { return base::errno_text(e); }

base::Result<sockaddr_un> address(const std::filesystem::path& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string s = path.string();
  // The terminating NUL needs a byte too, hence `>=`: with a 108-byte `sun_path` the longest path
  // is 107 bytes.
  if (s.size() >= sizeof(addr.sun_path)) return base::fail(fmt::format("socket path too long: {}", s));
  std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
  return addr;
}
}  // namespace

base::Status make_private_dir(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return base::fail(fmt::format("cannot create {}: {}", folder.string(), ec.message()));
  struct stat st {};
  // `lstat` looks at a symbolic link itself, so a link to a folder is refused by the next check
  // instead of being followed.
  if (::lstat(folder.c_str(), &st) != 0) return base::fail(fmt::format("cannot use {}: {}", folder.string(), err(errno)));
  if (!S_ISDIR(st.st_mode)) return base::fail(fmt::format("{} is not a folder", folder.string()));
  if (st.st_uid != ::getuid()) return base::fail(fmt::format("{} belongs to another user", folder.string()));
  // 0077 covers the group and other bits: 0755 leaves 0055 and is tightened, while 0700 leaves 0
  // and needs no chmod.
  if ((st.st_mode & 0077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    return base::fail(fmt::format("cannot restrict {}: {}", folder.string(), err(errno)));
  return {};
}

bool fits(const std::filesystem::path& path) { return path.string().size() < sizeof(sockaddr_un::sun_path); }

base::Result<int> listen_at(const std::filesystem::path& path) {
  const sockaddr_un addr = BASE_TRY(address(path));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return base::fail(fmt::format("cannot create a socket: {}", err(errno)));
  ::unlink(path.c_str());
  // The folder is private; the mode keeps the socket private too.
  const mode_t old = ::umask(0177);
  // `bind` fails on a name that already exists, even one left by a dead process, so the unlink has
  // to come first. The mask 0177 turns 0777 into 0600, so the socket has no wider mode even for a
  // moment.
  const int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
  // Saved at once, since the `close` below may overwrite errno before the message is built.
  const int bind_err = errno;
  ::umask(old);
  if (rc != 0) {
    ::close(fd);
    return base::fail(fmt::format("cannot bind {}: {}", path.string(), err(bind_err)));
  }
  ::chmod(path.c_str(), 0600);
  if (::listen(fd, 16) != 0) {
    const int e = errno;
    ::close(fd);
    return base::fail(fmt::format("cannot listen on {}: {}", path.string(), err(e)));
  }
  return fd;
}

base::Result<int> connect_to(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
  const sockaddr_un addr = BASE_TRY(address(path));
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Each attempt gets a new socket, because POSIX leaves the state of a socket unspecified after
    // a failed connect.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return base::fail(fmt::format("cannot create a socket: {}", err(errno)));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0) return fd;
    const int e = errno;
    ::close(fd);
    // ENOENT means the socket file is not there yet, ECONNREFUSED that nobody listens on it; other
    // errors end the loop at once. The deadline is checked after the attempt, so even a zero
    // timeout tries once.
    if ((e != ENOENT && e != ECONNREFUSED) || std::chrono::steady_clock::now() >= deadline)
      return base::fail(fmt::format("cannot connect to {}: {}", path.string(), err(e)));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

base::Result<unsigned> peer_uid(int fd) {
  // The kernel fills this in, so the answer does not depend on anything the peer sends.
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
    return base::fail(fmt::format("cannot identify the peer: {}", err(errno)));
  return static_cast<unsigned>(cred.uid);
}

base::Result<std::optional<std::string>> read_line(int fd, std::string& buffer, std::size_t max_bytes,
                                                   std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // The buffer is searched before the clock is read, so a line left over from an earlier call is
    // returned even with no time remaining.
    if (const auto nl = buffer.find('\n'); nl != std::string::npos) {
      // `nl` is the length without the newline: a line of exactly `max_bytes` still passes.
      if (nl > max_bytes) return base::fail("message too long");
      std::string line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      return std::optional<std::string>(std::move(line));
    }
    // Keeps a peer that never sends a newline from growing the buffer by more than one chunk past
    // the limit.
    if (buffer.size() > max_bytes) return base::fail("message too long");
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return base::fail("timed out");
    pollfd p{fd, POLLIN, 0};
    // The cap keeps the cast to int in range; a wait that ends early just goes round the loop,
    // where the remaining time is worked out again.
    const int rc = ::poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)));
    if (rc < 0 && errno != EINTR) return base::fail(fmt::format("poll failed: {}", err(errno)));
    if (rc <= 0) continue;
    char chunk[8192];
    const ssize_t n = ::recv(fd, chunk, sizeof(chunk), 0);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return base::fail(fmt::format("read failed: {}", err(errno)));
    }
    if (n == 0) {
      if (buffer.empty()) return std::optional<std::string>();
      return base::fail("connection closed in the middle of a message");
    }
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

base::Status send_all(int fd, std::string_view bytes) {
  if (auto written = base::write_all(fd, bytes); !written)
    return base::fail(fmt::format("write failed: {}", err(written.error())));
  return {};
}

}  // namespace pelnor::platform::unix_socket
