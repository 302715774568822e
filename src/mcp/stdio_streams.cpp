// Standard input and output as the adapter's byte source and sink.
#include <unistd.h>

#include <cerrno>

#include "base/fs.h"
#include "mcp/transport.h"

namespace pelnor::mcp {

base::Result<std::size_t> FdSource::read(char* into, std::size_t n) {
  for (;;) {
    const ssize_t got = ::read(fd_, into, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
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

}  // namespace pelnor::mcp
