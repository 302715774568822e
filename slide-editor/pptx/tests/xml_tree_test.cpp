#include "slide-editor/pptx/xml_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "slide-editor/pptx/tests/xml_fixtures.h"
#include "slide-editor/pptx/xml_query.h"
#include "testing/temp_home.h"

namespace quarvelin::pptx {
namespace {

PptxXmlElement parse_ok(std::string_view xml) {
  auto r = pptx_xml_parse(xml);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().display());
  return r ? std::move(*r) : PptxXmlElement();
}

std::string write(const PptxXmlElement& e) {
  std::string out;
  xml_subtree_write(e, out, 0);
  return out;
}

// The children as a compact description: element names and quoted texts.
std::string shape(const PptxXmlElement& e) {
  std::string out;
  for (const PptxXmlNode& n : e.children) {
    if (!out.empty()) out += ",";
    if (const std::string* t = n.text()) {
      out += "'" + *t + "'";
    } else {
      out += std::string(n.element()->name());
    }
  }
  return out;
}

TEST(PptxXmlParse, LenientStructureAndTextCases) {
  struct Case {
    const char* xml;
    const char* written;
  };
  const Case cases[] = {
      {"<a><b></c></a>", "<a><b/></a>"},
      {"<a></a></b>", "<a/>"},
      {"<a><b>", "<a><b/></a>"},
      {"<a/><b/>", "<a/>"},
      {"<a/>text<b>more</b>", "<a/>"},
      {"<t>a &amp; b</t>", "<t>a &amp; b</t>"},
      {"<t>a&bogus;b</t>", "<t>ab</t>"},
      {"<t>x<!-- c -->y<![CDATA[<z>]]></t>", "<t>xy&lt;z&gt;</t>"},
      {"<t>&#0;</t>", "<t/>"},
      {"<t>&#xD800;</t>", "<t/>"},
      {"<t>&#X41;</t>", "<t/>"},
      {"<t>&#x41;&#66;&#x1F600;</t>", "<t>AB\xF0\x9F\x98\x80</t>"},
      {"<t><!-- a -- b --></t>", "<t/>"},
      {"<?xml version=\"1.0\"?><!DOCTYPE t><?pi x?><t/>", "<t/>"},
      {"<e a=\"1\" a=\"2\"/>", "<e a=\"1\" a=\"2\"/>"},
      {"<e a=1 b=\"2\"/>", "<e b=\"2\"/>"},
      {"<e a b='2' =\"x\"/>", "<e b=\"2\"/>"},
      {"<e v=\"1 &lt; 2\"/>", "<e v=\"1 &lt; 2\"/>"},
      {"<e v=\"A&nbsp;B\"/>", "<e v=\"A&amp;nbsp;B\"/>"},
      {"<e v=\"a\tb\"/>", "<e v=\"a b\"/>"},
      {"<e v=\"&bad;\tx\"/>", "<e v=\"&amp;bad;&#9;x\"/>"},
      {"<e v=\"a\r\nb\rc\"/>", "<e v=\"a b c\"/>"},
      {"<e v=\"&#13;\"/>", "<e v=\"&#13;\"/>"},
      {"<e v='say \"hi\"'/>", "<e v=\"say &quot;hi&quot;\"/>"},
      {"<p:sp xmlns:p=\"u\"><p:x/></p:sp>", "<p:sp xmlns:p=\"u\"><p:x/></p:sp>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(write(parse_ok(c.xml)), c.written) << c.xml;
  }
}

TEST(PptxXmlParse, TextNodesMergeAndKeepWhiteSpace) {
  PptxXmlElement t = parse_ok("<t>x<!-- c -->y<![CDATA[<z>]]>&amp;<?p?>w</t>");
  EXPECT_EQ(shape(t), "'xy<z>&w'");

  PptxXmlElement a = parse_ok("<a>\n  <b/>\n</a>");
  EXPECT_EQ(shape(a), "'\n  ',b,'\n'");

  // CR LF and lone CR become LF in character data and CDATA; a CR written as a
  // reference stays.
  PptxXmlElement c = parse_ok("<t>a\r\nb\rc<![CDATA[\r\n]]>&#13;</t>");
  EXPECT_EQ(shape(c), "'a\nb\nc\n\r'");
}

TEST(PptxXmlParse, InvalidUtf8) {
  // Character data that is not UTF-8 is dropped whole; names, values and CDATA are repaired.
  PptxXmlElement t = parse_ok("<t>ok<x/>bad\xFF</t>");
  EXPECT_EQ(shape(t), "'ok',x");
  PptxXmlElement e = parse_ok("<e\xFF v=\"a\xC3\"><![CDATA[c\xE2\x82]]></e>");
  EXPECT_EQ(e.name(), "e\xEF\xBF\xBD");
  EXPECT_EQ(pptx_xml_attr(e, "v"), "a\xEF\xBF\xBD");
  EXPECT_EQ(shape(e), "'c\xEF\xBF\xBD'");
}

TEST(PptxXmlParse, Errors) {
  struct Case {
    std::string xml;
    std::string display;
  };
  const Case cases[] = {
      {"", "malformed XML: no root element"},
      {"<?xml version=\"1.0\"?>", "malformed XML: no root element"},
      {"<!-- only -->", "malformed XML: no root element"},
      {"just text", "malformed XML: no root element"},
      {"<t>x & y</t>", "malformed XML: '&' without a closing ';' at byte 5"},
      {"<t>x &amp y</t>", "malformed XML: '&' without a closing ';' at byte 5"},
      {"<a/><", "malformed XML: malformed tag at byte 4"},
      {"<a/><b/><!-- open", "malformed XML: comment not closed at byte 8"},
      {"<a><![CDATA[x", "malformed XML: CDATA section not closed at byte 3"},
      {"<a b=\"1\"", "malformed XML: tag <a> not closed at byte 0"},
      {"<a><!bogus></a>", "malformed XML: malformed markup declaration at byte 3"},
      {"<a></ a>", "malformed XML: malformed end tag at byte 3"},
  };
  for (const Case& c : cases) {
    auto r = pptx_xml_parse(c.xml);
    ASSERT_FALSE(r.has_value()) << c.xml;
    EXPECT_EQ(r.error().kind, PptxErrorKind::MalformedXml);
    EXPECT_EQ(r.error().display(), c.display) << c.xml;
  }
}

TEST(PptxXmlParse, DepthAndElementLimits) {
  EXPECT_TRUE(pptx_xml_parse(fixtures::nested_document(256)).has_value());
  EXPECT_TRUE(pptx_xml_parse(fixtures::nested_document(256, /*empty_innermost=*/true)).has_value());
  auto deep = pptx_xml_parse(fixtures::nested_document(257));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().message, "document too large or too deeply nested");

  auto most = pptx_xml_parse(fixtures::flat_document(4'000'000));
  ASSERT_TRUE(most.has_value());
  EXPECT_EQ(most->children.size(), 3'999'999u);
  auto empty_over = pptx_xml_parse(fixtures::flat_document(4'000'001));
  ASSERT_FALSE(empty_over.has_value());
  EXPECT_EQ(empty_over.error().message, "document too large");
  auto start_over = pptx_xml_parse(fixtures::flat_document(4'000'001, /*last_as_pair=*/true));
  ASSERT_FALSE(start_over.has_value());
  EXPECT_EQ(start_over.error().message, "document too large or too deeply nested");
}

TEST(PptxXmlParse, Utf16WithDeclaration) {
  const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a v=\"\u00e9\">\U0001F600</a>";
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  for (char16_t u : text) {
    le += static_cast<char>(u & 0xFF);
    le += static_cast<char>(u >> 8);
    be += static_cast<char>(u >> 8);
    be += static_cast<char>(u & 0xFF);
  }
  for (const std::string& bytes : {le, be}) {
    PptxXmlElement a = parse_ok(bytes);
    EXPECT_EQ(a.name(), "a");
    EXPECT_EQ(pptx_xml_attr(a, "v"), "\xC3\xA9");
    EXPECT_EQ(pptx_xml_text(a), "\xF0\x9F\x98\x80");
  }
  // A mark with no code units, and an unpaired surrogate.
  EXPECT_EQ(pptx_xml_parse(std::string("\xFF\xFE\x3C", 3)).error().message, "no root element");
  EXPECT_EQ(pptx_xml_text(parse_ok(std::string("\xFF\xFE<\0a\0>\0\x00\xD8<\0/\0a\0>\0", 18))), "\xEF\xBF\xBD");
  // A UTF-8 mark is skipped; a declaration naming another encoding is not consulted.
  EXPECT_EQ(parse_ok("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><b>\xC3\xA9</b>").name(), "b");
}

TEST(PptxXmlWrite, ExactTextAndEscapes) {
  PptxXmlElement e("e");
  e.add_attr("a", "x\"y");
  e.add_attr("b", "l1\nl2");
  PptxXmlElement t("t");
  t.children.emplace_back(std::string("1 < 2"));
  e.children.emplace_back(std::move(t));
  e.children.emplace_back(PptxXmlElement("x"));
  EXPECT_EQ(write(e), "<e a=\"x&quot;y\" b=\"l1&#10;l2\"><t>1 &lt; 2</t><x/></e>");

  EXPECT_EQ(xml_escape_attr_value("'\t\r\x01&<>\xEF\xBF\xBE\xEF\xBF\xBF\xC3\xA9"), "'&#9;&#13;&amp;&lt;&gt;\xC3\xA9");
  EXPECT_EQ(xml_escape_text("'\"\t\n\r\x1F&<>\xEF\xBF\xBF"), "'\"\t\n\r&amp;&lt;&gt;");
}

TEST(PptxXmlWrite, CutsBelowDepthLimit) {
  // A tree edited after parsing may be deeper than a parse allows.
  PptxXmlElement root("a");
  PptxXmlElement* at = &root;
  for (int i = 0; i < 300; ++i) {
    at->children.emplace_back(PptxXmlElement("a"));
    at = at->children.back().element();
  }
  const std::string out = write(root);
  // The root and 256 levels below it are written; the level below them is
  // left out, so the deepest written element keeps a start and an end tag.
  size_t opens = 0;
  for (size_t p = out.find("<a"); p != std::string::npos; p = out.find("<a", p + 1)) ++opens;
  EXPECT_EQ(opens, 257u);
  EXPECT_NE(out.find("<a></a>"), std::string::npos);
}

TEST(PptxXmlTree, DeepTreesCopyAndFreeWithoutTrouble) {
  PptxXmlElement root("r");
  PptxXmlElement* at = &root;
  for (int i = 0; i < 200'000; ++i) {
    at->children.emplace_back(PptxXmlElement("d"));
    at = at->children.back().element();
  }
  // Copied and freed without recursion: recursing would exhaust the stack here.
  PptxXmlElement deep_copy = root;
  size_t levels = 0;
  for (const PptxXmlElement* e = &deep_copy; !e->children.empty(); e = e->children.front().element()) ++levels;
  EXPECT_EQ(levels, 200'000u);
  root.children.clear();
  deep_copy = PptxXmlElement("x");
  PptxXmlElement small = parse_ok("<a x=\"1\"><b>t</b></a>");
  PptxXmlElement copy = small;
  copy.add_attr("y", "2");
  copy.children.front().element()->children.clear();
  EXPECT_EQ(write(small), "<a x=\"1\"><b>t</b></a>");
  EXPECT_EQ(write(copy), "<a x=\"1\" y=\"2\"><b/></a>");
}

TEST(PptxXmlParse, EntityDeclarationsHaveNoEffect) {
  // Only the predefined and numeric references resolve: declared entities
  // vanish, nothing is expanded and nothing is opened.
  auto laughs = pptx_xml_parse(fixtures::billion_laughs());
  ASSERT_TRUE(laughs.has_value());
  EXPECT_TRUE(laughs->children.empty());
  EXPECT_EQ(pptx_xml_attr(*laughs, "a"), "&lol9;");

  pelnor::testing::TempDir dir;
  const auto secret = dir.path() / "secret.txt";
  std::ofstream(secret) << "SECRET";
  auto ext = pptx_xml_parse(fixtures::external_entity(secret.string()));
  ASSERT_TRUE(ext.has_value());
  EXPECT_EQ(pptx_xml_text(*ext), "xy");
}

}  // namespace
}  // namespace quarvelin::pptx
