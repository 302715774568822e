#pragma once
// The guide resources offered to assistants: six Markdown documents under
// "halvestrom://guide/...", and the built-in instruction text of the initialize reply.
// Stored forms; the brand rewrite is applied where they are served.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace pelnor::mcp {

// The six entries {"uri", "name", "description", "mimeType"}, in their fixed order.
base::json::Json mcp_guide_resources();

// The text of one guide, by exact URI.
std::optional<std::string_view> mcp_read_guide_resource(std::string_view uri);

// The instructions for assistants (without the project tools' own paragraph).
std::string_view mcp_instructions();

}  // namespace pelnor::mcp
