#pragma once
// DrawingML run properties (rPr, endParaRPr, defRPr) and hyperlinks. Never
// fail, never log.
//
// Hyperlink targets are data: Url and Program targets are stored as text and
// nothing here opens, fetches or runs them.
#include <optional>

#include "slide-editor/model/text.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

model::RunProps dml_read_run_props(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e);

// The panose, pitchFamily and charset of a typeface element (latin, ea, cs, sym); none when it
// states none of them. The two bytes are signed in the markup (charset -128 is 128).
std::optional<model::TypefaceHint> dml_read_typeface_hint(const PptxXmlElement& e);

// hlinkClick, hlinkMouseOver, hlinkHover: none when the target cannot be
// established (unknown action, missing relationship, unregistered slide).
std::optional<model::Hyperlink> dml_read_hyperlink(ReadContext& ctx, const PartContext& part,
                                                   const PptxXmlElement& e);

}  // namespace quarvelin::pptx
