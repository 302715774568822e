// Shape trees: limits, groups, ids kept or renumbered, connector links, placeholders.
#include <gtest/gtest.h>

#include <string>

#include "base/log.h"
#include "base/test/log_capture.h"
#include "slide-editor/pptx/read/shapes/shape_tree.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace {

using fixture::sp;

// Holds the shapes of one read together with the state and context that read changed. Tests set
// ctx.next_id before the call and look at state.id_map or state.shape_count after it. Each case
// takes a fresh Read, because kept ids and the shape count carry over between reads that share
// one.
struct Read {
  std::vector<model::Shape> shapes;
  ShapeTreeState state;
  ReadContext ctx;
};

// Returns void because ASSERT_TRUE can only be used in a void function, so the result goes out
// through r. A failed parse leaves only this helper: the calling test runs on with r.shapes as it
// was.
void read_into(Read& r, const std::string& children) {
  auto root = pptx_xml_parse("<p:spTree" + std::string(fixture::kNs) + ">" + children + "</p:spTree>");
  ASSERT_TRUE(root) << root.error().message;
  // The part name is what the expected log messages end with, so changing it here breaks the log
  // checks.
  PartContext part("ppt/slides/slide1.xml", {});
  r.shapes = pptx_read_shape_tree(r.ctx, part, r.state, *root, 0);
}

// Zero or a negative n gives an empty string.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each group is written with id 0, which lies below the kept range, so groups take fresh ids and
// cannot clash with ids a test writes for its shapes. The xfrm text lands inside grpSpPr, and
// inner follows it as the group's children.
std::string grp(const std::string& inner, const std::string& xfrm = "") {
  return "<p:grpSp><p:nvGrpSpPr><p:cNvPr id=\"0\" name=\"g\"/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr>" + xfrm +
         "</p:grpSpPr>" + inner + "</p:grpSp>";
}

// Counts a group as one shape plus everything below it, so a group holding two plain shapes gives
// 3. The size of the top-level vector alone would hide nested shapes.
size_t count_all(const std::vector<model::Shape>& shapes) {
  size_t n = 0;
  for (const auto& s : shapes) {
    ++n;
    if (const auto* g = model::shape_group(s)) n += count_all(g->children);
  }
  return n;
}

