#pragma once
// The style lists of a theme's format scheme.
#include <span>
#include <vector>

#include "slide-editor/model/fill.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// The first 16 child elements of `fillStyleLst` or `bgFillStyleLst`, each read
// as a fill; elements that are no fill are dropped but still count.
std::vector<model::Fill> theme_read_fill_styles(std::span<const PptxXmlNode> nodes, ReadContext& ctx,
                                                const PartContext& part);
// The first 16 `ln` children of `lnStyleLst`.
std::vector<model::LineProps> theme_read_line_styles(std::span<const PptxXmlNode> nodes, ReadContext& ctx,
                                                     const PartContext& part);
// One `effectStyle`: its `effectLst`, the top bevel of its `sp3d` ("circle"
// without a preset) and its `scene3d` and `sp3d` children kept as XML text
// with the part's root declarations.
model::EffectList theme_read_effect_style(const PptxXmlElement& effect_style, const PartContext& part);
// The first 16 `effectStyle` children of `effectStyleLst`.
std::vector<model::EffectList> theme_read_effect_styles(std::span<const PptxXmlNode> nodes, const PartContext& part);

}  // namespace quarvelin::pptx
