/*
 * Checks how text bodies and paragraphs are read: body properties, text warps, the splitting of
 * text into runs, equations, and the limits on large input. Snippets go through the body or
 * paragraph reader with the fixture's context and part. Runs are compared by kind and text, so
 * that a case can state the whole sequence in one line. The budget for cut runs lives in the
 * context and is used up across reads, so the order of reads matters in the test that sets it.
 */
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/pptx/dml_text.h"

namespace quarvelin::pptx {
namespace dml_text_test {

namespace run = model::run;

// Has external linkage, and another test file defines a function with the same signature; the
// namespace named after this file keeps the two apart at link time.
PptxXmlElement parse(const std::string& xml) {
  auto root = pptx_xml_parse(xml);
  EXPECT_TRUE(root.has_value()) << xml;
  return root ? std::move(*root) : PptxXmlElement();
}

struct TextFixture : ::testing::Test {
  model::TextBody body(const std::string& xml) { return dml_read_text_body(ctx, part, parse(xml)); }
  // Goes through the whole body reader, so the properties are tested on the path that real bodies
  // take.
  model::BodyProps body_pr(const std::string& xml) { return body("<txBody>" + xml + "</txBody>").body_props; }
  model::Paragraph para(const std::string& xml) { return dml_read_paragraph(ctx, part, parse(xml)); }
  ReadContext ctx;
  PartContext part;
};

// (kind index, text) of each run: 0 text, 1 line break, 2 field, 3 math.
std::vector<std::pair<size_t, std::string>> shape_of(const model::Paragraph& p) {
  std::vector<std::pair<size_t, std::string>> out;
  // The index follows the order of the variant's alternatives, so reordering them changes the
  // numbers expected below.
  for (const auto& r : p.runs) out.emplace_back(r.kind.index(), r.text);
  return out;
}

TEST_F(TextFixture, BodyProperties) {
  const auto empty = body("<txBody/>");
  EXPECT_EQ(empty, model::TextBody{});

  // Insets and column spacing are in EMU, 12700 to a point, and rotation is in 60000ths of a
  // degree, so 5400000 is 90. A column count of 0 is raised to 1.
  auto b = body_pr(R"(<bodyPr lIns="12700" tIns="0" numCol="0" anchor="ctr" wrap="square" vert="vert270" rot="5400000"
      anchorCtr="1" upright="0" spcCol="25400"/>)");
  EXPECT_EQ(b.left_inset, 1);
  EXPECT_EQ(b.top_inset, 0);
  // An inset that is not given stays absent, while the explicit tIns of 0 above is kept as 0.
  EXPECT_FALSE(b.right_inset);
  EXPECT_EQ(b.column_count, 1u);
  EXPECT_EQ(b.anchor, model::TextAnchor::kCenter);
  EXPECT_EQ(b.wrap, model::TextWrap::kSquare);
  EXPECT_EQ(b.vert, model::TextVert::kVertical270);
  EXPECT_EQ(b.rotation, 90);
  EXPECT_EQ(b.anchor_center, true);
  EXPECT_EQ(b.upright, false);
  EXPECT_FALSE(b.rtl_columns);
  EXPECT_EQ(b.column_spacing, 2);

  // Unknown words and an unreadable rotation are dropped, but a column count that is too high is
  // cut to 16.
  b = body_pr(R"(<bodyPr numCol="40" anchor="middle" wrap="none" vert="sideways" rot="x"/>)");
  EXPECT_EQ(b.column_count, 16u);
  EXPECT_FALSE(b.anchor);
  EXPECT_EQ(b.wrap, model::TextWrap::kNone);
  EXPECT_FALSE(b.vert);
  EXPECT_FALSE(b.rotation);

  struct Case {
    const char* children;
    std::optional<model::Autofit> autofit;
  };
  // Scales divide by 100000: 62500 gives 0.625, while 500 gives 0.005 and is raised to 0.01. A
  // missing font scale stays absent, but a missing line reduction becomes 0. The last autofit
  // element wins, and other children do not disturb it.
  const Case cases[] = {
      {R"(<normAutofit fontScale="62500" lnSpcReduction="20000"/>)", model::Autofit::normal(0.625, 0.2)},
      {R"(<normAutofit fontScale="500"/>)", model::Autofit::normal(0.01, 0)},
      {R"(<normAutofit/>)", model::Autofit::normal(std::nullopt, 0)},
      {R"(<normAutofit/><spAutoFit/>)", model::Autofit::shape()},
      {R"(<spAutoFit/><noAutofit/><scene3d/>)", model::Autofit::none()},
      {R"(<extLst/>)", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(body_pr(std::string("<bodyPr>") + c.children + "</bodyPr>").autofit, c.autofit) << c.children;
  }
}

TEST_F(TextFixture, Warp) {
  struct Case {
    const char* xml;
    std::optional<std::string> preset;
    std::vector<double> adjust;
  };
  // The number in a guide name is its position, with plain "adj" as the first. Gaps take the
  // preset's default, 12500 for textWave1, or 0 for an unknown preset. In the last case "adj+03"
  // is position 3, its 2e12 is cut to 1e9, and position 2 is filled with 0. The other guides there
  // have a bad name or formula and are ignored, so they neither replace the -5 nor lengthen the
  // list.
  const Case cases[] = {
      {R"(<prstTxWarp prst="textNoShape"><avLst><gd name="adj" fmla="val 1"/></avLst></prstTxWarp>)", {}, {}},
      {R"(<prstTxWarp prst=""/>)", {}, {}},
      {R"(<prstTxWarp prst="textWave1"/>)", "textWave1", {}},
      {R"(<prstTxWarp prst="textWave1"><avLst><gd name="adj2" fmla="val 30000"/></avLst></prstTxWarp>)",
       "textWave1", {12500, 30000}},
      {R"(<prstTxWarp prst="unknownWarp"><avLst><gd name="adj2" fmla="val 30000"/></avLst></prstTxWarp>)",
       "unknownWarp", {0, 30000}},
      {R"(<prstTxWarp prst="x"><avLst><gd name="adj" fmla=" val  -5 "/><gd name="adj+03" fmla="val 2e12"/>
          <gd name="adj0" fmla="val 1"/><gd name="adj9" fmla="val 1"/><gd name="adj+" fmla="val 1"/>
          <gd name="xadj1" fmla="val 1"/><gd name="adj1" fmla="val"/><gd name="adj1" fmla="val inf"/>
          <gd name="adj1" fmla="pin 0 1 2"/></avLst></prstTxWarp>)",
       "x", {-5, 0, 1e9}},
  };
  for (const Case& c : cases) {
    const auto b = body_pr(std::string("<bodyPr>") + c.xml + "</bodyPr>");
    EXPECT_EQ(b.warp_preset, c.preset) << c.xml;
    EXPECT_EQ(b.warp_adjust, c.adjust) << c.xml;
  }
  // A later "no shape" warp drops an earlier one.
  const auto b = body_pr(R"(<bodyPr><prstTxWarp prst="textWave1"><avLst><gd name="adj" fmla="val 1"/></avLst>
      </prstTxWarp><prstTxWarp prst="textNoShape"/></bodyPr>)");
  EXPECT_FALSE(b.warp_preset);
  EXPECT_TRUE(b.warp_adjust.empty());
}

TEST_F(TextFixture, RunsAndBreaks) {
  using Shape = std::vector<std::pair<size_t, std::string>>;
  struct Case {
    const char* xml;
    Shape runs;
  };
  // Both \v and \n cut a run. A carriage return written as a character reference survives XML
  // line-end handling and stays in the text. Empty pieces produce no run, so a trailing newline
  // ends with a break. The first t of a run is the one used. Fields are not cut, and an empty
  // field still counts as a run.
  const Case cases[] = {
      {"<p><r><t>a\vb</t></r></p>", {{0, "a"}, {1, ""}, {0, "b"}}},
      {"<p><r><t>a&#13;\n</t></r></p>", {{0, "a\r"}, {1, ""}}},
      {"<p><r><t>\n</t></r></p>", {{1, ""}}},
      {"<p><r><t></t></r><r/></p>", {}},
      {"<p><r><t>x</t><t>y</t></r><br/><fld type=\"slidenum\"><t>4\n2</t></fld><fld/></p>",
       {{0, "x"}, {1, ""}, {2, "4\n2"}, {2, ""}}},
      {"<p><r><t>a\n\nb\n</t></r></p>", {{0, "a"}, {1, ""}, {1, ""}, {0, "b"}, {1, ""}}},
  };
  for (const Case& c : cases) EXPECT_EQ(shape_of(para(c.xml)), c.runs) << c.xml;

  // The line break inside this raw string is the newline under test. Indenting its second line
  // would put spaces before the "b".
  const auto p = para(R"(<p><r><rPr b="1"/><t>a
b</t></r><fld type="datetime1"><rPr i="1"/></fld><br><rPr sz="1000"/></br><endParaRPr sz="1200"/></p>)");
  ASSERT_EQ(p.runs.size(), 5u);
  // The pieces "a", the break and "b" all keep the bold of the run they were cut from.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(p.runs[i].props.bold, true);
  EXPECT_EQ(p.runs[3].kind, model::TextRunKind(run::Field{"datetime1"}));
  EXPECT_EQ(p.runs[3].props.italic, true);
  EXPECT_EQ(p.runs[4].props.size, 10);
  EXPECT_EQ(p.end_run_props.size, 12);
}

TEST_F(TextFixture, ParagraphProperties) {
  auto p = para(R"(<p><pPr lvl="2"><defRPr sz="1000"/></pPr><pPr algn="ctr"/></p>)");
  EXPECT_EQ(p.level, 0);  // the second pPr has no lvl
  EXPECT_EQ(p.props.alignment, model::TextAlign::kCenter);
  EXPECT_EQ(p.props.default_run_props.size, 10);  // the first one's defRPr stays
  // A later pPr replaces the paragraph properties as a whole, so the right alignment is gone. Its
  // own defRPr also replaces the earlier one instead of merging with it, so the size disappears.
  p = para(R"(<p><pPr lvl="2" algn="r"><defRPr sz="1000"/></pPr><pPr lvl="3"><defRPr b="1"/></pPr></p>)");
  EXPECT_EQ(p.level, 3);
  EXPECT_FALSE(p.props.alignment);
  EXPECT_FALSE(p.props.default_run_props.size);
  EXPECT_EQ(p.props.default_run_props.bold, true);
}

TEST_F(TextFixture, MathKeepsItsNamespace) {
  // The snippet does not declare its prefixes; the declarations come from the part.
  part = PartContext("ppt/slides/slide1.xml", {}, {{"xmlns:a", "urn:a"}},
                     {{"xmlns:m", "urn:math"}, {"xmlns:a14", "urn:a14"}});
  auto p = para(R"(<a:p><a14:m><m:oMathPara><m:oMath><m:r><m:t>x</m:t></m:r><m:r><m:t>=1</m:t></m:r></m:oMath>
      </m:oMathPara></a14:m></a:p>)");
  ASSERT_EQ(p.runs.size(), 1u);
  EXPECT_EQ(p.runs[0].text, "x=1");
  const auto* eq = std::get_if<run::Equation>(&p.runs[0].kind);
  ASSERT_TRUE(eq);
  // The stored equation must make sense on its own, so the m declaration is copied onto its root.
  // The closing bracket in the expected text shows that the unused prefixes are not added.
  EXPECT_TRUE(eq->xml.starts_with(R"(<m:oMathPara xmlns:m="urn:math">)")) << eq->xml;
  EXPECT_EQ(p.runs[0].props, model::RunProps{});
  // Without a prefix the elements are still recognised, and no declaration is added even though
  // the part still has them.
  p = para("<p><m><oMath/></m></p>");
  ASSERT_EQ(p.runs.size(), 1u);
  EXPECT_EQ(p.runs[0].text, "");
  EXPECT_EQ(std::get<run::Equation>(p.runs[0].kind).xml, "<oMath/>");
}

TEST_F(TextFixture, ParagraphLimit) {
  std::string xml = "<txBody><bodyPr/><lstStyle><lvl2pPr/></lstStyle>";
  // One paragraph over the limit: the extra one is dropped and the rest of the body is still read.
  for (int i = 0; i < 100'001; ++i) xml += "<p/>";
  const auto b = body(xml + "</txBody>");
  EXPECT_EQ(b.paragraphs.size(), 100'000u);
  EXPECT_EQ(b.list_style.levels.size(), 2u);
}

// Cutting at line breaks copies the run's properties into every piece; the
// read's budget bounds those copies.
TEST_F(TextFixture, CutRunBudget) {
  std::string rpr = "<rPr><gradFill><gsLst>";
  for (int i = 0; i < 256; ++i) rpr += "<gs pos=\"0\"><srgbClr val=\"FF0000\"/></gs>";
  rpr += "</gsLst></gradFill></rPr>";
  // The cost is 1 + 3 + 512 = 516 for each paid run.
  const uint64_t cost = 1 + (1 + 1 + 1 + 256 * 2);  // one run: 1 plus rPr, gradFill, gsLst, gs and colours
  ctx.cut_run_budget = 9 * cost;  // the first run is free: ten cut runs in all
  const std::string text(10'000, '\n');
  const auto p = para("<p><r>" + rpr + "<t>" + text + "</t></r></p>");
  ASSERT_EQ(p.runs.size(), 11u);
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(p.runs[i].kind, model::TextRunKind(run::LineBreak{})) << i;
  EXPECT_EQ(p.runs[10].kind, model::TextRunKind(run::Text{}));
  // Ten newlines became breaks, one free and nine paid. The remaining 9990 stay together as a
  // single text run, newlines included.
  EXPECT_EQ(p.runs[10].text, std::string(9'990, '\n'));
  // The budget belongs to the context and is not refilled for the next paragraph, which the read
  // below relies on.
  EXPECT_EQ(ctx.cut_run_budget, 0u);
  // Spent: a later run gives its first piece, then the rest whole.
  EXPECT_EQ(shape_of(para("<p><r><t>a\nb</t></r></p>")),
            (std::vector<std::pair<size_t, std::string>>{{0, "a"}, {0, "\nb"}}));
}

}  // namespace dml_text_test
}  // namespace quarvelin::pptx
