#pragma once
// A graphic frame's `tbl` element as a model table.
#include "slide-editor/model/table.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

inline constexpr size_t kMaxTableRows = 1'000;
inline constexpr size_t kMaxRowCells = 1'000;
inline constexpr uint32_t kMaxCellSpan = 1'000;

// Never refuses a table: missing parts take their defaults, lists are bounded and
// rows are fitted to the grid.
model::Table pptx_read_table(ReadContext& ctx, const PartContext& part, const PptxXmlElement& tbl);

}  // namespace quarvelin::pptx
