#include "slide-editor/pptx/dml_list_style.h"

#include <algorithm>

#include "slide-editor/pptx/dml_paragraph.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {

std::optional<unsigned> dml_list_level_number(std::string_view name) {
  if (!name.starts_with("lvl") || !name.ends_with("pPr") || name.size() <= 6) return std::nullopt;
  const auto value = xml_name_number(name.substr(3, name.size() - 6), 9);
  if (!value || *value < 1) return std::nullopt;
  return value;
}

model::ListStyle dml_read_list_style(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e) {
  model::ListStyle out;
  // The levels are large records: size the list once, to the deepest level given.
  unsigned deepest = 0;
  for (const PptxXmlNode& node : e.children) {
    const PptxXmlElement* c = node.element();
    if (!c) continue;
    if (const auto number = dml_list_level_number(pptx_xml_local_name(*c))) deepest = std::max(deepest, *number);
  }
  out.levels.reserve(deepest);
  for (const PptxXmlNode& node : e.children) {
    const PptxXmlElement* c = node.element();
    if (!c) continue;
    const auto number = dml_list_level_number(pptx_xml_local_name(*c));
    if (!number) continue;
    // The record carries its defRPr (empty without one); its own lvl is not used.
    model::list_style_set_level(out, *number - 1, dml_read_paragraph_props(ctx, part, *c).props);
  }
  return out;
}

}  // namespace quarvelin::pptx
