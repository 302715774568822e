#pragma once
// The formatting edits of a Google Docs commit (set_paragraph_style, format_text, set_bullets):
// each becomes exactly one batchUpdate request, checked against the document as read, or the
// message that says why it cannot be made. Pure functions; nothing here talks to Google.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "google/targets/docs_read.h"

namespace pelnor::google::targets {

// The request of one formatting edit (updateParagraphStyle, updateTextStyle,
// createParagraphBullets or deleteParagraphBullets over the edit's start_index..end_index), or
// the edit's failure text.
base::Result<base::json::Json> gdocs_paragraph_style_requests(std::string_view op, const base::json::Json& edit,
                                                              const GDocsDocument& document);

// "TITLE", "SUBTITLE", "NORMAL_TEXT" or "HEADING_1".."HEADING_6" for the names people write
// (Title, heading 2, Heading-3, h4, Normal text, body ...), else none.
std::optional<std::string> gdocs_named_style_type(std::string_view name);

// {"color": {"rgbColor": {"red", "green", "blue"}}} with each channel pair / 255 as a float, from
// "RRGGBB" after any number of leading "#", else none.
std::optional<base::json::Json> gdocs_rgb_color(std::string_view text);

// Every space and hyphen-minus replaced by "_"; all other characters kept.
std::string underscore_separators(std::string_view text);

}  // namespace pelnor::google::targets
