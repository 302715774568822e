/*
 * Checks the lookups that readers use on a parsed XML tree: children and attributes by name,
 * numbers and flags from attribute values, and text from whole subtrees. Most cases are tables of
 * input and expected result. Names are matched with little regard to prefixes, and a missing or
 * unusable value gives an unset result, not an error. The last test also pins how deep the
 * searches go.
 */
#include "slide-editor/pptx/xml_query.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarvelin::pptx {
namespace xml_query_test {

// A failed parse is recorded and an empty element returned, so the checks that follow still run
// and fail on their own.
PptxXmlElement parse(std::string_view xml) {
  auto r = pptx_xml_parse(xml);
  EXPECT_TRUE(r.has_value()) << xml;
  return r ? std::move(*r) : PptxXmlElement();
}

TEST(PptxXmlQuery, LocalNamesAndChildren) {
  const PptxXmlElement off = parse("<a:off x=\"10\" y=\"20\"/>");
  EXPECT_TRUE(pptx_xml_is_named(off, "off"));
  // The query is compared with the local name, so one that carries a prefix does not match.
  EXPECT_FALSE(pptx_xml_is_named(off, "a:off"));
  EXPECT_EQ(pptx_xml_local_name(parse("<x:y:z/>")), "z");
  EXPECT_EQ(pptx_xml_local_name(parse("<x:/>")), "");

  // The leading "t" is a text node, which puts the first spPr at index 1 of the children.
  const PptxXmlElement sp = parse("<p:sp>t<p:spPr><a:xfrm><a:off x=\"1\"/></a:xfrm></p:spPr><p:spPr/></p:sp>");
  const PptxXmlElement* found = pptx_xml_child_path(sp, {"spPr", "xfrm", "off"});
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name(), "a:off");
  // A step that finds no child ends the walk with null, and an empty path gives the start element
  // itself.
  EXPECT_EQ(pptx_xml_child_path(sp, {"spPr", "ln", "off"}), nullptr);
  EXPECT_EQ(pptx_xml_child_path(sp, {}), &sp);
  // The first child of a name wins.
  EXPECT_EQ(pptx_xml_child(sp, "spPr"), sp.children[1].element());

  // The first child named "a" decides. It has no val, and the second one is not tried.
  EXPECT_EQ(xml_child_val(parse("<c><a/><a val=\"1\"/></c>"), "a"), std::nullopt);
  EXPECT_EQ(xml_child_val(parse("<c><a val=\"1\"/></c>"), "a"), "1");
}

TEST(PptxXmlQuery, AttributeLookup) {
  struct Case {
    const char* xml;
    // The prefix of a query need not agree: q:id finds r:id, and r:id on an element with x:id="1"
    // r:id="2" gives the first, 1. A query with a prefix does not match a plain id, and the
    // declaration xmlns:val is no match for val.
    const char* query;
    std::optional<std::string_view> want;
  };
  const Case cases[] = {
      {"<e r:id=\"rId1\" id=\"5\"/>", "id", "5"},
      {"<e r:id=\"rId1\" id=\"5\"/>", "r:id", "rId1"},
      {"<e r:id=\"rId1\" id=\"5\"/>", "q:id", "rId1"},
      {"<e a:val=\"3\"/>", "val", "3"},
      {"<e xmlns:val=\"u\"/>", "val", std::nullopt},
      {"<e xmlns=\"u\"/>", "xmlns", "u"},
      {"<e x:id=\"1\" r:id=\"2\"/>", "r:id", "1"},
      {"<e id=\"1\"/>", "r:id", std::nullopt},
      // A prefixed query compares what follows its first ':'.
      {"<e p:a:b=\"1\" q:b=\"2\"/>", "r:a:b", std::nullopt},
      {"<e q:b=\"2\"/>", "r:x:b", std::nullopt},
      {"<e q:a:b=\"3\"/>", "r:b", "3"},
      {"<e val=\" 7 \"/>", "val", " 7 "},
      // An exact name wins wherever it stands; else the first prefixed one, by the text after
      // its last ':'.
      {"<e a:val=\"1\" val=\"2\"/>", "val", "2"},
      {"<e a:val=\"1\" b:val=\"2\"/>", "val", "1"},
      {"<e xval=\"1\" a:xval=\"2\"/>", "val", std::nullopt},
      {"<e p:a:val=\"4\"/>", "val", "4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pptx_xml_attr(parse(c.xml), c.query), c.want) << c.xml << " " << c.query;
  }
}

TEST(PptxXmlQuery, NumbersAndFlags) {
  struct IntCase {
    const char* value;
    // Whole numbers that fit in 64 bits are exact up to both ends. Larger ones, such as
    // 9223372036854775808 or 1e19, are capped at 9,000,000,000,000,000,000, which is below
    // INT64_MAX. Fractions are cut toward zero, so -1.9 gives -1.
    std::optional<int64_t> want;
  };
  const IntCase ints[] = {
      {" 42 ", 42},
      {"+7", 7},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"1.9", 1},
      {"-1.9", -1},
      {"12.9", 12},
      {"-0.5", 0},
      {"1e3", 1000},
      {"1e19", 9'000'000'000'000'000'000},
      {"1e400", std::nullopt},
      {"nan", std::nullopt},
      {"-inf", std::nullopt},
      {"9223372036854775808", 9'000'000'000'000'000'000},
      {"99999999999999999999", 9'000'000'000'000'000'000},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775807", INT64_MAX},
      {"12px", std::nullopt},
      {"0x10", std::nullopt},
      {"\xC2\xA0" "5\xE2\x80\x83", 5},  // NBSP and EM SPACE trimmed
      {"\xE2\x80\x8B" "5", std::nullopt},  // ZERO WIDTH SPACE is not white space
  };
  for (const IntCase& c : ints) {
    PptxXmlElement e("e");
    // Setting the attribute directly hands the value to the reader as it stands, without the
    // parser's handling of white space.
    e.add_attr("v", c.value);
    EXPECT_EQ(pptx_xml_attr_i64(e, "v"), c.want) << c.value;
  }

  struct FloatCase {
    const char* value;
    // Too small a number such as 1e-400 becomes 0, while infinities and NaN count as no number.
    // Digits may be missing on one side of the point but not on both.
    std::optional<double> want;
  };
  const FloatCase floats[] = {
      {"5.", 5.0}, {".5", 0.5},           {"inf", std::nullopt}, {"NaN", std::nullopt},
      {" -2.5e2 ", -250.0}, {"1e", std::nullopt}, {".", std::nullopt}, {"1e-400", 0.0},
  };
  for (const FloatCase& c : floats) {
    PptxXmlElement e("e");
    e.add_attr("v", c.value);
    EXPECT_EQ(pptx_xml_attr_f64(e, "v"), c.want) << c.value;
  }
  EXPECT_EQ(pptx_xml_attr_f64(parse("<e/>"), "v"), std::nullopt);

  struct BoolCase {
    const char* value;
    // Three states, so that a caller can tell a missing or unknown value from a plain false.
    // Spaces around the word are trimmed, but its case must match.
    uint8_t want;
  };
  const BoolCase flags[] = {{" on ", kTrue}, {"1", kTrue},    {"true", kTrue},  {"0", kFalse},  {"off", kFalse},
                            {"false", kFalse}, {"yes", kUnset}, {"TRUE", kUnset}, {"True", kUnset}};
  for (const BoolCase& c : flags) {
    PptxXmlElement e("e");
    e.add_attr("b", c.value);
    EXPECT_EQ(pptx_xml_attr_bool(e, "b"), c.want) << c.value;
  }
  EXPECT_EQ(pptx_xml_attr_bool(parse("<e/>"), "b"), kUnset);
}