TEST(ShapeTree, ShapeLimit) {
  base::LogCapture log;
  Read over;
  // One element past the limit of 20,000: the last is dropped, and the warning appears once.
  read_into(over, repeat("<sp/>", 20'001));
  EXPECT_EQ(over.shapes.size(), 20'000u);
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.contains("[quarvelin_pptx::read::shapes] pptx: too many shapes in ppt/slides/slide1.xml"));

  log.clear();
  Read exact;
  // All 20,000 shapes are kept, yet the extLst after them still draws the warning: once the limit
  // is reached, a further child sets it off even if it is not a shape.
  read_into(exact, repeat("<sp/>", 20'000) + "<p:extLst/>");
  EXPECT_EQ(exact.shapes.size(), 20'000u);
  EXPECT_EQ(log.lines().size(), 1u);

  // G1 holds G2 and an sp; G2 holds 25,000 sp; an sp follows G1.
  log.clear();
  Read nested;
  read_into(nested, grp(grp(repeat("<sp/>", 25'000)) + "<sp/>") + "<sp/>");
  // The first 20,000 leaves of G2 use up the limit while both groups are still open, and the
  // groups come on top: 20,000 + 2. The sp after G2 and the sp after G1 are both dropped.
  EXPECT_EQ(count_all(nested.shapes), 20'002u);
  EXPECT_EQ(nested.shapes.size(), 1u);
  // Reading stops separately at each of the three levels, in G2, in G1 and in the tree itself, and
  // each stop logs its own line.
  EXPECT_EQ(log.lines().size(), 3u);
}

TEST(ShapeTree, GroupsAndNesting) {
  base::LogCapture log;
  std::string deep = "<sp/>";
  const std::string xfrm = "<a:xfrm><a:off x=\"12700\" y=\"25400\"/><a:ext cx=\"127000\" cy=\"254000\"/></a:xfrm>";
  // Wraps from the inside out, so the single sp ends up inside 33 groups.
  for (int i = 0; i < 33; ++i) deep = grp(deep, xfrm);
  Read r;
  read_into(r, deep);
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "[quarvelin_pptx::read::shapes] pptx: group nesting too deep in ppt/slides/slide1.xml"});
  const model::Shape* s = &r.shapes.at(0);
  // The top shape is level 1, so 32 steps down reach the 33rd group. That group itself is kept,
  // but its content is one level too deep and is left out.
  for (int level = 1; level < 33; ++level) s = &model::shape_group(*s)->children.at(0);
  const auto* innermost = model::shape_group(*s);
  ASSERT_TRUE(innermost);
  EXPECT_TRUE(innermost->children.empty());
  ASSERT_TRUE(s->frame);
  // Offsets are written in EMU and stored in points, 12,700 EMU to the point: 12700 becomes 1,
  // 25400 becomes 2, and the 127000 by 254000 extent becomes 10 by 20.
  EXPECT_EQ(s->frame->x, 1);
  // Without chOff/chExt the child frame is the group's own.
  EXPECT_EQ(innermost->child_frame, (model::Xfrm{1, 2, 10, 20, 0, false, false}));

  Read plain;
  // A group without grpSpPr is still read with its child, but has no frame of its own and a
  // default child frame.
  read_into(plain, "<p:grpSp><p:sp/></p:grpSp>");
  const auto* g = model::shape_group(plain.shapes.at(0));
  EXPECT_EQ(g->child_frame, model::Xfrm{});
  EXPECT_FALSE(plain.shapes[0].frame);
  EXPECT_EQ(g->children.size(), 1u);
}

TEST(ShapeTree, IdsKeptRenumberedAndUnique) {
  // Kept: 2 .. 2^30-1, first come; others fresh.
  Read r;
  // The counter holds the last number used, not the next one: it is raised first, so the first
  // fresh id is 101.
  r.ctx.next_id = 100;
  read_into(r, sp(5) + sp(5) + sp(1) + sp(1'073'741'824) + "<p:sp/>" + sp(7));
  std::vector<uint32_t> ids;
  for (const auto& s : r.shapes) ids.push_back(s.id);
  // In order: 5 is kept, the repeated 5 gets 101, 1 is below the range and gets 102, 2^30 is just
  // above it and gets 103, the shape without an id gets 104, and 7 is kept.
  EXPECT_EQ(ids, (std::vector<uint32_t>{5, 101, 102, 103, 104, 7}));
  // The map leads from the written id to the id given. The second shape written with 5 does not
  // replace the first entry, so this stays 5 rather than 101.
  EXPECT_EQ(r.state.id_map.at(5), 5u);
  EXPECT_EQ(r.state.id_map.at(1), 102u);

  // A fresh id never repeats a kept one: a tree outside the pre-read holds 500 while the
  // counter stands at 499.
  Read notes;
  notes.ctx.next_id = 499;
  read_into(notes, sp(500) + "<p:sp/>");
  EXPECT_EQ(notes.shapes[0].id, 500u);
  // Raising 499 gives 500, which is already held, so the counter moves on to 501.
  EXPECT_EQ(notes.shapes[1].id, 501u);

  // At the saturated counter the id is accepted as it is.
  Read full;
  full.ctx.next_id = UINT32_MAX;
  read_into(full, "<p:sp/><p:sp/>");
  // The counter stays at its maximum instead of wrapping to 0, so here, and only here in this
  // test, two shapes share an id.
  EXPECT_EQ(full.shapes[0].id, UINT32_MAX);
  EXPECT_EQ(full.shapes[1].id, UINT32_MAX);
}

TEST(ShapeTree, ConnectorLinksFollowIds) {
  const std::string cxn =
      "<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"9\" name=\"c\"/><p:cNvCxnSpPr><a:stCxn id=\"5\" idx=\"2\"/>"
      "<a:endCxn id=\"77\" idx=\"1\"/></p:cNvCxnSpPr><p:nvPr/></p:nvCxnSpPr><p:spPr/></p:cxnSp>";
  Read r;
  r.ctx.next_id = 40;
  // The connector comes before sp(5) in the tree, so its link can be settled only after the later
  // shapes have been read.
  read_into(r, sp(3) + sp(3) + grp(cxn) + sp(5));
  // The second shape written with id 3 got 41; 5 is kept; the end names no shape.
  const auto* g = model::shape_group(r.shapes[2]);
  const auto* c = std::get_if<model::ConnectorShape>(&g->children.at(0).kind);
  ASSERT_TRUE(c);
  // The site index 2 is carried over unchanged; only the shape id goes through the id map.
  EXPECT_EQ(c->start, (model::ConnectionRef{5, 2}));
  // Each end is settled on its own: an unknown target empties that end and leaves the start in
  // place.
  EXPECT_FALSE(c->end);

  // Links to an id written twice go to the first shape that carried it.
  Read twice;
  twice.ctx.next_id = 40;
  const std::string link3 =
      "<p:cxnSp><p:nvCxnSpPr><p:cNvPr id=\"1\" name=\"c\"/><p:cNvCxnSpPr><a:stCxn id=\"3\" idx=\"0\"/>"
      "</p:cNvCxnSpPr><p:nvPr/></p:nvCxnSpPr></p:cxnSp>";
  read_into(twice, sp(3) + sp(3) + link3);
  const auto* c2 = std::get_if<model::ConnectorShape>(&twice.shapes[2].kind);
  ASSERT_TRUE(c2 && c2->start);
  // Two shapes were written with 3. The link follows the one that kept it, not the one renumbered
  // to 41.
  EXPECT_EQ(c2->start->shape_id, 3u);
}

TEST(ShapeTree, PlaceholdersFillsAndPrefixes) {
  const std::string ph_xfrm =
      "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"t\" descr=\"d\" hidden=\"1\"/><p:cNvSpPr txBox=\"1\"/>"
      "<p:nvPr><p:ph type=\"title\" idx=\"4\"/></p:nvPr></p:nvSpPr>"
      "<p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"12700\" cy=\"12700\"/></a:xfrm></p:spPr></p:sp>";
  const std::string no_ph = sp(3, "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"12700\" cy=\"12700\"/></a:xfrm>");
  const std::string bg =
      "<p:sp useBgFill=\"1\"><p:nvSpPr><p:cNvPr id=\"4\" name=\"b\"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>"
      "<p:spPr><a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 30000\"/></a:avLst></a:prstGeom>"
      "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></p:spPr></p:sp>";
  Read r;
  // The last two shapes have no prefix and a foreign namespace. Both are read, since elements are
  // matched by local name alone.
  read_into(r, ph_xfrm + no_ph + bg + "<sp><nvSpPr><cNvPr id=\"6\" name=\"u\"/></nvSpPr></sp>" +
                   "<x:sp xmlns:x=\"urn:other\"><x:nvSpPr><x:cNvPr id=\"7\" name=\"o\"/></x:nvSpPr></x:sp>");
  ASSERT_EQ(r.shapes.size(), 5u);
  const auto& title = r.shapes[0];
  ASSERT_TRUE(title.placeholder);
  EXPECT_EQ(title.placeholder->kind, model::PlaceholderType::kTitle);
  EXPECT_EQ(title.placeholder->idx, 4u);
  // A placeholder that states a frame but no geometry takes its geometry from elsewhere. The next
  // shape has the same properties without the placeholder and gets the default preset instead.
  EXPECT_TRUE(model::geometry_is_inherited(title.geometry));
  EXPECT_EQ(title.description, "d");
  EXPECT_TRUE(title.hidden && title.text_box);
  EXPECT_EQ(r.shapes[1].geometry, model::Geometry(model::PresetGeometry{}));
  // useBgFill wins over the solid red fill written in the same shape.
  EXPECT_EQ(r.shapes[2].fill, model::Fill(model::SlideBackgroundFill{}));
  EXPECT_EQ(r.shapes[2].geometry, model::Geometry(model::PresetGeometry{"roundRect", {30000}}));
  EXPECT_EQ(r.shapes[3].name, "u");
  EXPECT_EQ(r.shapes[4].name, "o");
}

// The non-visual properties of one shape: the lock list chosen by the lock element's own name,
// decorative at any depth, visibility, both hyperlinks, and a placeholder's defaults.
TEST(ShapeTree, NonVisualProperties) {
  const std::string eight = R"(noGrp="1" noRot="1" noMove="1" noResize="1" noEditPoints="1" noAdjustHandles="1" )"
                            R"(noChangeArrowheads="1" noChangeShapeType="1")";
  // The first argument continues inside the open cNvPr tag, so it has to close that tag itself:
  // either with "/>" or with ">", children and the end tag.
  const auto sp_with = [](const std::string& c_nv_pr, const std::string& c_nv_sp_pr, const std::string& nv_pr = "") {
    return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"s\"" + c_nv_pr + "<p:cNvSpPr>" + c_nv_sp_pr +
           "</p:cNvSpPr><p:nvPr>" + nv_pr + "</p:nvPr></p:nvSpPr><p:spPr/></p:sp>";
  };
  struct Locks {
    const char* name;
    std::string shape;
    bool locked;
  };
  // A shape counts as locked only if every attribute of its list is on, so noMove="0" alone undoes
  // it. Groups have a shorter list that includes noUngrp. A picLocks element is held to a
  // different list, which the eight shape attributes do not satisfy.
  const std::vector<Locks> locks = {
      {"spLocks with the eight attributes", sp_with("/>", "<a:spLocks " + eight + "/>"), true},
      {"spLocks with noMove off", sp_with("/>", R"(<a:spLocks noGrp="1" noRot="1" noMove="0" noResize="1" )"
                                                R"(noEditPoints="1" noAdjustHandles="1" noChangeArrowheads="1" )"
                                                R"(noChangeShapeType="1"/>)"), false},
      {"another lock element under cNvSpPr", sp_with("/>", "<a:picLocks " + eight + "/>"), false},
      {"grpSpLocks with its five",
       R"(<p:grpSp><p:nvGrpSpPr><p:cNvPr id="3" name="g"/><p:cNvGrpSpPr><a:grpSpLocks noGrp="1" noUngrp="1" )"
       R"(noRot="1" noMove="1" noResize="1"/></p:cNvGrpSpPr><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/><p:sp/></p:grpSp>)",
       true},
      {"cxnSpLocks take the shape list",
       R"(<p:cxnSp><p:nvCxnSpPr><p:cNvPr id="4" name="c"/><p:cNvCxnSpPr><a:cxnSpLocks )" + eight +
           R"(/></p:cNvCxnSpPr><p:nvPr/></p:nvCxnSpPr><p:spPr/></p:cxnSp>)",
       true},
  };
  for (const Locks& c : locks) {
    Read r;
    read_into(r, c.shape);
    ASSERT_EQ(r.shapes.size(), 1u) << c.name;
    EXPECT_EQ(r.shapes[0].locked, c.locked) << c.name;
  }

  Read linked;
  read_into(linked, sp_with(R"( hidden="true"><a:hlinkClick r:id="" action="ppaction://hlinkshowjump?jump=nextslide" )"
                            R"(tooltip="on"/><a:hlinkHover r:id="" action="ppaction://hlinkshowjump?jump=endshow"/>)"
                            R"(<a:extLst><a:ext uri="x"><adec:decorative xmlns:adec="urn:d" val="1"/></a:ext></a:extLst>)"
                            "</p:cNvPr>",
                            "", "<p:ph/>"));
  ASSERT_EQ(linked.shapes.size(), 1u);
  const model::Shape& shape = linked.shapes[0];
  EXPECT_TRUE(shape.hidden);
  // The flag sits inside extLst and ext under a made-up namespace, so it is found by searching
  // downwards for its local name.
  EXPECT_TRUE(shape.decorative);
  ASSERT_TRUE(shape.click_link.has_value());
  EXPECT_EQ(shape.click_link->target, model::HyperlinkTarget(model::link::NextSlide{}));
  EXPECT_EQ(shape.click_link->tooltip, "on");
  ASSERT_TRUE(shape.hover_link.has_value());
  EXPECT_EQ(shape.hover_link->target, model::HyperlinkTarget(model::link::EndShow{}));
  EXPECT_EQ(shape.placeholder, model::Placeholder{});

  struct Holder {
    std::string ph;
    model::Placeholder want;
  };
  // Indexes are clamped to 32 bits: -3 becomes 0, and 4294967296 becomes 4294967295. The orient
  // value is case-sensitive, so "Vert" does not count as vertical. A missing type reads as kObj,
  // and a missing sz stays empty.
  const std::vector<Holder> holders = {
      {R"(<p:ph type="body" orient="Vert" idx="-3" sz="half" hasCustomPrompt="1"/>)",
       {model::PlaceholderType::kBody, 0, "half", false, true}},
      {R"(<p:ph orient="vert" idx="4294967296"/>)", {model::PlaceholderType::kObj, 4'294'967'295u, std::nullopt, true, false}},
  };
  for (const Holder& c : holders) {
    Read r;
    read_into(r, sp_with(R"( hidden="yes"/>)", "", c.ph));
    ASSERT_EQ(r.shapes.size(), 1u) << c.ph;
    EXPECT_EQ(r.shapes[0].placeholder, c.want) << c.ph;
    // "yes" is not an accepted boolean, so the shape stays visible, unlike with "true" or "1".
    EXPECT_FALSE(r.shapes[0].hidden) << c.ph;
  }
}

TEST(ShapeTree, PresetAdjustOverrides) {
  auto gd = [](const std::string& name, const std::string& fmla) {
    return "<a:gd name=\"" + name + "\" fmla=\"" + fmla + "\"/>";
  };
  std::string twenty;
  // Twenty valid adjusts against a list that holds at most 16; the expected list ends at 16.
  for (int i = 1; i <= 20; ++i) twenty += gd("adj" + std::to_string(i), "val " + std::to_string(i));
  // Writing any slot fills the ones before it with the preset's defaults, or 0 where it has none:
  // adj3 = 5 on roundRect gives 16667, 0, 5. Plain "adj" is slot 1. Names outside 1 to 16,
  // formulas other than val and non-finite values are ignored, and if nothing valid remains the
  // list stays empty.
  struct Case {
    std::string geometry;
    model::PresetGeometry expected;
  } cases[] = {
      {"<a:prstGeom/>", {"rect", {}}},
      {"<a:prstGeom prst=\"roundRect\"/>", {"roundRect", {}}},
      {"<a:prstGeom prst=\"roundRect\"><a:avLst/></a:prstGeom>", {"roundRect", {}}},
      {"<a:prstGeom prst=\"roundRect\"><a:avLst>" + gd("adj", "val 30000") + "</a:avLst></a:prstGeom>",
       {"roundRect", {30000}}},
      {"<a:prstGeom prst=\"roundRect\"><a:avLst>" + gd("adj3", " val 5 ") + "</a:avLst></a:prstGeom>",
       {"roundRect", {16667, 0, 5}}},
      {"<a:prstGeom prst=\"roundRect\"><a:avLst>" + gd("adj+2", "val 7") + "</a:avLst></a:prstGeom>",
       {"roundRect", {16667, 7}}},
      {"<a:prstGeom prst=\"roundRect\"><a:avLst>" + gd("adj17", "val 1") + gd("adj0", "val 1") + gd("adjX", "val 1") +
           gd("adj", "*/ 1 2 3") + gd("adj", "val inf") + "</a:avLst></a:prstGeom>",
       {"roundRect", {}}},
      {"<a:prstGeom prst=\"noSuchShape\"><a:avLst>" + gd("adj2", "val 4") + "</a:avLst></a:prstGeom>",
       {"noSuchShape", {0, 4}}},
      {"<a:prstGeom prst=\"noSuchShape\"><a:avLst>" + twenty + "</a:avLst></a:prstGeom>",
       {"noSuchShape", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}}},
      {"<a:custGeom><a:pathLst><a:path w=\"1\" h=\"1\"><a:moveTo><a:pt x=\"0\" y=\"0\"/></a:moveTo></a:path>"
       "</a:pathLst></a:custGeom><a:prstGeom prst=\"ellipse\"/>",
       {"ellipse", {}}},
  };
  for (const Case& c : cases) {
    Read r;
    read_into(r, sp(2, c.geometry));
    ASSERT_EQ(r.shapes.size(), 1u);
    EXPECT_EQ(r.shapes[0].geometry, model::Geometry(c.expected)) << c.geometry;
  }
}

TEST(ShapeTree, ThreeDSettingsAndStyleReferences) {
  Read r;
  read_into(r, sp(2, "<a:sp3d><a:bevelT w=\"1\"/></a:sp3d>") +
                   sp(3, "<a:effectLst><a:softEdge rad=\"12700\"/></a:effectLst><a:scene3d><a:camera prst=\"x\"/>"
                         "</a:scene3d><a:sp3d><a:bevelT prst=\"angle\"/></a:sp3d>") +
                   sp(4, "<a:scene3d/>") +
                   "<p:sp><p:nvSpPr><p:cNvPr id=\"5\" name=\"s\"/></p:nvSpPr><p:style><a:lnRef idx=\"5000\"/>"
                   "<a:fillRef idx=\"-2\"><a:schemeClr val=\"accent2\"/></a:fillRef><a:fontRef idx=\"major\">"
                   "<a:schemeClr val=\"dk1\"/></a:fontRef></p:style></p:sp>"
                   "<p:sp><p:nvSpPr><p:cNvPr id=\"6\" name=\"s\"/></p:nvSpPr><p:style/></p:sp>");
  ASSERT_EQ(r.shapes.size(), 5u);
  ASSERT_TRUE(r.shapes[0].effects);
  // A bevel without prst falls back to "circle".
  EXPECT_EQ(r.shapes[0].effects->top_bevel, "circle");
  EXPECT_EQ(r.shapes[0].effects->scene_xml, "<a:sp3d><a:bevelT w=\"1\"/></a:sp3d>");  // no part namespaces here
  ASSERT_TRUE(r.shapes[1].effects);
  EXPECT_TRUE(r.shapes[1].effects->soft_edge);
  EXPECT_EQ(r.shapes[1].effects->top_bevel, "angle");
  EXPECT_TRUE(r.shapes[1].effects->scene_xml->starts_with("<a:scene3d"));
  // Both 3D elements are kept as XML in one string, scene3d directly followed by sp3d, and the
  // effectLst is not part of it.
  EXPECT_NE(r.shapes[1].effects->scene_xml->find("</a:scene3d><a:sp3d"), std::string::npos);
  ASSERT_TRUE(r.shapes[2].effects);
  // scene3d alone is enough to create effects, but no bevel is made up for it.
  EXPECT_FALSE(r.shapes[2].effects->top_bevel);
  EXPECT_TRUE(r.shapes[2].effects->scene_xml);

  ASSERT_TRUE(r.shapes[3].style);
  const model::ShapeStyle& style = *r.shapes[3].style;
  // The line index is clamped from 5000 to 1003, and the fill index below from -2 to 0. As lnRef
  // names no color, accent1 stands in.
  EXPECT_EQ(style.line_ref.index, 1'003u);
  EXPECT_EQ(style.line_ref.color, model::Color::scheme(model::SchemeSlot::kAccent1));
  EXPECT_EQ(style.fill_ref.index, 0u);
  EXPECT_EQ(style.fill_ref.color, model::Color::scheme(model::SchemeSlot::kAccent2));
  EXPECT_EQ(style.font_ref.index, "major");
  EXPECT_TRUE(style.font_ref.color);
  // An empty style element still yields a style, with the "minor" font and no font color.
  ASSERT_TRUE(r.shapes[4].style);
  EXPECT_EQ(r.shapes[4].style->font_ref.index, "minor");
  EXPECT_FALSE(r.shapes[4].style->font_ref.color);
}

TEST(ShapeTree, ControlsAddTheirPictures) {
  auto controls = pptx_xml_parse(std::string_view(
      "<p:controls xmlns:p=\"urn:p\"><p:control><p:pic><p:nvPicPr><p:cNvPr id=\"3\" name=\"a\"/></p:nvPicPr></p:pic>"
      "</p:control><p:control/><p:control><p:pic><p:nvPicPr><p:cNvPr id=\"3\" name=\"b\"/></p:nvPicPr></p:pic>"
      "</p:control></p:controls>"));
  ASSERT_TRUE(controls);
  Read r;
  r.ctx.next_id = 10;
  // Must run before the controls are read: it claims id 3 in the shared state, so both pictures
  // written with 3 need fresh ids, 11 and 12.
  read_into(r, sp(3));
  PartContext part("ppt/slides/slide1.xml", {});
  base::LogCapture log;
  const auto pics = pptx_read_controls(r.ctx, part, r.state, *controls);
  // The middle control holds no picture and adds nothing.
  ASSERT_EQ(pics.size(), 2u);
  EXPECT_EQ(pics[0].name, "a");  // read as pictures (without an image here)
  EXPECT_EQ(pics[0].id, 11u);
  EXPECT_EQ(pics[1].id, 12u);
  // The count runs on across both calls: one shape from the tree and two pictures.
  EXPECT_EQ(r.state.shape_count, 3u);
}

}  // namespace
}  // namespace quarvelin::pptx
