#pragma once
// The MCP adapter's server loop: read one message, handle it to the end, write its reply in
// the message's framing, and read the next, until the input ends.
#include "base/async.h"
#include "base/result.h"
#include "mcp/hub_client.h"
#include "mcp/transport.h"

namespace pelnor::mcp {

// Serves `in` and `out` with the given Hub client. Success at the end of input between
// messages; the fatal error text otherwise. Reads and writes run on the blocking pool.
base::Task<base::Status> mcp_stdio_serve(base::Runtime& runtime, ByteSource& in, ByteSink& out, HubClient& hub);

// The same on the process's standard input and output, with a Hub client of its own.
base::Task<base::Status> mcp_stdio_serve(base::Runtime& runtime);

}  // namespace pelnor::mcp
