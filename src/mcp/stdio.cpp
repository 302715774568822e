#include "mcp/stdio.h"

#include <unistd.h>

#include "mcp/methods.h"

namespace pelnor::mcp {

base::Task<base::Status> mcp_stdio_serve(base::Runtime& runtime, ByteSource& in, ByteSink& out, HubClient& hub) {
  BufferedReader reader(in);
  for (;;) {
    auto message = co_await runtime.run_blocking([&reader] { return mcp_read_message(reader); });
    if (!message) co_return base::Status(base::fail(message.error()));
    if (!*message) co_return base::Status();
    std::optional<base::json::Json> reply = co_await mcp_handle_message((*message)->text, hub);
    if (!reply) continue;
    const std::string body = base::json::write(*reply);
    const MessageFraming framing = (*message)->framing;
    auto written = co_await runtime.run_blocking([&out, &body, framing] { return mcp_stdio_write_message(out, body, framing); });
    if (!written) co_return written;
  }
}

base::Task<base::Status> mcp_stdio_serve(base::Runtime& runtime) {
  FdSource in(STDIN_FILENO);
  FdSink out(STDOUT_FILENO);
  auto hub = hub_client_new(runtime);
  co_return co_await mcp_stdio_serve(runtime, in, out, *hub);
}

}  // namespace pelnor::mcp
