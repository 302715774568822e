#pragma once
// The requests that replace the whole text of one shape from an op's text arguments (text or
// paragraphs, run and paragraph styles, bullets, text-box settings), with the shape's
// paragraphs in the deck model brought up to date. Text positions count UTF-16 units.
#include <cstdint>

#include "base/json.h"
#include "base/result.h"

namespace pelnor::google {
struct GslidesElement;
struct BrandTextStyle;
}  // namespace pelnor::google

namespace pelnor::google::deck {

struct GslidesCompileOutput;

// {"type": "FIXED_RANGE", "startIndex": start, "endIndex": e}: e is `end`, or for an empty
// range min(end + 1, total), so that an empty paragraph's range covers its line feed.
base::json::Json gslides_text_range(std::uint64_t total, std::uint64_t start, std::uint64_t end);

// Appends updateShapeProperties, deleteText, insertText, updateTextStyle,
// updateParagraphStyle and bullet requests for `element` to `output.requests` (warnings to
// `output.warnings`) and replaces the element's paragraphs. `brand_defaults` (may be null) is
// the last member of every run's style chain. Returns the number of paragraph values the op
// gives, or the element's paragraph count when it gives none. On a failure the requests
// already appended stay; the caller abandons the op.
base::Result<std::uint64_t> gslides_compile_text(google::GslidesElement& element, const base::json::Json& op,
                                                 const google::BrandTextStyle* brand_defaults,
                                                 GslidesCompileOutput& output);

}  // namespace pelnor::google::deck
