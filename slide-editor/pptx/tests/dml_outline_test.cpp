/*
 * Checks the readers for outlines, effects and shape frames by parsing short XML snippets and
 * comparing the resulting model values. Many cases pin down the difference between an attribute
 * that is absent, which stays unset or takes a default, and one that is present but unusable,
 * which falls back to a fixed value. Others fix which of two competing children wins, and the
 * conversion from file units to points, degrees and fractions.
 */
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/pptx/dml_outline.h"

namespace quarvelin::pptx {
namespace dml_outline_test {

using model::Color;

PptxXmlElement parse(const std::string& xml) {
  auto root = pptx_xml_parse(xml);
  EXPECT_TRUE(root.has_value()) << xml;
  return root ? std::move(*root) : PptxXmlElement();
}

// Uses a throwaway context and part with no package or relationships, which suits lines whose
// fills need no picture.
model::LineProps line(const std::string& xml) {
  ReadContext ctx;
  PartContext part;
  return dml_read_line(ctx, part, parse(xml));
}

TEST(DmlOutline, Attributes) {
  struct Case {
    const char* xml;
    std::optional<double> width;
    uint8_t cap;
    uint8_t compound;
  };
  // Marks an attribute that was not given, so it can be told apart from an explicit flat cap or
  // single compound.
  constexpr uint8_t U = model::kCodeUnset;
  // Widths are clamped to 0..2000 points: 50000000 / 12700 is about 3937 and becomes 2000, and
  // -100 becomes 0, but "abc" leaves the width unset. An unknown word does not stay unset:
  // "square" gives flat, since the file's word is "sq", and "double" gives single.
  const Case cases[] = {
      {R"(<ln w="12700"/>)", 1.0, U, U},
      {R"(<ln w="50000000"/>)", 2000.0, U, U},
      {R"(<ln w="-100"/>)", 0.0, U, U},
      {R"(<ln w="abc"/>)", std::nullopt, U, U},
      {R"(<ln cap="flat"/>)", std::nullopt, model::kLineCapFlat, U},
      {R"(<ln cap="square"/>)", std::nullopt, model::kLineCapFlat, U},
      {R"(<ln cap="sq"/>)", std::nullopt, model::kLineCapSquare, U},
      {R"(<ln cap="rnd"/>)", std::nullopt, model::kLineCapRound, U},
      {R"(<ln cmpd="dbl"/>)", std::nullopt, U, model::kCompoundDouble},
      {R"(<ln cmpd="double"/>)", std::nullopt, U, model::kCompoundSingle},
      {R"(<ln cmpd="tri"/>)", std::nullopt, U, model::kCompoundTriple},
  };
  for (const Case& c : cases) {
    const auto ln = line(c.xml);
    EXPECT_EQ(ln.width, c.width) << c.xml;
    EXPECT_EQ(ln.cap, c.cap) << c.xml;
    EXPECT_EQ(ln.compound, c.compound) << c.xml;
  }
}

TEST(DmlOutline, Children) {
  // The later dash element wins, whichever kind it is; the next snippet has them reversed. Lengths
  // are in 100000ths, so d is 1.0 and sp is 3.0.
  auto ln = line(R"(<ln><prstDash val="dash"/><custDash><ds d="100000" sp="300000"/></custDash></ln>)");
  EXPECT_EQ(ln.dash, model::LineDash(model::CustomDash{{{1.0, 3.0}}}));
  ln = line(R"(<ln><custDash><ds/></custDash><prstDash val="dash"/></ln>)");
  EXPECT_EQ(ln.dash, model::LineDash(model::PresetDash{"dash"}));
  EXPECT_EQ(line(R"(<ln><prstDash/></ln>)").dash, model::LineDash(model::PresetDash{"solid"}));
  EXPECT_EQ(line(R"(<ln><custDash><ds/></custDash></ln>)").dash, model::LineDash(model::CustomDash{{{1.0, 1.0}}}));
  std::string many = "<custDash>";
  // Of 70 dash pieces, 64 are kept.
  for (int i = 0; i < 70; ++i) many += "<ds/>";
  EXPECT_EQ(dml_read_custom_dash(parse(many + "</custDash>")).size(), 64u);

  // Missing end attributes become "none" and "med", and the later join, round, replaces miter.
  ln = line(R"(<ln><headEnd/><tailEnd type="triangle" w="lg"/><miter lim="8"/><round/></ln>)");
  EXPECT_EQ(ln.head_end, (model::LineEnd{"none", "med", "med"}));
  EXPECT_EQ(ln.tail_end, (model::LineEnd{"triangle", "lg", "med"}));
  EXPECT_EQ(ln.join, model::kLineJoinRound);

  EXPECT_EQ(line("<ln><noFill/></ln>").fill, model::Fill(model::NoFill{}));
  // The first fill child wins, unlike dashes and joins, where the last one does.
  EXPECT_EQ(line("<ln><solidFill/><gradFill/></ln>").fill, model::Fill(model::SolidFill{}));
  EXPECT_FALSE(line("<ln><prstDash/></ln>").fill);
}

TEST(DmlOutline, Effects) {
  // Neither algn value survives: the result equals a default Shadow.
  auto fx = dml_read_effects(parse(R"(<effectLst><outerShdw algn="tl"/><prstShdw prst="shdw1" algn="ctr"/></effectLst>)"));
  ASSERT_TRUE(fx.outer_shadow);
  EXPECT_EQ(*fx.outer_shadow, model::Shadow{});  // black, no blur, "b", rotates with shape

  // Negative radii become 0, but a negative distance is kept, so -12700 gives -1. Angles divide by
  // 60000: dir gives 45 and kx gives 1. The missing sy stays at full scale.
  fx = dml_read_effects(parse(R"(<effectLst><innerShdw/><softEdge/><reflection/><glow rad="-5"><prstClr val="red"/></glow>
      <outerShdw blurRad="-5" dist="-12700" dir="2700000" sx="50000" kx="60000" rotWithShape="0">
      <schemeClr val="accent1"/></outerShdw></effectLst>)"));
  ASSERT_TRUE(fx.inner_shadow && fx.outer_shadow && fx.glow);
  EXPECT_EQ(fx.inner_shadow->alignment, "");
  EXPECT_TRUE(fx.inner_shadow->inner);
  // An empty softEdge still sets the effect, with radius 0, rather than leaving it absent.
  EXPECT_EQ(fx.soft_edge, 0.0);
  EXPECT_EQ(fx.reflection, model::Reflection{});
  EXPECT_EQ(*fx.glow, (model::Glow{Color::preset("red"), 0}));
  const model::Shadow& s = *fx.outer_shadow;
  EXPECT_EQ(s.blur_radius, 0);
  EXPECT_EQ(s.distance, -1);
  EXPECT_EQ(s.direction, 45);
  EXPECT_EQ(s.scale_x, 0.5);
  EXPECT_EQ(s.scale_y, 1);
  EXPECT_EQ(s.skew_x, 1);
  EXPECT_FALSE(s.rotate_with_shape);
  EXPECT_EQ(s.color, Color::scheme(model::SchemeSlot::kAccent1));
  EXPECT_FALSE(fx.top_bevel);
  EXPECT_FALSE(fx.scene_xml);

  // Here the gradFill is taken although an empty solidFill comes first, unlike the fill of a line.
  fx = dml_read_effects(parse(R"(<effectLst><fillOverlay blend="mult"><solidFill/><gradFill/></fillOverlay></effectLst>)"));
  ASSERT_TRUE(fx.fill_overlay);
  EXPECT_EQ(*fx.fill_overlay, (model::FillOverlay{model::GradientFill{}, "mult"}));
  fx = dml_read_effects(parse(R"(<effectLst><fillOverlay><solidFill><srgbClr/></solidFill></fillOverlay>
      <fillOverlay><blipFill/></fillOverlay></effectLst>)"));
  EXPECT_FALSE(fx.fill_overlay);  // a later overlay without a usable fill clears it
}

TEST(DmlOutline, Frame) {
  // Offsets may be negative, and a zero width is kept. The rotation 5400000 / 60000 is 90 degrees.
  auto f = dml_read_xfrm(parse(R"(<xfrm rot="5400000" flipH="1"><off x="12700" y="-12700"/><ext cx="0" cy="254000"/></xfrm>)"));
  EXPECT_EQ(f.xfrm, (model::Xfrm{1, -1, 0, 20, 90, true, false}));
  EXPECT_FALSE(f.child_frame);
  // Exponent notation is accepted: 10000000 / 60000 is about 166.67.
  EXPECT_NEAR(dml_read_xfrm(parse(R"(<xfrm rot="1e7"/>)")).xfrm.rotation, 166.6667, 1e-3);
  // An unreadable rotation and a negative extent both become 0, which leaves the default frame.
  EXPECT_EQ(dml_read_xfrm(parse(R"(<xfrm rot="x"><ext cx="-5"/></xfrm>)")).xfrm, model::Xfrm{});
  // A child offset without a child extent does not make a child frame.
  EXPECT_FALSE(dml_read_xfrm(parse(R"(<xfrm><chOff x="1"/></xfrm>)")).child_frame);
  // With both present, the missing y reads as 0 and the negative cx is raised to 0, as for the
  // outer frame.
  f = dml_read_xfrm(parse(R"(<xfrm><chOff x="25400"/><chExt cx="-100" cy="12700"/></xfrm>)"));
  ASSERT_TRUE(f.child_frame);
  EXPECT_EQ(*f.child_frame, (model::Xfrm{2, 0, 0, 1, 0, false, false}));
}

}  // namespace dml_outline_test
}  // namespace quarvelin::pptx
