#pragma once
// The names of the developer tool set. The router refuses them outright and the developer
// routes answer them with their refusal; this is the one list both read.
#include <string_view>

namespace pelnor::mcp::tools {

// True for list_dir, read_file, write_file, edit_file, search_files and run_shell, compared
// byte for byte; false for every other name.
bool dev_tool_name_is(std::string_view name);

}  // namespace pelnor::mcp::tools
