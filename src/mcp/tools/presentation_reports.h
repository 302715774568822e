#pragma once
// The texts of the inspection and preview tools, built from the Hub's answers: what a
// presentation file or deck holds, what a Google Docs document holds, and where a preview is
// shown. None fails: missing or odd members give empty text, null or a left-out line.
#include <string>
#include <vector>

#include "base/json.h"

namespace pelnor::mcp::tools {

// One label per element of "layouts": `<index JSON> "<name>"`; a non-object element gives
// `null ""`.
std::vector<std::string> layout_labels(const base::json::Json& layouts);

// The report of /mcp/file/inspect. The picture files the answer names ("thumbnail_png" of each
// slide, "image_png") are added to `pictures`.
std::string file_inspect_report(const base::json::Json& reply, std::vector<std::string>& pictures);

// The report of /mcp/gdocs/inspect.
std::string gdocs_inspect_report(const base::json::Json& reply);

// The answer of /mcp/presentation_preview for the target that was sent ("document_url",
// "presentation_url" or "file_path", the last with the path that was sent).
std::string document_preview_text(const base::json::Json& reply);
std::string deck_preview_text(const base::json::Json& reply);
std::string file_preview_text(const base::json::Json& reply, const std::string& sent_path);

}  // namespace pelnor::mcp::tools
