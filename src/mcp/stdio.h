#pragma once
// The MCP adapter's server loop: messages are handled one after another, each reply written in
// its message's framing before the next message is handled, until the input ends. Reading goes
// on while a message is handled (up to 32 messages or 64 MiB ahead), so that a
// "notifications/cancelled" naming the request in flight (any but "initialize") is acted on at
// once: the request's Hub calls are abandoned, it gets no reply, and the next message is handled
// without waiting for it to wind down; a request whose write to a deck has begun (its commit
// sent) is no longer cancelled: it runs to its end and is answered. A cancellation naming a
// request still waiting its turn takes it out unhandled; one naming an unknown or finished
// request does nothing. While such a request runs, the output is watched: once nobody reads the
// replies (the reading end of a pipe closed, a socket's peer gone), whether or not the input has
// ended, the request is cancelled as a cancellation would.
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
