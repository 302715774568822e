// Table styles: the parts of a style, references and borders, and the ids a
// table's tableStyleId stands for.
#include <gtest/gtest.h>

#include <string>

#include "slide-editor/model/table.h"
#include "slide-editor/pptx/presentation_lists.h"
#include "slide-editor/pptx/read/table_styles.h"
#include "slide-editor/pptx/read_entry.h"
#include "slide-editor/pptx/tests/package_fixture.h"
#include "slide-editor/pptx/xml_query.h"

namespace quarvelin::pptx {
namespace {

// Reads one tblStyle built from the given parts, as though it stood in the table styles part. The
// attribute text is appended straight after the namespace declaration, so it must start with a
// space.
std::optional<model::TableStyle> read_style(const std::string& inner, const std::string& attrs = " styleId=\"{ab-c}\"") {
  auto e = pptx_xml_parse("<a:tblStyle xmlns:a=\"urn:a\"" + attrs + ">" + inner + "</a:tblStyle>");
  EXPECT_TRUE(e);
  ReadContext ctx;
  PartContext part("ppt/tableStyles.xml", {}, {{"xmlns:a", "urn:a"}});
  return table_styles_read(*e, ctx, part);
}

TEST(TableStyles, GuidsAndIds) {
  EXPECT_EQ(model::table_style_builtin_guid("light1-accent3"), "{56BD76DE-F6BB-4D34-8A1E-005DD81FF5D5}");
  const std::string derived = model::table_style_builtin_guid("light1-accent3");
  std::string lower = derived;
  // tolower takes a value in the range of unsigned char, so a plain char, which may be negative,
  // is converted first.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  struct Case {
    std::string id;
    // A built-in style's GUID becomes its short id in either letter case, an empty id becomes
    // "none", and an unknown one comes back letter for letter.
    std::string normalized;
    // Set for the GUIDs that table_style_builtin_guid produces. The first four rows normalize to a
    // built-in id and still give false, so neither function can stand in for the other.
    bool match;
  } cases[] = {
      {"{5c22544a-7ee6-4342-b048-85bdc9fd1c3a}", "medium2-accent1", false},
      {"{2D5ABB26-0587-4C30-8999-92F81FD0307C}", "none", false},
      {"{5940675A-B579-460E-94D1-54222C63F5DA}", "grid", false},
      {"{93296810-A885-4BE3-A3E7-6D5BEEA58F35}", "medium2-accent6", false},
      {"", "none", false},
      {"{aBcD-unknown}", "{aBcD-unknown}", false},
      {derived, "light1-accent3", true},
      {lower, "light1-accent3", true},
      {model::table_style_builtin_guid("dark1-tx1"), "dark1-tx1", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table_style_id_normalize(c.id), c.normalized) << c.id;
    EXPECT_EQ(table_style_id_match(c.id), c.match) << c.id;
  }
}

TEST(TableStyles, StyleParts) {
  const auto style = read_style(
      "<a:tblBg><a:fill><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:fill><a:fillRef idx=\"-3\"/>"
      "<a:effect/></a:tblBg>"
      "<a:wholeTbl><a:tcTxStyle b=\"on\" i=\"off\"><a:fontRef idx=\"minor\"><a:srgbClr val=\"00FF00\"/></a:fontRef>"
      "<a:schemeClr val=\"dk1\"/></a:tcTxStyle><a:tcStyle><a:tcBdr><a:left><a:lnRef idx=\"1\"/><a:ln w=\"12700\"/>"
      "</a:left><a:top><a:lnRef idx=\"100000000000\"><a:schemeClr val=\"accent2\"/></a:lnRef></a:top>"
      "<a:tl2br><a:ln/></a:tl2br></a:tcBdr><a:fill><a:extLst/><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill>"
      "</a:fill><a:fillRef idx=\"2\"/></a:tcStyle></a:wholeTbl>"
      "<a:band1H><a:tcTxStyle b=\"1\"/></a:band1H><a:wholeTbl/><a:other/><a:nwCell/>",
      " styleId=\"{5c22-ab}\" styleName=\"Mine\"");
  ASSERT_TRUE(style);
  EXPECT_EQ(style->id, "{5C22-AB}");
  EXPECT_EQ(style->name, "Mine");
  // The kept source has the id as written, while style->id is upper-cased. One xmlns:a stands
  // ahead of styleId although the part context supplies that declaration too.
  EXPECT_TRUE(style->source_xml.starts_with("<a:tblStyle xmlns:a=\"urn:a\" styleId=\"{5c22-ab}\""));
  ASSERT_TRUE(style->background);
  EXPECT_TRUE(style->background->fill);
  ASSERT_TRUE(style->background->fill_ref);
  // An idx of -3 is raised to 0 instead of wrapping to a huge unsigned number, and a reference
  // without a colour child falls back to accent1.
  EXPECT_EQ(style->background->fill_ref->index, 0u);
  EXPECT_EQ(style->background->fill_ref->color, model::Color::scheme(model::SchemeSlot::kAccent1));

  std::vector<uint8_t> indexes;
  for (const auto& p : style->parts) indexes.push_back(p.part);
  // Parts stay in document order under their numbers: wholeTbl is 0, band1H is 1 and nwCell is 12.
  // The second wholeTbl gets an entry of its own, and a:other, which names no part, is skipped.
  EXPECT_EQ(indexes, (std::vector<uint8_t>{0, 1, 0, 12}));
  const model::TableStylePart& whole = style->parts[0].format;
  EXPECT_EQ(whole.bold, true);
  EXPECT_EQ(whole.italic, false);
  // The colour comes from the direct schemeClr child, not from the srgbClr nested in fontRef.
  EXPECT_EQ(whole.text_color, model::Color::scheme(model::SchemeSlot::kDk1));
  ASSERT_TRUE(whole.borders.left);
  // The left border has both a lnRef and an ln, and the explicit line wins over the reference.
  EXPECT_TRUE(std::holds_alternative<model::LineProps>(*whole.borders.left));
  ASSERT_TRUE(whole.borders.top);
  const auto& top = std::get<model::TableStyleRef>(*whole.borders.top);
  // 100000000000 does not fit in 32 bits and is capped at the largest uint32_t.
  EXPECT_EQ(top.index, 4'294'967'295u);
  EXPECT_EQ(top.color, model::Color::scheme(model::SchemeSlot::kAccent2));
  EXPECT_FALSE(whole.borders.right || whole.borders.bottom || whole.borders.inside_h || whole.borders.inside_v);
  EXPECT_FALSE(whole.fill);  // only the first child of fill is tried
  ASSERT_TRUE(whole.fill_ref);
  EXPECT_EQ(whole.fill_ref->index, 2u);
  const model::TableStylePart& band = style->parts[1].format;
  // b="1" gives a value that is set and false, where b="on" above gives true. The missing i
  // attribute leaves italic unset, which is a different state from false.
  EXPECT_EQ(band.bold, false);
  EXPECT_FALSE(band.italic);
  // The repeated wholeTbl is not merged with the first, so it stays an empty part.
  EXPECT_EQ(style->parts[2].format, model::TableStylePart{});

  // Without a styleId there is nothing for a table to refer to, and no style is returned.
  EXPECT_FALSE(read_style("", ""));
}

TEST(TableStyles, ReadFromThePresentation) {
  fixture::Deck deck;
  deck.slides = {fixture::tree("")};
  std::string styles = "<a:tblStyleLst xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" def=\"x\">";
  for (int i = 0; i < 300; ++i) styles += "<a:tblStyle styleId=\"{s" + std::to_string(i) + "}\" styleName=\"n\"/>";
  styles += "</a:tblStyleLst>";
  deck.extra = {{"ppt/_rels/presentation.xml.rels",
                 fixture::rels({{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                {"rId10", "slide", "slides/slide1.xml"},
                                {"rId20", "tableStyles", "tableStyles.xml"}})},
                {"ppt/tableStyles.xml", styles}};
  auto p = pptx_read_presentation(deck.build());
  ASSERT_TRUE(p);
  // The list is cut at 256 styles in document order, so s0 to s255 remain and s256 to s299 are
  // dropped.
  ASSERT_EQ(p->table_styles.size(), 256u);
  EXPECT_EQ(p->table_styles[0].id, "{S0}");
  EXPECT_EQ(p->table_styles[255].id, "{S255}");
}

}  // namespace
}  // namespace quarvelin::pptx
