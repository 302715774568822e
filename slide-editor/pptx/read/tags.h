#pragma once
// Customer-data tags of a presentation, slide or shape, drawn from the read's tag budget.
#include <vector>

#include "slide-editor/model/shape.h"
#include "slide-editor/pptx/part_context.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/xml_tree.h"

namespace quarvelin::pptx {

// The tags of the tags parts that the element's first custDataLst names (at most 100).
std::vector<model::Tag> pptx_read_cust_data_tags(ReadContext& ctx, const PartContext& part, const PptxXmlElement& e);

}  // namespace quarvelin::pptx
