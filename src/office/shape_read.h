#pragma once
// Readers of one member of a shape tree: the element standing for it inside markup
// compatibility, its non-visual properties, id, placeholder, kind and frame, and the frame and
// default text size it inherits from the matching placeholder of a layout or master. They only
// read, and what is missing gives none.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "office/package_edit.h"
#include "office/slide_context.h"
#include "office/xml_tree.h"

namespace pelnor::office {

struct ShapePlaceholder {
  std::string type;                 // "obj" when the ph names none
  std::optional<std::uint32_t> idx;
  bool operator==(const ShapePlaceholder&) const = default;
};

// "placeholder", "text_box", "shape", "picture", "group", "connector", "table",
// "native_chart", "smartart", "object" or "other"; a preset geometry only for "shape".
struct EditorShapeKind {
  std::string kind;
  std::optional<std::string> geometry;
  bool operator==(const EditorShapeKind&) const = default;
};

// The element itself, or for AlternateContent the first element of its first Choice.
const EditorXmlElement* pptx_unwrap_alternate_content(const EditorXmlElement& element);
// The first element child when its local name begins with "nv".
const EditorXmlElement* pptx_shape_nv(const EditorXmlElement& element);
std::optional<std::int64_t> pptx_shape_id(const EditorXmlElement& element);
std::optional<ShapePlaceholder> pptx_shape_placeholder(const EditorXmlElement& element);
EditorShapeKind pptx_shape_kind(const EditorXmlElement& element);
const EditorXmlElement* pptx_shape_xfrm(const EditorXmlElement& element);
// ext gives cx and cy (both needed); off gives x and y (0 when missing).
std::optional<ShapeFrame> pptx_read_xfrm_frame(const EditorXmlElement& xfrm);

// Each element child of a shape tree that has a placeholder, with it, in order.
std::vector<std::pair<const EditorXmlElement*, ShapePlaceholder>> layout_placeholders(const EditorXmlElement& sp_tree);
// The frame of the placeholder of a layout or master document that matches: by idx when asked
// and given, else by type (title and ctrTitle standing in for each other).
std::optional<ShapeFrame> pptx_layout_frame(const EditorXmlDocument& doc, std::string_view type,
                                            std::optional<std::uint32_t> idx, bool by_idx);
// The first-level default text size (points) of the matching placeholder, found the same way.
std::optional<double> placeholder_default_size(const EditorXmlDocument& doc, std::string_view type,
                                               std::optional<std::uint32_t> idx, bool by_idx);
// lstStyle/lvl1pPr/defRPr sz ÷ 100 of a text body.
std::optional<double> txbody_level1_size_pt(const EditorXmlElement& text_body);

}  // namespace pelnor::office
