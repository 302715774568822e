/*
 * Checks how the fill, line and effect styles of a theme are read from parsed elements. The
 * documents are written as text, parsed by a small helper and handed to the readers as child lists
 * or single elements. Counts pin the limit of sixteen per list, and the effect tests also compare
 * the XML that is kept.
 */
#include "slide-editor/pptx/theme_lists.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvelin::pptx {
namespace theme_lists_test {

PptxXmlElement parse(const std::string& xml) {
  auto r = pptx_xml_parse(xml);
  EXPECT_TRUE(r.has_value()) << xml;
  return r ? std::move(*r) : PptxXmlElement();
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(PptxThemeLists, FillAndLineStyles) {
  ReadContext ctx;
  const PartContext part;
  const std::string fills = "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:noFill/><a:grpFill/>";
  // The extLst is passed over, while grpFill counts as a fill beside the other two.
  EXPECT_EQ(theme_read_fill_styles(parse("<a:fillStyleLst><a:extLst/>" + fills + "</a:fillStyleLst>").children, ctx, part).size(), 3u);
  // Sixteen elements that are no fill use the list up.
  EXPECT_TRUE(theme_read_fill_styles(parse("<l>" + repeat("<a:extLst/>", 16) + fills + "</l>").children, ctx, part).empty());
  // The space after each line becomes a text node. Text does not use up the list, or just eight of
  // the sixteen places would hold lines.
  EXPECT_EQ(theme_read_line_styles(parse("<l>" + repeat("<a:ln w=\"12700\"/> ", 20) + "</l>").children, ctx, part).size(), 16u);
}

TEST(PptxThemeLists, EffectStyles) {
  PartContext part;
  // The root's declarations are copied onto each kept element, so the fragment can be parsed apart
  // from its part.
  part.root_ns = {{"xmlns:a", "A"}};
  const auto style = theme_read_effect_style(
      parse("<a:effectStyle><a:effectLst/><a:scene3d><a:camera/></a:scene3d><a:sp3d><a:bevelT w=\"1\"/></a:sp3d>"
            "</a:effectStyle>"),
      part);
  // A bevelT without prst means "circle"; with no bevelT the value stays unset.
  EXPECT_EQ(style.top_bevel, "circle");
  EXPECT_EQ(style.scene_xml,
            "<a:scene3d xmlns:a=\"A\"><a:camera/></a:scene3d><a:sp3d xmlns:a=\"A\"><a:bevelT w=\"1\"/></a:sp3d>");

  const auto no_bevel = theme_read_effect_style(parse("<a:effectStyle><a:sp3d/></a:effectStyle>"), part);
  EXPECT_EQ(no_bevel.top_bevel, std::nullopt);
  EXPECT_EQ(no_bevel.scene_xml, "<a:sp3d xmlns:a=\"A\"/>");
  const auto preset = theme_read_effect_style(
      parse("<a:effectStyle><a:sp3d><a:bevelT prst=\"angle\"/></a:sp3d></a:effectStyle>"), part);
  EXPECT_EQ(preset.top_bevel, "angle");
  const auto plain = theme_read_effect_style(parse("<a:effectStyle/>"), part);
  EXPECT_EQ(plain.scene_xml, std::nullopt);

  EXPECT_EQ(theme_read_effect_styles(parse("<l>" + repeat("<a:effectStyle/>", 20) + "</l>").children, part).size(), 16u);
}

}  // namespace theme_lists_test
}  // namespace quarvelin::pptx
