#pragma once
// The inspection report of one slide record of a presentation (a .pptx file or a Google Slides
// deck as the Hub describes it): plain-text lines an assistant reads, for shapes, charts,
// paragraphs, tables, notes and master elements.
#include <cstddef>
#include <string>
#include <vector>

#include "base/json.h"

namespace pelnor::mcp::tools {

// Paragraph levels deeper than this indent as this one.
inline constexpr std::uint64_t kMaxParagraphIndentLevel = 32;

// The lines of one slide record. When `pictures` is given, the "thumbnail_png" path the report
// names is added to it, so that the result may attach that picture.
std::vector<std::string> pptx_slide_report(const base::json::Json& slide,
                                           std::vector<std::string>* pictures = nullptr);

// Appends the lines of one shape record and of its children; depth 0 for a shape of the slide.
void pptx_shape_lines(const base::json::Json& shape, std::size_t depth, std::vector<std::string>& lines);

}  // namespace pelnor::mcp::tools
