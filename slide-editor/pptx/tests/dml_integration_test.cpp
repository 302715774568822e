// The property readers together over one master's text styles and one slide
// shape, then the model's inheritance over what they read.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "slide-editor/model/inheritance.h"
#include "slide-editor/model/theme.h"
#include "slide-editor/pptx/dml_fill.h"
#include "slide-editor/pptx/dml_list_style.h"
#include "slide-editor/pptx/dml_outline.h"
#include "slide-editor/pptx/dml_text.h"
#include "slide-editor/pptx/kept_xml.h"
#include "slide-editor/pptx/media_intern.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

// Level 2 differs from level 1 in size, colour and bullet, so the final checks can tell which
// level was used.
constexpr const char* kTxStyles = R"(<p:txStyles xmlns:p="urn:p" xmlns:a="urn:a">
  <p:titleStyle><a:lvl1pPr><a:defRPr sz="4400"/></a:lvl1pPr></p:titleStyle>
  <p:bodyStyle>
    <a:lvl1pPr marL="0"><a:defRPr sz="2800"><a:solidFill><a:schemeClr val="tx1"/></a:solidFill></a:defRPr></a:lvl1pPr>
    <a:lvl2pPr marL="457200"><a:buChar char="-"/><a:defRPr sz="2400">
      <a:solidFill><a:srgbClr val="336699"/></a:solidFill></a:defRPr></a:lvl2pPr>
  </p:bodyStyle>
  <p:otherStyle/>
</p:txStyles>)";

// The paragraph has lvl="1", which counts from zero and so selects lvl2pPr in the master. Its five
// inline items cover a web link, a slide link, an equation, a field and a plain run, in the order
// the run checks below rely on.
constexpr const char* kSpTree = R"(<p:spTree xmlns:p="urn:p" xmlns:a="urn:a" xmlns:r="urn:r" xmlns:a14="urn:a14">
 <p:sp><p:nvSpPr><p:cNvPr id="3" name="Body"/><p:nvPr><p:ph type="body" idx="1"/></p:nvPr></p:nvSpPr>
  <p:spPr>
   <a:xfrm rot="60000"><a:off x="127000" y="254000"/><a:ext cx="1270000" cy="635000"/></a:xfrm>
   <a:prstGeom prst="rect"/>
   <a:solidFill><a:schemeClr val="accent1"><a:lumMod val="75000"/></a:schemeClr></a:solidFill>
   <a:ln w="25400"><a:solidFill><a:srgbClr val="FF0000"/></a:solidFill><a:prstDash val="dash"/></a:ln>
   <a:effectLst><a:outerShdw blurRad="50800" dist="38100" dir="5400000"><a:prstClr val="black"/></a:outerShdw></a:effectLst>
  </p:spPr>
  <p:txBody>
   <a:bodyPr wrap="square"><a:normAutofit/></a:bodyPr>
   <a:lstStyle/>
   <a:p><a:pPr lvl="1"><a:buBlip><a:blip r:embed="rId1"/></a:buBlip></a:pPr>
    <a:r><a:rPr lang="en-GB"><a:hlinkClick r:id="rId2" tooltip="Site"/></a:rPr><a:t>Visit</a:t></a:r>
    <a:r><a:rPr><a:hlinkClick r:id="rId3"/></a:rPr><a:t> slide two</a:t></a:r>
    <a14:m xmlns:m="urn:math"><m:oMathPara><m:oMath><m:r><m:t>E=mc</m:t></m:r></m:oMath></m:oMathPara></a14:m>
    <a:fld id="{1}" type="slidenum"><a:t>1</a:t></a:fld>
    <a:r><a:rPr b="1"/><a:t>plain</a:t></a:r>
   </a:p>
  </p:txBody>
 </p:sp>
</p:spTree>)";

