/*
 * Runs fill snippets through the fill readers against a tiny in-memory package, and checks both
 * the returned model fill and the media list that picture fills leave in the context. The fixture
 * supplies the package, a slide part with its relationships and the shared context. A picture goes
 * from its relationship id to a part name or link, then into the media list, and the fill stores
 * only the item's id. Because the list grows with successive reads, checks on its size or last
 * item depend on the order of calls within a test. The last test calls the interning functions
 * directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/media_intern.h"

namespace quarvelin::pptx {
namespace dml_fill_test {

using model::Color;
using model::rgba;

PptxXmlElement parse(const std::string& xml) {
  auto root = pptx_xml_parse(xml);
  EXPECT_TRUE(root.has_value()) << xml;
  return root ? std::move(*root) : PptxXmlElement();
}

// Target and resolved get the same string, which is enough here because the fixture gives full
// part names or whole links.
Relationship rel(std::string id, std::string resolved, bool external = false) {
  return Relationship{std::move(id), "image", "", resolved, resolved, external};
}

// A fresh fixture is built for each test, so the media list starts empty every time.
struct FillFixture : ::testing::Test {
  FillFixture() {
    package.add("ppt/media/image1.png", {0x89, 'P', 'N', 'G'});
    package.add("ppt/media/layer.wdp", {1, 2});
    // The context keeps a pointer to the member package, so the two have to live and die together
    // in the fixture.
    ctx.package = &package;
    // The rMissing target is deliberately absent from the package, to exercise the fallback to a
    // link.
    part = PartContext("ppt/slides/slide1.xml",
                       {rel("rImg", "ppt/media/image1.png"), rel("rLayer", "ppt/media/layer.wdp"),
                        rel("rMissing", "ppt/media/none.png"), rel("rExt", "http://example.com/a.png", true),
                        rel("rPasswd", "file:///etc/passwd", true), rel("rUnc", "\\\\host\\share\\a.png", true)});
  }
  // Reads through the shared context, so a call with a picture may add to ctx.media.
  std::optional<model::Fill> fill(const std::string& xml) { return dml_read_fill_choice(ctx, part, parse(xml)); }

  OpcPackage package;
  ReadContext ctx;
  PartContext part;
};

TEST_F(FillFixture, FillChoice) {
  // The first fill child wins, and a solidFill without a colour is opaque black.
  EXPECT_EQ(dml_read_fill_in(ctx, part, parse("<spPr><solidFill/><gradFill/></spPr>")),
            model::Fill(model::SolidFill{Color::srgb(model::kOpaqueBlack)}));
  // No fill child gives an empty optional, which is not the same as an explicit noFill.
  EXPECT_FALSE(dml_read_fill_in(ctx, part, parse("<spPr><prstGeom/><ln/></spPr>")));
  EXPECT_EQ(fill("<noFill/>"), model::Fill(model::NoFill{}));
  EXPECT_EQ(fill("<grpFill/>"), model::Fill(model::GroupFill{}));
  EXPECT_FALSE(fill("<NoFill/>"));
  EXPECT_EQ(fill("<pattFill/>"), model::Fill(model::PatternFill{}));
  const auto patt = fill(R"(<pattFill prst="dkUpDiag"><fgClr><schemeClr val="accent1"/></fgClr></pattFill>)");
  ASSERT_TRUE(patt);
  const auto& p = std::get<model::PatternFill>(*patt);
  EXPECT_EQ(p.preset, "dkUpDiag");
  EXPECT_EQ(p.foreground, Color::scheme(model::SchemeSlot::kAccent1));
  // The snippet has no bgClr, so the background takes its white default.
  EXPECT_EQ(p.background, Color::srgb(model::kOpaqueWhite));
}

TEST_F(FillFixture, Gradient) {
  auto g = dml_read_gradient_fill(parse("<gradFill/>"));
  EXPECT_EQ(g, model::GradientFill{});
  EXPECT_EQ(std::get<model::LinearShade>(g.shade), (model::LinearShade{90, false}));

  // Positions are clamped to 0..1 and sorted with ties in document order: 150000 becomes 1 and
  // lands after the stop already there, while -5000 and the missing pos become 0 and follow the
  // stop at 0. Stops without a colour are black. The angle 27000000 / 60000 = 450 is not wrapped
  // to 90, and tileRect clamps -20 and 20 to -10 and 10.
  g = dml_read_gradient_fill(parse(R"(<gradFill rotWithShape="0"><gsLst>
      <gs pos="100000"><srgbClr val="000001"/></gs><gs pos="0"><srgbClr val="000002"/></gs>
      <gs pos="50000"><srgbClr val="000003"/></gs><gs pos="50000"><srgbClr val="000004"/></gs>
      <gs pos="150000"/><gs pos="-5000"/><gs/></gsLst>
      <path/><lin ang="27000000" scaled="1"/><tileRect l="-2000000" r="2000000"/></gradFill>)"));
  std::vector<std::pair<double, model::Rgba>> got;
  for (const auto& s : g.stops) {
    got.emplace_back(s.position, std::get<model::SrgbColor>(s.color.base).value);
  }
  const std::vector<std::pair<double, model::Rgba>> want = {
      {0, rgba(0, 0, 2)},   {0, rgba(0, 0, 0)},   {0, rgba(0, 0, 0)},  {0.5, rgba(0, 0, 3)},
      {0.5, rgba(0, 0, 4)}, {1, rgba(0, 0, 1)},   {1, rgba(0, 0, 0)}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(std::get<model::LinearShade>(g.shade), (model::LinearShade{450, true}));
  EXPECT_EQ(g.tile_rect, (model::RelativeRect{-10, 0, 10, 0}));
  EXPECT_FALSE(g.rotate_with_shape);

  // A path element without a path attribute counts as "circle".
  g = dml_read_gradient_fill(parse(R"(<gradFill><path><fillToRect l="50000" t="50000"/></path></gradFill>)"));
  EXPECT_EQ(std::get<model::PathShade>(g.shade), (model::PathShade{"circle", {0.5, 0.5, 0, 0}}));

  // Of 300 stops, 256 are kept.
  std::string many = "<gradFill><gsLst>";
  for (int i = 0; i < 300; ++i) many += "<gs/>";
  EXPECT_EQ(dml_read_gradient_fill(parse(many + "</gsLst></gradFill>")).stops.size(), 256u);
}

TEST_F(FillFixture, PictureFill) {
  auto f = fill(R"(<blipFill><blip r:embed="rImg"/></blipFill>)");
  ASSERT_TRUE(f);
  // This refers into f, so it may be used only until f is assigned again.
  const auto& b = std::get<model::BlipFill>(*f);
  EXPECT_EQ(b.placement, model::BlipPlacement(model::BlipTile{}));  // the default tile
  ASSERT_EQ(ctx.media.size(), 1u);
  EXPECT_EQ(b.media, ctx.media[0].id);
  EXPECT_EQ(ctx.media[0].content_type, "image/png");
  EXPECT_EQ(ctx.media[0].name, "image1.png");
  // The same part again gives the same item; read alone, no default tile.
  const auto alone = dml_read_blip_fill(ctx, part, parse(R"(<blipFill><blip r:embed="rImg"/></blipFill>)"));
  // The same part is found again, so the id matches and the list does not grow. The missing
  // placement reads as stretch here, where the fill choice reader gave a tile.
  ASSERT_TRUE(alone);
  EXPECT_EQ(alone->media, b.media);
  EXPECT_EQ(alone->placement, model::BlipPlacement(model::BlipStretch{}));
  EXPECT_EQ(ctx.media.size(), 1u);

  // An id with no relationship, or no blip at all, turns the picture fill into an explicit NoFill.
  EXPECT_EQ(fill(R"(<blipFill><blip r:embed="rNone"/></blipFill>)"), model::Fill(model::NoFill{}));
  EXPECT_EQ(fill(R"(<blipFill/>)"), model::Fill(model::NoFill{}));
  // A missing part falls back to r:link.
  f = fill(R"(<blipFill><blip r:embed="rMissing" r:link="rExt"/><stretch/></blipFill>)");
  ASSERT_TRUE(f);
  EXPECT_EQ(ctx.media.back().link, "http://example.com/a.png");

  // Amounts are in 100000ths: 70000 gives 0.7, and a contrast of -150000 clamps to -1. Missing
  // attributes give alpha 1 and threshold 0.5. The unknown child in duotone is ignored, leaving a
  // valid pair. In srcRect the left side -20 clamps to -10 but the right side 1.5 clamps to 1, a
  // tighter upper limit than tileRect has.
  f = fill(R"(<blipFill rotWithShape="0"><blip r:embed="rImg"><lum bright="70000" contrast="-150000"/>
      <alphaModFix/><biLevel/><grayscl/><alphaInv/>
      <duotone><prstClr val="black"/><srgbClr val="FFFFFF"/><x/></duotone>
      <clrChange><clrFrom><srgbClr val="FFFFFF"><alpha val="0"/></srgbClr></clrFrom></clrChange></blip>
      <srcRect r="150000" l="-2000000"/><stretch><fillRect t="20000"/></stretch>
      <tile tx="12700" sx="50000"/></blipFill>)");
  ASSERT_TRUE(f);
  const auto& full = std::get<model::BlipFill>(*f);
  EXPECT_FALSE(full.rotate_with_shape);
  EXPECT_DOUBLE_EQ(full.brightness, 0.7);
  EXPECT_DOUBLE_EQ(full.contrast, -1.0);
  EXPECT_EQ(full.alpha, 1.0);
  EXPECT_EQ(full.bi_level_threshold, 0.5);
  EXPECT_TRUE(full.grayscale);
  EXPECT_TRUE(full.alpha_invert);
  ASSERT_TRUE(full.duotone);
  EXPECT_EQ(full.duotone->first, Color::preset("black"));
  // The alpha transform on clrFrom has no effect on the key.
  EXPECT_EQ(full.color_key, rgba(255, 255, 255));
  EXPECT_EQ(full.source_rect, (model::RelativeRect{-10, 0, 1, 0}));
  // Offsets are in EMU, 12700 to a point, so tx gives 1.
  model::BlipTile tile;
  tile.offset_x = 1;
  tile.scale_x = 0.5;
  EXPECT_EQ(full.placement, model::BlipPlacement(tile));  // tile beats stretch

  // Duotone needs exactly two colours, so three give none, and a scheme colour gives no colour
  // key.
  f = fill(R"(<blipFill><blip r:embed="rImg"><duotone><srgbClr/><srgbClr/><srgbClr/></duotone>
      <clrChange><clrFrom><schemeClr val="bg1"/></clrFrom></clrChange></blip><stretch/></blipFill>)");
  ASSERT_TRUE(f);
  EXPECT_FALSE(std::get<model::BlipFill>(*f).duotone);
  EXPECT_FALSE(std::get<model::BlipFill>(*f).color_key);
}

TEST_F(FillFixture, ArtisticEffectLayer) {
  const auto b = dml_read_blip_fill(ctx, part, parse(R"(<blipFill><blip r:embed="rImg"><extLst><ext><a14:imgProps>
      <a14:imgLayer r:embed="rLayer"><a14:imgEffect><a14:saturation/></a14:imgEffect>
      <a14:imgEffect><a14:artisticBlur radius="3"/></a14:imgEffect></a14:imgLayer></a14:imgProps></ext></extLst>
      </blip></blipFill>)"));
  // The saturation effect comes first but is passed over; the effect name is taken from the child
  // whose name starts with "artistic".
  ASSERT_TRUE(b && b->artistic_effect);
  EXPECT_EQ(b->artistic_effect->name, "artisticBlur");
  // The layer is the last item, so the picture itself was interned before it.
  EXPECT_EQ(b->artistic_effect->media, ctx.media.back().id);
  EXPECT_EQ(ctx.media.back().name, "layer.wdp");
  EXPECT_EQ(dml_artistic_effect_name(parse("<artistic/>")), "artistic");
  EXPECT_FALSE(dml_artistic_effect_name(parse("<Artistic/>")));
}

// External targets are kept as text: no bytes, nothing outside the package read.
TEST_F(FillFixture, ExternalPicturesStayLinks) {
  // The first id is repeated to show that a link already in the list is reused.
  for (const char* id : {"rPasswd", "rUnc", "rPasswd"}) {
    const auto f = fill(std::string(R"(<blipFill><blip r:link=")") + id + R"("/></blipFill>)");
    ASSERT_TRUE(f) << id;
    EXPECT_TRUE(std::holds_alternative<model::BlipFill>(*f)) << id;
  }
  ASSERT_EQ(ctx.media.size(), 2u);  // one item per distinct link
  EXPECT_EQ(ctx.media[0].link, "file:///etc/passwd");
  EXPECT_EQ(ctx.media[1].link, "\\\\host\\share\\a.png");
  // The buffer is present but empty, so code that reads data needs no null check for links.
  for (const auto& m : ctx.media) {
    ASSERT_TRUE(m.data);
    EXPECT_TRUE(m.data->empty());
  }
  // The index covers package parts only; links do not enter it.
  EXPECT_TRUE(ctx.media_index.empty());
}

TEST(MediaIntern, PartsAndLinks) {
  OpcPackage package;
  package.add("ppt/media/image1.png", {1});
  package.add("ppt/media/Photo.JPG", {2});
  package.add("ppt/media/x.bin", {3});
  package.add("ppt/media/y.png", {4});
  const std::string types =
      "<Types><Override PartName=\"/ppt/media/x.bin\" ContentType=\"image/x-custom\"/>"
      "<Override PartName=\"/ppt/media/y.png\" ContentType=\"\"/></Types>";
  package.add("[Content_Types].xml", {types.begin(), types.end()});
  ReadContext ctx;
  ctx.package = &package;
  ctx.next_id = 10;
  // Ids are taken by incrementing next_id first, so 10 gives 11.
  const auto a = media_intern(ctx, "ppt/media/image1.png");
  EXPECT_EQ(a, 11u);
  // Part lookup ignores case and a leading slash.
  EXPECT_EQ(media_intern(ctx, "/PPT/Media/Image1.PNG"), a);
  EXPECT_FALSE(media_intern(ctx, "ppt/media/none.png"));
  EXPECT_EQ(ctx.next_id, 11u);  // no id taken for a missing part
  // The item keeps the name as stored in the package, not as asked for, and the type follows from
  // the extension.
  ASSERT_TRUE(media_intern(ctx, "ppt/media/photo.jpg"));
  EXPECT_EQ(ctx.media.back().name, "Photo.JPG");
  EXPECT_EQ(ctx.media.back().content_type, "image/jpeg");
  // An Override for the part beats its extension, but the empty ContentType on y.png is ignored
  // and the extension decides.
  ASSERT_TRUE(media_intern(ctx, "ppt/media/x.bin"));
  EXPECT_EQ(ctx.media.back().content_type, "image/x-custom");
  ASSERT_TRUE(media_intern(ctx, "ppt/media/y.png"));
  EXPECT_EQ(ctx.media.back().content_type, "image/png");

  const uint32_t l1 = media_intern_link(ctx, "http://x/a.gif");
  EXPECT_EQ(media_intern_link(ctx, "http://x/a.gif"), l1);
  // Links are compared exactly, so a different case makes a new item, unlike part names.
  EXPECT_NE(media_intern_link(ctx, "HTTP://x/a.gif"), l1);
  media_intern_link(ctx, "http://x/dir/");
  EXPECT_EQ(ctx.media.back().name, "");
  // Four parts and three distinct links; the repeated calls added nothing.
  EXPECT_EQ(ctx.media.size(), 7u);
}

}  // namespace dml_fill_test
}  // namespace quarvelin::pptx
