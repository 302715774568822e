#pragma once
// The JSON form in which a deck's shapes are shown to an assistant before it edits: one shape,
// a slide's shapes with chart pictures marked, a shape's paragraphs and one layout. Objects are
// written with sorted keys and floats keep a fraction (96.0).
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/json.h"
#include "office/shape_workers.h"
#include "office/slide_lookup.h"

namespace pelnor::office {

// (slide id, shape id) to the chart notes of a chart picture.
using ChartIndex = std::map<std::pair<std::uint32_t, std::uint32_t>, base::json::Json>;

base::json::Json pptx_describe_shape(const ShapeFacts& facts);
// Each shape described; one the index lists becomes kind "halvestrom_chart" with its `chart`.
base::json::Json pptx_describe_slide_shapes(const std::vector<ShapeFacts>& shapes, std::uint32_t slide_id,
                                            const ChartIndex& charts);
base::json::Json pptx_describe_paragraphs(const std::vector<ParagraphSummary>& paragraphs,
                                          std::optional<double> default_size_pt);
base::json::Json pptx_describe_layout(const LayoutEntry& layout);
// The facts of the spTree children at the indices, in their order. `shared` (of the package)
// may be kept over the slides of one pass; without it the slide reads its own.
std::vector<ShapeFacts> pptx_collect_shape_facts(EditedSlide& slide, const PptxPackage& package,
                                                 const std::vector<std::size_t>& indices,
                                                 DeckSharedParts* shared = nullptr);

}  // namespace pelnor::office
