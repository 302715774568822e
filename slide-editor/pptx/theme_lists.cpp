/*
 * Reads a theme's fill, line and effect lists by handing each node span to one list walker,
 * xml_read_list, with an element filter, a cap of 16 and a callback that reads one entry. The fill
 * callback may refuse an entry, while the line and effect callbacks yield a value for every
 * element they are given. The effect reader also gathers the 3-D settings, which sit beside the
 * effect list in the XML.
 */
#include "slide-editor/pptx/theme_lists.h"

#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/dml_outline.h"
#include "slide-editor/pptx/kept_xml.h"
#include "slide-editor/pptx/list_walk.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {

std::vector<model::Fill> theme_read_fill_styles(std::span<const PptxXmlNode> nodes, ReadContext& ctx,
                                                const PartContext& part) {
  return xml_read_list<model::Fill>(nodes, {.name = {}, .any_element = true, .limit = 16},
                                    [&](const PptxXmlElement& e) { return dml_read_fill_choice(ctx, part, e); });
}

std::vector<model::LineProps> theme_read_line_styles(std::span<const PptxXmlNode> nodes, ReadContext& ctx,
                                                     const PartContext& part) {
  return xml_read_list<model::LineProps>(nodes, {.name = "ln", .limit = 16}, [&](const PptxXmlElement& e) {
    return std::optional<model::LineProps>(dml_read_line(ctx, part, e));
  });
}

model::EffectList theme_read_effect_style(const PptxXmlElement& effect_style, const PartContext& part) {
  model::EffectList out;
  // The result replaces the whole of out, so this runs before the bevel and the kept XML are
  // added; run later, it would wipe them.
  if (const PptxXmlElement* lst = pptx_xml_child(effect_style, "effectLst")) out = dml_read_effects(*lst);
  if (const PptxXmlElement* bevel = pptx_xml_child_path(effect_style, {"sp3d", "bevelT"})) {
    out.top_bevel = std::string(pptx_xml_attr(*bevel, "prst").value_or("circle"));
  }
  std::string kept = xml_children_to_strings(effect_style.children, part.root_ns);
  if (!kept.empty()) out.scene_xml = std::move(kept);
  return out;
}

std::vector<model::EffectList> theme_read_effect_styles(std::span<const PptxXmlNode> nodes, const PartContext& part) {
  return xml_read_list<model::EffectList>(nodes, {.name = "effectStyle", .limit = 16}, [&](const PptxXmlElement& e) {
    return std::optional<model::EffectList>(theme_read_effect_style(e, part));
  });
}

}  // namespace quarvelin::pptx
