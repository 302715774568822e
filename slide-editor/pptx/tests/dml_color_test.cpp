/*
 * Feeds small XML snippets to the colour readers and compares the model colour that comes back: a
 * base value plus an ordered list of transforms. Snippets go through parse, then through
 * dml_read_color for an element that is itself a colour, or dml_read_first_color for a parent that
 * holds one. Malformed values still give a colour with a fallback base, while an element that is
 * no colour gives an empty optional. The cases share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/pptx/dml_color.h"

namespace quarvelin::pptx {
namespace dml_color_test {

using model::Color;
using model::ColorTransformKind;
using model::rgba;

// A parse failure is recorded as non-fatal and an empty element is returned, so the caller carries
// on to its own assertions instead of dereferencing an empty optional.
PptxXmlElement parse(const std::string& xml) {
  auto root = pptx_xml_parse(xml);
  EXPECT_TRUE(root.has_value()) << xml;
  return root ? std::move(*root) : PptxXmlElement();
}

std::optional<Color> color_of(const std::string& xml) { return dml_read_color(parse(xml)); }

TEST(DmlColor, BaseValues) {
  struct Case {
    const char* xml;
    model::ColorBase base;
  };
  // Unusable hex falls back to black, as "red" and the five-digit "12345" do; eight digits carry
  // alpha last, so 80 gives 128. Percentages are in thousandths, so 150000 clamps to full red, but
  // "50%" reads as 0. Hue is in 60000ths of a degree: 21600000 is 360 degrees and gives the same
  // red as 0. An unknown scheme slot becomes kTx1, whereas an unknown preset name is kept as
  // written.
  const Case cases[] = {
      {R"(<srgbClr/>)", model::SrgbColor{rgba(0, 0, 0)}},
      {R"(<srgbClr val="FF0000"/>)", model::SrgbColor{rgba(255, 0, 0)}},
      {R"(<srgbClr val="#ff0000"/>)", model::SrgbColor{rgba(255, 0, 0)}},
      {R"(<srgbClr val="F00"/>)", model::SrgbColor{rgba(255, 0, 0)}},
      {R"(<srgbClr val="FF000080"/>)", model::SrgbColor{rgba(255, 0, 0, 128)}},
      {R"(<srgbClr val="red"/>)", model::SrgbColor{rgba(0, 0, 0)}},
      {R"(<srgbClr val="12345"/>)", model::SrgbColor{rgba(0, 0, 0)}},
      // 0.5 through the sRGB curve is 0.7354, which rounds to 188.
      {R"(<scrgbClr r="100000" g="50000" b="0"/>)", model::SrgbColor{rgba(255, 188, 0)}},
      {R"(<scrgbClr r="150000" g="0" b="0"/>)", model::SrgbColor{rgba(255, 0, 0)}},
      {R"(<scrgbClr r="50%" g="0" b="0"/>)", model::SrgbColor{rgba(0, 0, 0)}},
      {R"(<hslClr hue="0" sat="100000" lum="50000"/>)", model::SrgbColor{rgba(255, 0, 0)}},
      {R"(<hslClr hue="21600000" sat="100000" lum="50000"/>)", model::SrgbColor{rgba(255, 0, 0)}},
      {R"(<sysClr val="window"/>)", model::SystemColor{"window", rgba(255, 255, 255)}},
      {R"(<sysClr val="windowText"/>)", model::SystemColor{"windowText", rgba(0, 0, 0)}},
      {R"(<sysClr val="btnFace"/>)", model::SystemColor{"btnFace", rgba(0, 0, 0)}},
      {R"(<sysClr/>)", model::SystemColor{"windowText", rgba(0, 0, 0)}},
      {R"(<sysClr val="window" lastClr="C0C0C0"/>)", model::SystemColor{"window", rgba(192, 192, 192)}},
      {R"(<schemeClr val="accent2"/>)", model::SchemeColor{model::SchemeSlot::kAccent2}},
      {R"(<schemeClr val="accent7"/>)", model::SchemeColor{model::SchemeSlot::kTx1}},
      {R"(<schemeClr/>)", model::SchemeColor{model::SchemeSlot::kTx1}},
      {R"(<prstClr/>)", model::PresetColor{"black"}},
      {R"(<prstClr val="notAColour"/>)", model::PresetColor{"notAColour"}},
      {R"(<a:schemeClr val="bg1"/>)", model::SchemeColor{model::SchemeSlot::kBg1}},
  };
  for (const Case& c : cases) {
    const auto color = color_of(c.xml);
    ASSERT_TRUE(color.has_value()) << c.xml;
    EXPECT_EQ(color->base, c.base) << c.xml;
    EXPECT_TRUE(color->transforms.empty()) << c.xml;
  }
  // Names are case-sensitive, and a non-colour element must give nothing rather than the black
  // fallback.
  EXPECT_FALSE(color_of(R"(<SchemeClr val="accent1"/>)"));
  EXPECT_FALSE(color_of(R"(<solidFill/>)"));
}

TEST(DmlColor, Transforms) {
  // The unknown child between the two is skipped, and document order is kept in the list.
  auto c = color_of(R"(<srgbClr val="112233"><lumMod val="75000"/><unknown/><lumOff val="25000"/></srgbClr>)");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->transforms, (std::vector<model::ColorTransform>{{ColorTransformKind::kLumMod, 75000},
                                                               {ColorTransformKind::kLumOff, 25000}}));

  // Of 40 children with values 0 to 39, the first 32 are kept, so the last kept value is 31.
  std::string many = "<schemeClr val=\"tx1\">";
  for (int i = 0; i < 40; ++i) many += "<alpha val=\"" + std::to_string(i) + "\"/>";
  c = color_of(many + "</schemeClr>");
  ASSERT_TRUE(c);
  ASSERT_EQ(c->transforms.size(), 32u);
  EXPECT_EQ(c->transforms.back().value, 31);

  // Unrecognised children count towards the 32 examined.
  std::string skipped = "<prstClr val=\"red\">";
  // Text nodes are not counted: 31 x elements leave room for tint as the 32nd, and shade is the
  // 33rd. Counting the text too would use up the limit before tint.
  for (int i = 0; i < 31; ++i) skipped += "<x/>text";
  c = color_of(skipped + "<tint val=\"1\"/><shade val=\"2\"/></prstClr>");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->transforms, (std::vector<model::ColorTransform>{{ColorTransformKind::kTint, 1}}));

  // Values beyond 32 bits saturate at the int limits, a missing val reads as 0, and the hue child
  // adds no transform. The base has no val either, yet its transforms are still read.
  c = color_of(R"(<srgbClr><alpha val="5000000000"/><alpha val="-5000000000"/><comp/><hue val="3"/></srgbClr>)");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->transforms, (std::vector<model::ColorTransform>{{ColorTransformKind::kAlpha, 2147483647},
                                                               {ColorTransformKind::kAlpha, -2147483647 - 1},
                                                               {ColorTransformKind::kComp, 0}}));
}

TEST(DmlColor, FirstColorChild) {
  // Text and extLst are passed over, and the first colour in document order wins over the later
  // srgbClr.
  auto c = dml_read_first_color(parse(R"(<solidFill>t<extLst/><prstClr val="red"/><srgbClr val="00FF00"/></solidFill>)"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->base, model::ColorBase(model::PresetColor{"red"}));
  EXPECT_FALSE(dml_read_first_color(parse(R"(<solidFill><extLst/>text</solidFill>)")));
}

}  // namespace dml_color_test
}  // namespace quarvelin::pptx
