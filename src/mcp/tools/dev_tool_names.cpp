/*
 * Tests a name by linear search over a fixed compile-time array, so other letter case or a stray
 * space gives no match.
 */
#include "mcp/tools/dev_tool_names.h"

#include <algorithm>
#include <array>

namespace pelnor::mcp::tools {

bool dev_tool_name_is(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kNames = {"list_dir",     "read_file", "write_file",
                                                             "edit_file",    "search_files", "run_shell"};
  return std::ranges::find(kNames, name) != kNames.end();
}

}  // namespace pelnor::mcp::tools