// Reads the master styles, then the shape, checks what was read, and finally assembles a
// presentation by hand to resolve one run through inheritance.
TEST(DmlIntegration, MasterStylesAndSlideShape) {
  OpcPackage package;
  package.add("ppt/media/image1.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
  ReadContext ctx;
  ctx.package = &package;
  // The next id handed out is 257, which the picture bullet below is expected to get.
  ctx.next_id = 256;
  // Maps a slide's part name to its id, so that a link to slide2.xml can become a link to slide
  // 42.
  ctx.slide_ids = SlideIds::of({{"ppt/slides/slide2.xml", 42}});

  auto styles_root = pptx_xml_parse(std::string(kTxStyles));
  ASSERT_TRUE(styles_root);
  // These styles refer to no pictures or links, so the master part needs no relationships.
  PartContext master_part("ppt/slideMasters/slideMaster1.xml", {});
  // Namespaces are collected before any reader runs, because XML that is kept as text must carry
  // its own declarations.
  part_context_collect_ns(*styles_root, master_part);
  // Shared, because the presentation later holds this same master; the layout is added through
  // this pointer.
  auto master = std::make_shared<model::SlideMaster>();
  master->theme = model::theme_default();
  // The children are dereferenced unchecked here and below, since the constants above are known to
  // contain them.
  master->title_style = dml_read_list_style(ctx, master_part, *pptx_xml_child(*styles_root, "titleStyle"));
  master->body_style = dml_read_list_style(ctx, master_part, *pptx_xml_child(*styles_root, "bodyStyle"));
  // Only the two levels written in the XML are stored; the rest are not filled in.
  ASSERT_EQ(master->body_style.levels.size(), 2u);

  auto tree = pptx_xml_parse(std::string(kSpTree));
  ASSERT_TRUE(tree);
  // The three relationships match the ids used in the shape: an embedded picture, an external
  // address and an internal slide.
  PartContext slide_part("ppt/slides/slide1.xml",
                         {{"rId1", "image", "", "../media/image1.png", "ppt/media/image1.png", false},
                          {"rId2", "hyperlink", "", "https://example.com/", "https://example.com/", true},
                          {"rId3", "slide", "", "slide2.xml", "ppt/slides/slide2.xml", false}});
  part_context_collect_ns(*tree, slide_part);
  // Both references point into tree, which has to stay alive while the shape is being read.
  const PptxXmlElement& sp = *pptx_xml_child(*tree, "sp");
  const PptxXmlElement& sp_pr = *pptx_xml_child(sp, "spPr");

  model::Shape shape;
  // Filled in by hand with the type and index of the ph element, since no reader used here handles
  // nvSpPr. The body type ties the shape to the master's body style.
  shape.placeholder = model::Placeholder{model::PlaceholderType::kBody, 1, std::nullopt, false, false};
  shape.frame = dml_read_xfrm(*pptx_xml_child(sp_pr, "xfrm")).xfrm;
  shape.fill = dml_read_fill_in(ctx, slide_part, sp_pr);
  shape.outline = dml_read_line(ctx, slide_part, *pptx_xml_child(sp_pr, "ln"));
  shape.effects = dml_read_effects(*pptx_xml_child(sp_pr, "effectLst"));
  shape.text = dml_read_text_body(ctx, slide_part, *pptx_xml_child(sp, "txBody"));

  // EMU become points at 12700 each: 127000 gives 10 and 635000 gives 50. Rotation is in 60000ths
  // of a degree, so 60000 gives 1.
  EXPECT_EQ(*shape.frame, (model::Xfrm{10, 20, 100, 50, 1, false, false}));
  // The scheme colour is stored with its transform unapplied, so it can still follow a change of
  // theme.
  model::Color accent = model::Color::scheme(model::SchemeSlot::kAccent1);
  accent.transforms.push_back({model::ColorTransformKind::kLumMod, 75000});
  EXPECT_EQ(shape.fill, model::Fill(model::SolidFill{accent}));
  // 25400 / 12700 = 2 points; below, the direction 5400000 / 60000 = 90 degrees and the blur 50800
  // / 12700 = 4 points.
  EXPECT_EQ(shape.outline->width, 2);
  EXPECT_EQ(shape.outline->dash, model::LineDash(model::PresetDash{"dash"}));
  ASSERT_TRUE(shape.effects->outer_shadow);
  EXPECT_EQ(shape.effects->outer_shadow->direction, 90);
  EXPECT_EQ(shape.effects->outer_shadow->blur_radius, 4);

  ASSERT_EQ(shape.text->paragraphs.size(), 1u);
  const model::Paragraph& p = shape.text->paragraphs[0];
  EXPECT_EQ(p.level, 1);
  // The bullet is the only picture in the shape, so one item means that nothing else was interned.
  ASSERT_EQ(ctx.media.size(), 1u);
  EXPECT_EQ(ctx.media[0].id, 257u);
  EXPECT_EQ(p.props.bullet, model::Bullet(model::bullet::Picture{257}));
  ASSERT_EQ(p.runs.size(), 5u);
  EXPECT_EQ(p.runs[0].props.click_link->target, model::HyperlinkTarget(model::link::Url{"https://example.com/"}));
  EXPECT_EQ(p.runs[0].props.click_link->tooltip, "Site");
  // The relationship's resolved part name is looked up in slide_ids, giving 42 rather than a file
  // name.
  EXPECT_EQ(p.runs[1].props.click_link->target, model::HyperlinkTarget(model::link::Slide{42}));
  const auto* math = std::get_if<model::run::Equation>(&p.runs[2].kind);
  ASSERT_TRUE(math);
  EXPECT_EQ(p.runs[2].text, "E=mc");
  // The a14:m wrapper is dropped, and the xmlns:m declared on it moves to the new root so the kept
  // text still parses alone.
  EXPECT_EQ(math->xml, R"(<m:oMathPara xmlns:m="urn:math"><m:oMath><m:r><m:t>E=mc</m:t></m:r></m:oMath></m:oMathPara>)");
  EXPECT_EQ(p.runs[3].kind, model::TextRunKind(model::run::Field{"slidenum"}));
  EXPECT_EQ(p.runs[3].text, "1");

  // A level-1 run takes its size and colour from the master's body style (a
  // linked run would take the theme's link colour).
  model::Presentation presentation;
  model::SlideLayout layout;
  // The slide finds its master through this id: slide, then layout 10, then the master that lists
  // it.
  layout.id = 10;
  master->layouts.push_back(layout);
  presentation.masters.push_back(master);
  model::Slide slide;
  slide.layout_id = 10;
  const auto context = model::color_context_for_slide(presentation, slide);
  ASSERT_TRUE(context);
  // The plain run sets only bold itself. Its size comes from the second level of the body style,
  // 2400 / 100 = 24, and its colour 336699 from the same place.
  const model::RunProps effective = model::text_resolve_run_props(*context, shape, p, p.runs[4]);
  EXPECT_EQ(effective.size, 24);
  EXPECT_EQ(effective.bold, true);
  EXPECT_EQ(model::text_run_color(*context, effective), model::rgba(0x33, 0x66, 0x99));
}

}  // namespace
}  // namespace quarvelin::pptx
