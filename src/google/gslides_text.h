#pragma once
// Readers of the text of Google Slides API objects: the paragraphs of a text object (with their
// bullets, levels and font sizes), whether a page element holds any text, and the object id of
// the layout named BLANK.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.h"

namespace pelnor::google {

struct GslidesParagraph {
  std::string text;               // the runs joined, trailing line feeds removed
  std::uint64_t level = 0;        // bullet nesting level; 0 without a bullet
  std::optional<std::string> bullet;  // the bullet glyph, trimmed; none without a bullet
  std::optional<double> size_pt;  // font size of the first non-blank run that states one
  bool operator==(const GslidesParagraph&) const = default;
};

// A TextContent object ("textElements"); none gives no paragraphs. A paragraph marker starts a
// paragraph; text runs and auto-text are joined into the current one (text before the first
// marker forms a paragraph of its own). A lone empty paragraph without a bullet counts as none.
std::vector<GslidesParagraph> gslides_read_text(const base::json::Json* text);

// True when some paragraph of "/shape/text" is not blank after trimming Unicode white space.
bool gslides_shape_has_text(const base::json::Json& element);

// The layout's "objectId" when "/layoutProperties/name" is "blank" in any ASCII case.
std::optional<std::string> gslides_blank_layout_id(const base::json::Json& layout);

}  // namespace pelnor::google
