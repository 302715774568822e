#pragma once
// The six developer tools as an MCP tool list describes them: name, description, input schema
// and annotations, in a fixed order. The router checks forwarded arguments against these
// schemas; the texts are byte-exact because assistants read them.
#include <optional>
#include <string_view>

#include "base/json_fwd.h"

namespace pelnor::dev {

// list_dir, read_file, search_files, write_file, edit_file, run_shell: a new array each call.
base::json::OrderedJson dev_tool_schemas();
// One listing record; readOnlyHint, destructiveHint and openWorldHint follow from the name.
base::json::OrderedJson dev_tool_entry(std::string_view name, std::string_view description,
                                       base::json::OrderedJson input_schema);
// {"type": "string", "description": "Absolute path of the <thing>, inside a Hub workspace folder."}
base::json::OrderedJson dev_tool_path_property(std::string_view thing);
// The inputSchema of one of the six tools, or nothing for another name.
std::optional<base::json::OrderedJson> dev_tool_input_schema(std::string_view name);

}  // namespace pelnor::dev
