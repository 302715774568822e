#pragma once
// The local API's Google Docs routes: POST /mcp/gdocs/commit (after the Hub session check) and
// POST /mcp/gdocs/inspect.
#include "api/router.h"

namespace pelnor::google::targets {

// Adds handle_mcp_gdocs_commit and handle_mcp_gdocs_inspect to the table.
void bind_gdocs_handlers(api::HandlerTable& table);

}  // namespace pelnor::google::targets
