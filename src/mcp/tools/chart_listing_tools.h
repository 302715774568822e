#pragma once
// The texts of list_charts and get_active_chart that are not a single chart record's own: a
// Hub chart window's entry and the notes on presentations open elsewhere.
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace pelnor::mcp::tools {

// "chart_ref", "window_label", "surface: hub", "kind", then "title" and "file_path" when they
// are non-empty texts.
std::string hub_window_text(const base::json::Json& window);

// The note on the presentation open in the Hub's presentation view; nothing without a
// "file_path" text.
std::optional<std::string> tool_presentation_view_note(const base::json::Json& active_presentation);

// "- <title>: <presentation_url>" for each deck open in Chrome ("Untitled" without a title).
std::vector<std::string> tool_open_in_chrome_lines(const base::json::Json& google_slides);
// Those lines under their heading; nothing when there are none.
std::optional<std::string> tool_list_open_in_chrome(const base::json::Json& google_slides);

// The notes that are present, joined with a line feed; nothing when neither is.
std::optional<std::string> tool_join_notes(std::optional<std::string> first, std::optional<std::string> second);

// Copies of the elements of both arrays, the first's before the second's; a value that is not
// an array adds nothing.
std::vector<base::json::Json> json_arrays_concat(const base::json::Json& first, const base::json::Json& second);

}  // namespace pelnor::mcp::tools
