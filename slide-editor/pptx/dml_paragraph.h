#pragma once
// DrawingML paragraph properties (a paragraph's pPr, a list level's lvlNpPr):
// alignment, margins, spacing, bullets, tab stops and the default run
// properties. Never fails, never logs.
#include <cstdint>
#include <optional>
#include <vector>

#include "slide-editor/model/text.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

struct DmlParagraphProps {
  model::ParagraphProps props;  // defRPr, when present, in props.default_run_props
  std::optional<uint8_t> level;  // lvl, 0..8
  bool has_default_run_props = false;
};

DmlParagraphProps dml_read_paragraph_props(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e);
// The tab children of a tabLst, at most 64.
std::vector<model::TabStop> dml_read_tab_stops(const PptxXmlElement& tab_lst);

}  // namespace quarvelin::pptx
