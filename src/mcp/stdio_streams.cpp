// Standard input and output as the adapter's byte source and sink.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>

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

bool ByteSink::wait_reader_gone(std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any stopped;
  std::unique_lock lock(mutex);
  stopped.wait(lock, stop, [] { return false; });
  return false;
}

// A pipe's writing end whose reader has closed polls as an error, a socket's as hung up (one
// whose peer only ended its own sending does not); a terminal or a file never does. The wait
// polls beside an event that the stop sets.
bool FdSink::wait_reader_gone(std::stop_token stop) {
  const base::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake) return ByteSink::wait_reader_gone(stop);
  const std::stop_callback on_stop(stop, [fd = wake.get()] {
    const std::uint64_t one = 1;
    while (::write(fd, &one, sizeof one) < 0 && errno == EINTR) {
    }
  });
  for (;;) {
    pollfd fds[2] = {{fd_, 0, 0}, {wake.get(), POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents != 0) return false;
    if ((fds[0].revents & (POLLERR | POLLHUP)) != 0) return true;
    if ((fds[0].revents & POLLNVAL) != 0) break;
  }
  return ByteSink::wait_reader_gone(stop);  // no look at the output: only the stop ends the wait
}

}  // namespace pelnor::mcp
