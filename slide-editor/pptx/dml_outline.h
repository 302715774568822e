#pragma once
// DrawingML outlines (ln), effect lists (effectLst) and frames (xfrm). Never
// fail, never log; unreadable values take their defaults.
#include <optional>
#include <vector>

#include "slide-editor/model/fill.h"
#include "slide-editor/model/geometry.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// The contexts serve picture fills of the outline. The ln's alignment is not read.
model::LineProps dml_read_line(ReadContext& ctx, const PartContext& part, const PptxXmlElement& ln);
model::LineEnd dml_read_line_end(const PptxXmlElement& e);
// At most 64 ds children.
std::vector<model::DashStop> dml_read_custom_dash(const PptxXmlElement& cust_dash);

model::Shadow dml_read_shadow(const PptxXmlElement& e, bool inner);
// Leaves the 3-D parts (top bevel, scene XML) absent.
model::EffectList dml_read_effects(const PptxXmlElement& effect_lst);

// A frame, with a group's child frame (chOff and chExt) when both are there.
struct DmlFrame {
  model::Xfrm xfrm;
  std::optional<model::Xfrm> child_frame;  // child offset and extent only
  bool operator==(const DmlFrame&) const = default;
};
DmlFrame dml_read_xfrm(const PptxXmlElement& xfrm);

}  // namespace quarvelin::pptx
