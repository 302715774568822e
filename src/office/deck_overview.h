#pragma once
// The description of a deck that an assistant reads before it edits: slide size, layouts, and
// per slide its layout, shapes (chart pictures marked) and notes flag, with layout warnings.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "office/package_edit.h"
#include "slides/slide_layout_check.h"

namespace quarvelin::model {
struct Presentation;
}

namespace pelnor::office {

// Only reads the package: slides are opened into private copies. An empty filter describes
// every slide, else the listed numbers in deck order. A slide that does not open carries
// `error` and does not fail the call. Errors: those of the picture scan and the slide list.
// `drawn`, the same deck as the slide renderer reads it, lets the layout warnings measure text
// as it is drawn; without it they estimate.
base::Result<base::json::Json> pptx_inspect_presentation(const PptxPackage& package, std::string_view file_id,
                                                         const std::vector<std::uint64_t>& slide_numbers,
                                                         const quarvelin::model::Presentation* drawn = nullptr);
// The same with the text measured by `measured` where it answers (estimated elsewhere).
base::Result<base::json::Json> pptx_inspect_presentation(const PptxPackage& package, std::string_view file_id,
                                                         const std::vector<std::uint64_t>& slide_numbers,
                                                         const slides::TextFitLookup& measured);

// Adds to each described slide's layout warnings what its charts leave out for want of room,
// as the slide renderer draws them in `drawn` (a chart is a top-level shape of a drawn slide
// with the described slide's id and the shape's id and name); slides `drawn` does not hold are
// left as they are.
void pptx_chart_left_out_warnings(base::json::Json& slides, const quarvelin::model::Presentation& drawn);

}  // namespace pelnor::office
