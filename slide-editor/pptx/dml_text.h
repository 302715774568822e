#pragma once
// DrawingML text bodies (txBody): body properties with autofit and warp, the
// list style, and paragraphs with their runs, line breaks, fields and inline
// math. Never fails, never logs.
#include <string>
#include <vector>

#include "slide-editor/model/text.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

inline constexpr size_t kMaxParagraphs = 100'000;

// At most 100,000 paragraphs. Text runs are cut at U+000A and U+000B into
// text and line-break runs while ctx.cut_run_budget lasts.
model::TextBody dml_read_text_body(ReadContext& ctx, const PartContext& part, const PptxXmlElement& tx_body);
model::Paragraph dml_read_paragraph(ReadContext& ctx, const PartContext& part, const PptxXmlElement& p);
// The attributes and children of a bodyPr.
model::BodyProps dml_read_body_props(const PptxXmlElement& body_pr);

// The element written as XML text with every declaration of the part in scope
// that it uses (root, then nested), so that it stands on its own.
std::string pptx_xml_element_to_string(const PartContext& part, const PptxXmlElement& e);

}  // namespace quarvelin::pptx
