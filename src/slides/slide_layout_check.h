#pragma once
// Layout warnings for a described slide, estimated from its JSON alone (frames in px, paragraph
// texts and sizes): shapes past the slide edge, text likely to overflow its frame, and shapes
// covering each other. Nothing is rendered.
#include <vector>

#include "base/json.h"

namespace pelnor::slides {

// Adds `layout_warnings` (strings, in the order found) to each slide object of the array that
// has any; other slides are left as they are. A slide size without numbers counts as 960 × 540.
// Does nothing when `slides` is not an array.
void slide_layout_warnings(base::json::Json& slides, const base::json::Json& slide_size_px);
// The entries whose `text` is a string that is not blank.
std::vector<const base::json::Json*> paragraphs_with_text(const base::json::Json& paragraphs);

// The layout hints an inspection answer's slides get before they are returned.
inline void slide_shapes_report(base::json::Json& slides, const base::json::Json& slide_size_px) {
  slide_layout_warnings(slides, slide_size_px);
}

}  // namespace pelnor::slides
