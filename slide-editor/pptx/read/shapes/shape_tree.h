#pragma once
// The shape tree of a master, layout, slide or notes page read into model shapes: ids kept
// where the file's are usable, properties, text, pictures, connectors and groups.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "slide-editor/model/shape.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

inline constexpr uint32_t kMaxTreeShapes = 20'000;
inline constexpr unsigned kMaxGroupDepth = 32;

// The bookkeeping of one shape tree.
struct ShapeTreeState {
  std::unordered_set<uint32_t> used_ids;          // ids given out in this tree
  std::unordered_map<uint32_t, uint32_t> id_map;  // file id -> id in the model
  uint32_t shape_count = 0;
  bool renumber_all = false;  // give every shape a fresh id
};

// The children of a tree element (spTree, grpSp) as shapes, in order; at depth 0 connector
// links then follow renumbered ids.
std::vector<model::Shape> pptx_read_shape_tree(ReadContext& ctx, const PartContext& part, ShapeTreeState& state,
                                               const PptxXmlElement& tree, unsigned depth);
// The picture shapes of a slide's controls.
std::vector<model::Shape> pptx_read_controls(ReadContext& ctx, const PartContext& part, ShapeTreeState& state,
                                             const PptxXmlElement& controls);
// A new shape with its id and non-visual properties (nvSpPr, nvPicPr ...; null: none).
model::Shape pptx_read_nv_props(ReadContext& ctx, const PartContext& part, ShapeTreeState& state,
                                const PptxXmlElement* nv);
// Fills frame, geometry, fill, outline and effects from spPr.
void pptx_read_shape_props(ReadContext& ctx, const PartContext& part, model::Shape& shape, const PptxXmlElement& sp_pr);
model::ShapeStyle pptx_read_shape_style(const PptxXmlElement& style);
model::Shape pptx_read_connector(ReadContext& ctx, const PartContext& part, ShapeTreeState& state,
                                 const PptxXmlElement& cxn_sp);
model::Shape pptx_read_picture(ReadContext& ctx, const PartContext& part, ShapeTreeState& state,
                               const PptxXmlElement& pic);
// A contentPart as a 3-D model shape; none when it is not one (or its part is missing,
// which is logged).
std::optional<model::Shape> pptx_read_content_part(ReadContext& ctx, const PartContext& part, ShapeTreeState& state,
                                                   const PptxXmlElement& content_part);
// An AlternateContent block met among shapes: the 3-D model of its Choice with the
// Fallback's image as poster, else the Fallback's picture; none without either.
std::optional<model::Shape> pptx_read_alternate_content(ReadContext& ctx, const PartContext& part,
                                                        ShapeTreeState& state, const PptxXmlElement& block);
// The first contentPart at or below `e`, down to 16 levels below it.
const PptxXmlElement* find_content_part(const PptxXmlElement& e, unsigned depth);
// A graphicFrame: a table, else an object frame keeping its graphic data, label,
// related media and preview picture (read/shapes/graphic_frame.cpp). Never fails.
model::Shape pptx_read_graphic_frame(ReadContext& ctx, const PartContext& part, ShapeTreeState& state,
                                     const PptxXmlElement& frame, unsigned depth);
// Connector links rewritten through the tree's id map; links to ids not in it dropped.
void pptx_remap_connector_links(std::vector<model::Shape>& shapes, const ShapeTreeState& state, unsigned depth);

}  // namespace quarvelin::pptx
