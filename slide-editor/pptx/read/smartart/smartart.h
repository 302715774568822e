#pragma once
// What a diagram keeps beside its drawn shapes: the text outline of its data model, the
// classes of its layout, quick style and colours, and the raw text of those parts.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "slide-editor/model/shape.h"
#include "slide-editor/pptx/opc/package.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// Bounds on what one data model may cost, whatever it declares.
inline constexpr size_t kMaxDiagramPoints = 8'000;        // pt elements read
inline constexpr size_t kMaxDiagramConnections = 8'000;   // cxn elements read
inline constexpr size_t kMaxDiagramNodes = 2'000;         // nodes produced
inline constexpr size_t kMaxDiagramPictureScan = 16'000;  // pt elements scanned for pictures
inline constexpr size_t kMaxDiagramPartText = 4u << 20;   // layout, style and colour texts kept
inline constexpr uint8_t kMaxDiagramLevel = 8;

// One node of the outline with the data model's id of its point.
struct SmartArtPoint {
  std::string model_id;
  model::SmartArtNode node;
  bool operator==(const SmartArtPoint&) const = default;
};

// The text points reachable from the document point through parent-of connections, depth
// first in connection order, each once.
std::vector<SmartArtPoint> smartart_read_points(const PptxXmlElement& data_model);
// The non-blank paragraphs of a point's text element, joined by single spaces.
std::string smartart_point_text(std::span<const PptxXmlNode> t_children);
// (node index, relationship id) of each node's first picture, in scan order.
std::vector<std::pair<size_t, std::string>> smartart_picture_refs(const PptxXmlElement& data_model);

// The layout kind of a layout identifier and category.
std::string_view smartart_layout_kind(std::string_view layout_id, std::string_view category);
// The built-in layout identifier that names a kind (vList2's for an unknown kind).
std::string smartart_layout_urn(std::string_view kind);
// The 45 layout kinds, in table order.
std::span<const std::string_view> smartart_layout_kinds();
std::string_view smartart_style_kind(std::string_view quick_style_id);
std::string smartart_color_kind(std::string_view color_id);

// The text of the part that the relIds attribute names through the part's relationships;
// none when absent, missing, larger than 4 MiB or not UTF-8.
std::optional<std::string> pptx_read_related_text_part(const PartContext& part, const PptxXmlElement& rel_ids,
                                                       const OpcPackage& package, std::string_view attr);

// The diagram record; none when the data model yields no node. Pictures are left to the
// graphic-frame reader.
std::optional<model::SmartArt> pptx_read_smartart(ReadContext& ctx, const PartContext& part,
                                                  const PptxXmlElement& rel_ids, const PptxXmlElement& data_model);

}  // namespace quarvelin::pptx
