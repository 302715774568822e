#pragma once
// The 44 chart, presentation and file tools as an assistant sees them: name, description,
// input schema and hints, in their fixed order. Built anew on every call.
#include <string>

#include "base/json.h"

namespace pelnor::mcp::catalogue {

// The descriptors in catalogue order (what mcp_tool_catalogue gives when no test list stands
// in for it).
base::json::Json build_tool_catalogue();

// The description of file_call's "tool": the editor tool names of every file kind of the
// built-in project tools, then those of the Google Slides editor.
std::string file_call_tool_description();

}  // namespace pelnor::mcp::catalogue
