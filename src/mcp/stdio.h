#pragma once
// The MCP adapter's session on standard input and output.
#include "base/async.h"
#include "base/result.h"

namespace pelnor::mcp {

// Serves until standard input ends. The protocol's methods arrive with the adapter; until then
// the input is read to its end and nothing is answered.
base::Task<base::Status> mcp_stdio_serve();

}  // namespace pelnor::mcp
