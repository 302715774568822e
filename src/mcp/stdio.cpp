#include "mcp/stdio.h"

#include <unistd.h>

#include <cstdint>
#include <string>

#include "mcp/methods.h"

namespace pelnor::mcp {

namespace {
constexpr std::int64_t kOversizeMessageCode = -32600;  // JSON-RPC's "Invalid Request"
}  // namespace

base::Task<base::Status> mcp_stdio_serve(base::Runtime& runtime, ByteSource& in, ByteSink& out, HubClient& hub) {
  BufferedReader reader(in);
  for (;;) {
    auto message = co_await runtime.run_blocking([&reader] { return mcp_read_message(reader); });
    if (!message) co_return base::Status(base::fail(message.error()));
    if (!*message) co_return base::Status();
    std::optional<base::json::Json> reply;
    if ((*message)->oversize) {
      // Nothing of it was read, so its id is unknown.
      reply = jsonrpc_error_reply(nullptr, kOversizeMessageCode,
                                  "Invalid Request: the message is larger than " + std::to_string(kMaxMessageBytes) +
                                      " bytes");
    } else {
      reply = co_await mcp_handle_message((*message)->text, hub);
    }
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
