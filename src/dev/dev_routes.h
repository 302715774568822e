#pragma once
// The developer build's handlers of POST /mcp/dev/tool and POST /mcp/dev/invoke. They replace
// the refusing handlers only in a developer build; while the switch is off they still refuse.
#include "api/router.h"
#include "base/async.h"

namespace pelnor::dev {

// Binds handle_mcp_dev_tool and handle_mcp_dev_invoke; `runtime` runs the tools' blocking work.
void bind_dev_handlers(api::HandlerTable& table, base::Runtime& runtime);

// {"ok": true, "value": ...} or {"ok": false, "error": "..."} for the body {"command", "args"}.
base::Task<base::json::Json> dev_invoke_reply(platform::AppHandle app, base::json::Json body);

}  // namespace pelnor::dev
