#pragma once
// One assistant tool call through the router, as the MCP adapter makes it (a runtime and a Hub
// client of its own, on another thread), while the caller's shell loop keeps running.
#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "base/async.h"
#include "base/json.h"
#include "mcp/hub_client.h"
#include "mcp/tools/router.h"

namespace pelnor::api::handlers {

// The call's result; `pump` runs the shell loop for a moment and is called until the result is there.
inline base::json::Json call_tool_pumping(std::string name, base::json::Json arguments,
                                          const std::function<void()>& pump) {
  auto done = std::async(std::launch::async, [name = std::move(name), arguments = std::move(arguments)] {
    base::Runtime runtime;
    auto hub = mcp::hub_client_new(runtime);
    return runtime.block_on(mcp::tools::mcp_call_tool(*hub, name, arguments));
  });
  while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) pump();
  return done.get();
}

// The text of a result's first content part.
inline std::string tool_result_text(const base::json::Json& result) {
  return result.at("content").at(0).value("text", "");
}

}  // namespace pelnor::api::handlers
