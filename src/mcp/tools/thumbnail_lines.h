#pragma once
// Collects the thumbnail lines of a tool's result text.
#include <string>
#include <string_view>

namespace pelnor::mcp::tools {

// For every line (ending at a line feed, a carriage return before it not counted) that starts
// with "thumbnail_png: " once its leading Unicode white space is removed: a line feed and that
// trimmed line, trailing spaces kept. All pieces joined in order; empty when there are none.
std::string collect_string_pieces(std::string_view text);

}  // namespace pelnor::mcp::tools
