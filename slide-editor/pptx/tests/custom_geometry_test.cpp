// Custom geometry: guides, path data written byte for byte, and the path text caps.
#include <gtest/gtest.h>

#include <string>

#include "base/log.h"
#include "slide-editor/pptx/read/shapes/custom_geometry.h"
#include "slide-editor/pptx/read/shapes/shape_tree.h"
#include "slide-editor/pptx/tests/package_fixture.h"

namespace quarvelin::pptx {
namespace custom_geometry_test {

std::vector<model::CustomPath> read(const std::string& inner, double w = 21'600, double h = 21'600) {
  auto root = pptx_xml_parse("<a:custGeom xmlns:a=\"urn:a\">" + inner + "</a:custGeom>");
  EXPECT_TRUE(root);
  PathTextBudget budget;
  return dml_read_custom_geometry(*root, w, h, budget);
}

std::string path_data(const std::string& commands, const std::string& path_attrs = "w=\"21600\" h=\"21600\"",
                      const std::string& guides = "") {
  const auto paths = read(guides + "<a:pathLst><a:path " + path_attrs + ">" + commands + "</a:path></a:pathLst>");
  return paths.empty() ? "<no path>" : paths[0].data;
}

std::string pt(const std::string& x, const std::string& y) { return "<a:pt x=\"" + x + "\" y=\"" + y + "\"/>"; }
std::string move(const std::string& x, const std::string& y) { return "<a:moveTo>" + pt(x, y) + "</a:moveTo>"; }
std::string line(const std::string& x, const std::string& y) { return "<a:lnTo>" + pt(x, y) + "</a:lnTo>"; }
std::string arc(const std::string& sw) {
  return "<a:arcTo wR=\"100\" hR=\"100\" stAng=\"0\" swAng=\"" + sw + "\"/>";
}

TEST(CustomGeometry, PathDataIsExact) {
  struct Case {
    std::string commands;
    std::string data;
  };
  const Case cases[] = {
      {move("0", "0") + line("21600", "0") + line("21600", "21600") + line("0", "21600") + "<a:close/>",
       "M 0 0 L 21600 0 L 21600 21600 L 0 21600 Z"},
      {move("200", "100") + arc("5400000"), "M 200 100 C 200 155.228 155.228 200 100 200"},
      {move("200", "100") + arc("-5400000"), "M 200 100 C 200 44.772 155.228 0 100 0"},
      {move("200", "100") + arc("0"), "M 200 100"},
      {line("12.3456", "7.0") + line("-0.0001", "2.5e-4"), "L 12.346 7 L 0 0"},
      {"<a:quadBezTo>" + pt("1", "1") + pt("2", "2") + pt("3", "3") + "</a:quadBezTo><a:cubicBezTo>" + pt("1", "1") +
           pt("2", "2") + "</a:cubicBezTo>" + line("w", "h"),
       "L 21600 21600"},
      {"<a:quadBezTo>" + pt("1", "2") + pt("3", "4") + "</a:quadBezTo><a:bogus/>", "Q 1 2 3 4"},
      {move("1e3", "inf") + line("NaN", "2e20") + line("unknown", "hc"), "M 1000 0 L 0 1000000000000000 L 0 10800"},
  };
  for (const Case& c : cases) EXPECT_EQ(path_data(c.commands), c.data) << c.commands;

  // A full turn comes back to its start in four pieces.
  const std::string full = path_data(move("200", "100") + arc("21600000"));
  EXPECT_EQ(std::count(full.begin(), full.end(), 'C'), 4);
  EXPECT_TRUE(full.ends_with("200 100")) << full;
}

TEST(CustomGeometry, GuidesAndSpaces) {
  const std::string gd =
      "<a:gdLst><a:gd name=\"half\" fmla=\"*/ w 1 2\"/><a:gd name=\"two\" fmla=\"*/ w 1\"/>"
      "<a:gd name=\"zdiv\" fmla=\"+/ 1 2 0\"/><a:gd name=\"early\" fmla=\"val late\"/><a:gd name=\"late\" fmla=\"val 5\"/>"
      "<a:gd name=\"pin\" fmla=\"pin 0 50 10\"/><a:gd name=\"mod\" fmla=\"mod 3 4\"/><a:gd name=\"w\" fmla=\"val 7\"/>"
      "</a:gdLst>";
  EXPECT_EQ(path_data(line("half", "two") + line("zdiv", "early") + line("pin", "mod") + line("w", "late"), "w=\"21600\" h=\"100\"", gd),
            "L 10800 0 L 0 0 L 10 5 L 7 5");

  // Without w and h the shape's own size in EMU is the space.
  const auto own = read("<a:pathLst><a:path>" + line("w", "h") + "</a:path></a:pathLst>", 1'270'000, 635'000);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].data, "L 1270000 635000");
  EXPECT_EQ(own[0].width, 1'270'000);
  EXPECT_EQ(own[0].height, 635'000);
  const auto wide = read("<a:pathLst><a:path w=\"100\" fill=\"darkenLess\" stroke=\"false\">" + line("w", "h") +
                         "</a:path><a:path fill=\"norm\" stroke=\"0\"/><a:path fill=\"odd\"/></a:pathLst>");
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_EQ(wide[0].data, "L 100 0");
  EXPECT_EQ(wide[0].height, 0);
  EXPECT_EQ(wide[0].fill_mode, model::PathFillMode::darkenLess);
  EXPECT_FALSE(wide[0].stroke);
  EXPECT_EQ(wide[1].fill_mode, model::PathFillMode::norm);
  EXPECT_FALSE(wide[1].stroke);
  EXPECT_TRUE(wide[2].stroke);
  EXPECT_TRUE(read("").empty());
  EXPECT_TRUE(read("<a:pathLst/>").empty());
}

TEST(CustomGeometry, ShapesGetPathsOrKeepRect) {
  auto tree = pptx_xml_parse(std::string(
      "<p:spTree xmlns:p=\"urn:p\" xmlns:a=\"urn:a\">"
      "<p:sp><p:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" cy=\"635000\"/></a:xfrm>"
      "<a:custGeom><a:pathLst><a:path>" + line("w", "h") + "</a:path></a:pathLst></a:custGeom></p:spPr></p:sp>"
      "<p:sp><p:spPr><a:custGeom><a:pathLst><a:path>" + line("w", "h") + "</a:path></a:pathLst></a:custGeom></p:spPr></p:sp>"
      "<p:sp><p:spPr><a:custGeom/></p:spPr></p:sp></p:spTree>"));
  ASSERT_TRUE(tree);
  ReadContext ctx;
  ShapeTreeState state;
  const auto shapes = pptx_read_shape_tree(ctx, PartContext("s.xml", {}), state, *tree, 0);
  ASSERT_EQ(shapes.size(), 3u);
  const auto* a = std::get_if<model::CustomGeometry>(&shapes[0].geometry);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->paths.at(0).data, "L 1270000 635000");
  const auto* b = std::get_if<model::CustomGeometry>(&shapes[1].geometry);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->paths.at(0).data, "L 21600 21600");
  EXPECT_EQ(shapes[2].geometry, model::Geometry(model::PresetGeometry{}));
}

TEST(CustomGeometry, PathTextIsCapped) {
  // 30 paths of 40,000 full-turn arcs would write some 600 MB.
  std::string arcs;
  for (int i = 0; i < 40'000; ++i) arcs += "<a:arcTo wR=\"123456.789\" hR=\"98765.4321\" stAng=\"0\" swAng=\"21600000\"/>";
  std::string paths;
  for (int i = 0; i < 30; ++i) paths += "<a:path w=\"21600\" h=\"21600\">" + move("0", "0") + arcs + "</a:path>";
  auto root = pptx_xml_parse("<a:custGeom xmlns:a=\"urn:a\"><a:pathLst>" + paths + "</a:pathLst></a:custGeom>");
  ASSERT_TRUE(root);
  PathTextBudget budget;
  const auto out = dml_read_custom_geometry(*root, 21'600, 21'600, budget);
  ASSERT_EQ(out.size(), 30u);
  uint64_t total = 0;
  for (const auto& p : out) total += p.data.size() + 1;
  EXPECT_LE(total, kMaxGeometryPathText);
  EXPECT_GT(total, kMaxGeometryPathText - 1000);
  EXPECT_TRUE(budget.cut);
  EXPECT_TRUE(out.back().data.empty());
  // The cut falls after a whole command.
  const std::string& last = out[0].data.size() > 0 && out[1].data.empty() ? out[0].data : out[1].data;
  EXPECT_FALSE(last.ends_with(" C"));
  EXPECT_EQ(std::count(last.begin(), last.end(), ' ') % 7, 2u % 7) << "M and whole C commands only";

  // The read's budget is shared by every geometry of the read.
  PathTextBudget small{1000, false};
  const auto few = dml_read_custom_geometry(*root, 21'600, 21'600, small);
  EXPECT_LE(few[0].data.size(), 1000u);
  EXPECT_TRUE(small.cut);
}

}  // namespace custom_geometry_test
}  // namespace quarvelin::pptx
