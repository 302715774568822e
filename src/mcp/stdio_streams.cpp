// Standard input and output as the adapter's byte source and sink.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/fs.h"
#include "mcp/transport.h"

namespace pelnor::mcp {

FdSource::FdSource(int fd) : fd_(fd) {
  if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
}

FdSource::~FdSource() {
  for (int end : wake_) {
    if (end >= 0) ::close(end);
  }
}

void FdSource::interrupt() {
  if (wake_[1] < 0) return;
  const char byte = 1;
  // One byte is enough: it is never read, so the pipe stays readable for every later read.
  while (::write(wake_[1], &byte, 1) < 0 && errno == EINTR) {
  }
}

base::Result<std::size_t> FdSource::read(char* into, std::size_t n) {
  for (;;) {
    if (wake_[0] >= 0) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return base::fail(base::errno_text(errno));
      }
      if (fds[1].revents != 0) return std::size_t{0};
      // Anything else on the input (data, its end, an error) is the read's to report.
    }
    const ssize_t got = ::read(fd_, into, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR || (wake_[0] >= 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) continue;
    return base::fail(base::errno_text(errno));
  }
}

base::Status FdSink::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::fail(base::errno_text(errno));
    }
    if (n == 0) return base::fail("write zero");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// A pipe's writing end whose reader has closed polls as an error, a socket's as hung up; a
// terminal or a file never does.
bool FdSink::reader_gone(std::chrono::milliseconds wait) {
  pollfd p{fd_, 0, 0};
  const int timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
  for (;;) {
    const int n = ::poll(&p, 1, timeout);
    if (n < 0 && errno == EINTR) continue;
    return n == 1 && (p.revents & (POLLERR | POLLHUP)) != 0;
  }
}

}  // namespace pelnor::mcp
