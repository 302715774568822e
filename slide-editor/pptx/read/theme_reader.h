#pragma once
// A theme part read into the model's Theme; what is missing keeps the default theme's value.
#include "slide-editor/model/theme.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

model::Theme theme_read(ReadContext& ctx, const PartContext& part, const PptxXmlElement& root);
// A majorFont or minorFont (null: an empty collection).
model::FontCollection theme_read_font_collection(const PptxXmlElement* e);
// The theme of a master part's first theme relationship; the default theme when it cannot
// be read.
model::Theme theme_for_master(ReadContext& ctx, const PartContext& master_part);

}  // namespace quarvelin::pptx
