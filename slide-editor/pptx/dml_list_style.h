#pragma once
// DrawingML list styles: lstStyle, defaultTextStyle, a master's title, body
// and other styles. Never fails, never logs.
#include <optional>
#include <string_view>

#include "slide-editor/model/text.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// Children lvl1pPr .. lvl9pPr (the number may carry one '+' and leading
// zeros) at levels 0..8; a later child of a level replaces an earlier one.
model::ListStyle dml_read_list_style(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e);

// The level number of a "lvl<N>pPr" name, 1..9, or none.
std::optional<unsigned> dml_list_level_number(std::string_view local_name);

}  // namespace quarvelin::pptx
