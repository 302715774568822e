#pragma once
// Page elements of Google Slides pages (slides, layouts, masters, notes pages) as the rest of the
// Hub sees them: kind, absolute transform and frame in EMU, text, placeholder role, group
// members and table grid, with the frames and font sizes placeholders inherit from layouts.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/json_fwd.h"
#include "google/gslides_table.h"
#include "google/gslides_text.h"
#include "google/gslides_transform.h"

namespace pelnor::google {

struct GslidesPlaceholderRef {
  std::string type;         // "TITLE", "BODY", ...; "BODY" when the API gives none
  std::uint64_t index = 0;
  bool operator==(const GslidesPlaceholderRef&) const = default;
};

struct GslidesElement {
  std::string object_id;
  std::string title;
  std::string description;  // alternative text
  // "shape", "text_box", "placeholder", "picture", "group", "line", "table", "sheets_chart",
  // "video", "word_art", "other"; "footer" for decorations inherited from a layout or master.
  std::string kind;
  std::optional<std::string> shape_type;             // kind "shape" only; "RECTANGLE" by default
  std::optional<GslidesPlaceholderRef> placeholder;  // kind "placeholder" only
  std::optional<EmuSize> size;
  std::optional<EmuFrame> frame;                     // where it sits on the page
  bool frame_from_layout = false;                    // taken from the layout placeholder it names
  std::optional<double> inherited_size_pt;           // placeholders: through the parent chain
  AffineTransform transform;                         // absolute: composed with enclosing groups
  double rotation_deg = 0;
  std::vector<GslidesParagraph> paragraphs;          // shapes, text boxes and placeholders
  std::vector<GslidesElement> children;              // group members, in order
  std::optional<std::string> image_content_url;
  std::optional<std::string> image_source_url;
  std::optional<GslidesTable> table;                 // kind "table" only
  bool operator==(const GslidesElement&) const = default;
};

// Layout and master elements by object id (top-level elements only; masters after layouts,
// a later page replacing an earlier entry). They exist while one deck is read.
using LayoutFrameIndex = std::unordered_map<std::string, EmuFrame>;
struct LayoutTextSize {
  std::optional<double> size_pt;                 // of the first paragraph that states one
  std::optional<std::string> parent_object_id;   // "/shape/placeholder/parentObjectId"
  bool operator==(const LayoutTextSize&) const = default;
};
using LayoutTextSizeIndex = std::unordered_map<std::string, LayoutTextSize>;

struct LayoutIndexes {
  LayoutFrameIndex frames;
  LayoutTextSizeIndex text_sizes;
};
// Both indexes of a presentation JSON, from its "layouts" then its "masters".
LayoutIndexes gslides_layout_indexes(const base::json::Json& presentation);

// One element object under the parent's absolute transform (the identity for top-level
// elements). Infallible: missing or mistyped keys take defaults.
GslidesElement gslides_read_element(const base::json::Json& element, const AffineTransform& parent,
                                    const LayoutFrameIndex& frames, const LayoutTextSizeIndex& text_sizes);

}  // namespace pelnor::google
