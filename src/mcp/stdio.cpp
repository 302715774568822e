#include "mcp/stdio.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/fs.h"

namespace pelnor::mcp {

base::Task<base::Status> mcp_stdio_serve() {
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n == 0) co_return base::Status();
    if (n < 0) {
      if (errno == EINTR) continue;
      co_return base::Status(base::fail(std::string("stdin read error: ") + base::errno_text(errno)));
    }
  }
}

}  // namespace pelnor::mcp
