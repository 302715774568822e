/*
 * Walks the text once, line by line, through views, and copies just the matching lines into the
 * result.
 */
#include "mcp/tools/thumbnail_lines.h"

#include "base/text.h"

namespace pelnor::mcp::tools {

std::string collect_string_pieces(std::string_view text) {
  constexpr std::string_view kPrefix = "thumbnail_png: ";
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // A carriage return on a last line without a line feed stays.
    if (!last && line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view trimmed = base::trim_start(line);
    if (trimmed.starts_with(kPrefix)) {
      out.push_back('\n');
      out.append(trimmed);
    }
    // After the last line this is past text.size(), which ends the loop.
    start = end + 1;
  }
  return out;
}

}  // namespace pelnor::mcp::tools
