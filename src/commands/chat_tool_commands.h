#pragma once
// The Hub chat's own tools on the native side: a chart picture for the conversation
// (`chat_chart_png`) and reading or editing the conversation's Google file
// (`google_chat_tool`). Both run the MCP tools in process, through the same router as an
// outside assistant.
#include <optional>
#include <string>

#include "base/async.h"
#include "base/json.h"
#include "base/result.h"
#include "commands/table.h"

namespace pelnor::commands {

// The chart picture as padded standard base64, or the tool's text.
base::Task<base::Result<std::string>> chat_chart_png(base::Runtime& runtime, base::json::Json spec);

// Runs `tool` on the Google file `preview_ref` ("gdocs:" or "gslides:", exactly) and gives the
// tool's answer text; the tool's own text when it reports an error.
base::Task<base::Result<std::string>> google_chat_tool(base::Runtime& runtime, std::string preview_ref,
                                                       std::string tool, std::optional<base::json::Json> args);

void register_chat_tool_commands(CommandTable& table);

}  // namespace pelnor::commands
