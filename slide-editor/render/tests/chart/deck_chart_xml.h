#pragma once
// Pieces of chart parts as office programs write them, for tests that build a deck chart from its
// XML, and the chart read back from such a part.
#include <string>
#include <vector>

#include "slide-editor/model/chart.h"
#include "slide-editor/model/color.h"

namespace quarvelin::render::chart_testing {

// An a:solidFill of an srgbClr value, with an alpha (in thousandths of a percent) when given.
std::string solid_fill(const std::string& color, const std::string& alpha = {});
// A c:txPr stating a 10 pt size and, when given, a colour: an srgbClr value, that value, "/" and
// its alpha, or a scheme colour's name.
std::string text_props(const std::string& color = {});
// A c:numCache (numbers) or c:strCache of the texts.
std::string point_cache(const std::vector<std::string>& texts, bool numbers);
// The chart of a chart part's XML; a part the reader refuses fails the test and gives an empty chart.
model::Chart chart_from_xml(const std::string& xml);
// Whether each channel of two colours lies within `tolerance` of the other's.
bool same_color(model::Rgba a, model::Rgba b, int tolerance);

}  // namespace quarvelin::render::chart_testing
