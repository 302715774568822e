/*
 * Builds chart markup as plain strings and turns a finished part into a model::Chart with the pptx
 * reader. Tests join the pieces into a whole part and hand it to chart_from_xml. Texts and colours
 * go in unescaped, so callers must pass text that is already valid XML.
 */
#include "deck_chart_xml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <span>

#include "slide-editor/pptx/read/chart/chart_reader.h"

namespace quarvelin::render::chart_testing {

std::string solid_fill(const std::string& color, const std::string& alpha) {
  return "<a:solidFill><a:srgbClr val='" + color + "'>" + (alpha.empty() ? "" : "<a:alpha val='" + alpha + "'/>") +
         "</a:srgbClr></a:solidFill>";
}

std::string text_props(const std::string& color) {
  // The string's shape picks the form: "C00000" is an srgbClr, "C00000/50000" splits into that
  // colour and alpha 50000, and "tx1" is a scheme name. Any six characters count as an srgbClr
  // value.
  const std::string fill = color.empty()                         ? ""
                           : color.size() == 6                   ? solid_fill(color)
                           : color.size() > 7 && color[6] == '/' ? solid_fill(color.substr(0, 6), color.substr(7))
                                                                 : "<a:solidFill><a:schemeClr val='" + color +
                                                                       "'/></a:solidFill>";
  return "<c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:defRPr sz='1000'>" + fill +
         "</a:defRPr></a:pPr><a:endParaRPr lang='en-US'/></a:p></c:txPr>";
}

std::string point_cache(const std::vector<std::string>& texts, bool numbers) {
  std::string out = numbers ? "<c:numCache><c:formatCode>General</c:formatCode>" : "<c:strCache>";
  out += "<c:ptCount val='" + std::to_string(texts.size()) + "'/>";
  for (std::size_t i = 0; i < texts.size(); ++i)
    out += "<c:pt idx='" + std::to_string(i) + "'><c:v>" + texts[i] + "</c:v></c:pt>";
  return out + (numbers ? "</c:numCache>" : "</c:strCache>");
}

model::Chart chart_from_xml(const std::string& xml) {
  auto chart = pptx::chart_read_part_bytes(std::span(reinterpret_cast<const std::uint8_t*>(xml.data()), xml.size()));
  // EXPECT and not ASSERT, whose bare return doesn't compile in a function that returns a value.
  EXPECT_TRUE(chart) << xml;
  return chart ? *chart : model::Chart{};
}

bool same_color(model::Rgba a, model::Rgba b, int tolerance) {
  // The tolerance is inclusive, so 100 and 102 match at 2; alpha isn't compared.
  const auto near = [&](int x, int y) { return std::abs(x - y) <= tolerance; };
  return near(model::rgba_red(a), model::rgba_red(b)) && near(model::rgba_green(a), model::rgba_green(b)) &&
         near(model::rgba_blue(a), model::rgba_blue(b));
}

}  // namespace quarvelin::render::chart_testing