TEST(PptxXmlQuery, SearchesAndTexts) {
  const PptxXmlElement p = parse("<p><t>1<t>2</t></t><t>3</t></p>");
  std::vector<const PptxXmlElement*> all;
  pptx_xml_find_all(p, "t", 0, all);
  // Matches come in document order, and the search goes on inside a match, so the nested t is
  // found between the two outer ones.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(pptx_xml_text(*all[0]), "12");
  EXPECT_EQ(pptx_xml_text(*all[1]), "2");
  EXPECT_EQ(pptx_xml_text(*all[2]), "3");
  EXPECT_EQ(pptx_xml_text(p), "123");
  EXPECT_EQ(pptx_xml_find_descendant(p, "t"), all[0]);
  EXPECT_EQ(pptx_xml_find_descendant(p, "p"), nullptr);  // the element itself is no candidate
  EXPECT_EQ(pptx_xml_texts(all), (std::vector<std::string>{"12", "2", "3"}));

  // On a deep edited tree the searches reach 257 levels below the start and no further.
  PptxXmlElement root("r");
  PptxXmlElement* at = &root;
  for (int i = 0; i < 400; ++i) {
    // Pass i adds level i + 1 below the root, which puts "hit" at level 257 and "miss" at level
    // 258.
    at->children.emplace_back(PptxXmlElement(i == 256 ? "hit" : (i == 257 ? "miss" : "d")));
    at = at->children.back().element();
    at->children.emplace_back(std::string("x"));
  }
  EXPECT_NE(pptx_xml_find_descendant(root, "hit"), nullptr);
  EXPECT_EQ(pptx_xml_find_descendant(root, "miss"), nullptr);
  std::vector<const PptxXmlElement*> misses;
  pptx_xml_find_all(root, "miss", 0, misses);
  EXPECT_TRUE(misses.empty());
  // Text nodes count as a level too: the x inside "hit" lies 258 levels down and is left out,
  // which leaves one from each of the levels above.
  EXPECT_EQ(pptx_xml_text(root).size(), 256u);

  // The literal is split because the hex escape would otherwise take in "ab" as further digits.
  // The form feed is dropped and does not use up the limit of one.
  EXPECT_EQ(text_take_xml_chars("\x0C" "ab", 1), "a");
  // The limit counts characters, not bytes: a, tab, b, c and the two-byte letter make five, and
  // the dropped U+FFFF is not counted.
  EXPECT_EQ(text_take_xml_chars("a\tb\xEF\xBF\xBF" "c\xC3\xA9", 5), "a\tbc\xC3\xA9");
}

}  // namespace xml_query_test
}  // namespace quarvelin::pptx
