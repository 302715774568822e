// The editor's element tree: what a parse and write keep and normalise, the refusals, value
// encoding and decoding, the element operations and the searches.
#include <gtest/gtest.h>

#include "office/xml_tree.h"

namespace pelnor::office {
namespace {

// Only for text that parses, since value() is taken without a check. Refusals are tested on
// xml_parse_tree directly.
std::string roundtrip(std::string_view text) { return xml_write_document(xml_parse_tree(text).value()); }

// Each level takes seven bytes, three to open and four to close, with all opening tags first. The
// opening tag at depth d + 1 therefore starts at byte d * 3, which the depth test relies on.
std::string nested(std::size_t depth) {
  std::string text;
  text.reserve(depth * 7);
  for (std::size_t i = 0; i < depth; ++i) text += "<a>";
  for (std::size_t i = 0; i < depth; ++i) text += "</a>";
  return text;
}

TEST(EditorXmlTree, WritesBackWhatWasRead) {
  // These cover what must survive untouched: white space between elements, both forms of empty
  // element, character references in their written form, comments, CDATA, processing instructions,
  // a DOCTYPE, a byte order mark and even a repeated attribute.
  const std::vector<std::string_view> unchanged = {
      "<?xml version=\"1.0\"?>\n<a><b/><c></c>\n  <d x=\"1\" y=\"&amp;&#10;\">Fish &amp; Chips</d></a>\n",
      "<!-- lead --><?pi x?><a><!--c--><![CDATA[<raw>]]><?p q?></a><!-- tail -->",
      "<!DOCTYPE a><a>t&#x41;&lt;</a>",
      "<a xmlns:p=\"u\"><p:b p:c=\"1\" c=\"2\" c=\"3\"/></a>",
      "\xEF\xBB\xBF<a>\xC3\xA9</a>",
  };
  for (auto text : unchanged) EXPECT_EQ(roundtrip(text), text);
}

TEST(EditorXmlTree, NormalisesWhiteSpaceAndQuotesInsideTags) {
  // Single quotes become double quotes, so a double quote inside the value has to be written as
  // &quot; or it would end the value early.
  EXPECT_EQ(roundtrip("<a  x = 'say \"hi\"'\n><b /></a >"), "<a x=\"say &quot;hi&quot;\"><b/></a>");
}

TEST(EditorXmlTree, KeepsTheFormOfEmptyElements) {
  auto doc = xml_parse_tree("<a><b/><c></c></a>").value();
  EXPECT_FALSE(doc.root.child("b")->keeps_end_tag);
  EXPECT_TRUE(doc.root.child("c")->keeps_end_tag);
  // An element made in code has no end tag to keep, so it is written in the short form.
  doc.root.child_ensure("p:d", {});
  EXPECT_EQ(xml_write_document(doc), "<a><b/><c></c><p:d/></a>");
}

// A reference such as &amp; stays inside its text node in escaped form, while CDATA is a raw node
// of its own and splits the text around it. That gives three children here.
TEST(EditorXmlTree, TextNodesMergeReferencesAndRawNodesStayApart) {
  auto doc = xml_parse_tree("<a:t>x<![CDATA[y]]>z &amp; w</a:t>").value();
  ASSERT_EQ(doc.root.children.size(), 3u);
  EXPECT_EQ(std::get<XmlText>(doc.root.children[0].value).escaped, "x");
  EXPECT_EQ(std::get<XmlRaw>(doc.root.children[1].value).markup, "<![CDATA[y]]>");
  EXPECT_EQ(std::get<XmlText>(doc.root.children[2].value).escaped, "z &amp; w");
  // text() decodes references but leaves raw nodes out, so the y from the CDATA section is
  // missing.
  EXPECT_EQ(doc.root.text(), "xz & w");
  // Text is gathered from all descendants in document order, and the comment adds nothing.
  EXPECT_EQ(xml_parse_tree("<p><r><t>Fish &amp; Chips</t></r><!--x--><r><t>!</t></r></p>").value().root.text(),
            "Fish & Chips!");
}

TEST(EditorXmlTree, RefusesMalformedParts) {
  // Structural errors give the byte where the offending markup starts: in <a><b></a> the end tag
  // begins at byte 6. Attribute errors name the element instead, with its prefix as written.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"", "XML has no root element"},
      {"<?xml version=\"1.0\"?>", "XML has no root element"},
      {"<a/><b/>", "XML has more than one root element"},
      {"<a></a><b></b>", "XML has more than one root element"},
      {"<a><b></b>", "XML ends before its elements are closed"},
      {"<a><b></a>", "XML error at byte 6: end tag </a> does not close <b>"},
      {"</a>", "XML error at byte 0: end tag </a> without an open element"},
      {"<a>&bad</a>", "XML error at byte 3: '&' without a closing ';'"},
      {"<a><!-- x", "XML error at byte 3: comment not closed"},
      {"<a x=1/>", "bad attribute on <a>: attribute value without quotes"},
      {"<r><p:b x/></r>", "bad attribute on <p:b>: attribute without a value"},
  };
  for (const auto& [text, error] : cases) {
    const auto doc = xml_parse_tree(text);
    ASSERT_FALSE(doc.has_value()) << text;
    EXPECT_EQ(doc.error(), error) << text;
  }
}

// The limit counts open elements, the root included. Exactly kMaxXmlDepth levels pass, and one
// more fails at the start of the tag that goes too deep, byte 1024 * 3 = 3072.
TEST(EditorXmlTree, RefusesNestingDeeperThanTheLimit) {
  EXPECT_TRUE(xml_parse_tree(nested(kMaxXmlDepth)).has_value());
  EXPECT_EQ(xml_parse_tree(nested(kMaxXmlDepth + 1)).error(),
            fmt::format("XML error at byte {}: elements nested deeper than 1024 levels", kMaxXmlDepth * 3));
  std::string leaf = nested(kMaxXmlDepth);
  // The offset lies between the innermost opening and closing tags, so <b/> becomes level 1025. An
  // empty element counts as a level even though it never stays open.
  leaf.insert(kMaxXmlDepth * 3, "<b/>");
  EXPECT_FALSE(xml_parse_tree(leaf).has_value());
  // A crafted part a million levels deep is refused early, without deep recursion anywhere.
  EXPECT_FALSE(xml_parse_tree(nested(1'000'000)).has_value());
}

TEST(EditorXmlTree, EncodesFiveCharactersAndDecodesOnlyWellFormedValues) {
  EXPECT_EQ(xml_encode_value("<a href=\"x\">it's & more</a>"),
            "&lt;a href=&quot;x&quot;&gt;it&apos;s &amp; more&lt;/a&gt;");
  // Decimal and hexadecimal references both decode: 65 is A, and hex 42 is B.
  EXPECT_EQ(xml_decode_value("&lt;&gt;&amp;&apos;&quot;&#65;&#x42;"), "<>&'\"AB");
  // Unknown names, bad digits, code point zero, a missing semicolon and an empty name all come
  // back as they were, so decoding never loses text it can't read.
  for (std::string_view kept : {"a &nbsp; b", "a & b", "&#xZZ;", "&#0;", "x&amp", "&;"}) {
    EXPECT_EQ(xml_decode_value(kept), kept);
  }
}

TEST(EditorXmlTree, AttributeReadsAndWrites) {
  auto doc = xml_parse_tree(
                 "<e r:id=\"rId1\" id=\" 42 \" xmlns:x=\"u\" x:embed=\"rId7\" n=\"-7\" p=\"+\" q=\"4e2\" "
                 "big=\"9223372036854775808\" u=\"&nbsp;\" plus=\"+5\"/>")
                 .value();
  auto& e = doc.root;
  EXPECT_EQ(e.attr("id"), " 42 ");  // the exact key wins over r:id
  EXPECT_EQ(e.attr("r:embed"), "rId7");  // found under another prefix
  EXPECT_EQ(e.attr("x"), std::nullopt);  // xmlns:x is a declaration, not an attribute x
  EXPECT_EQ(e.attr("u"), "&nbsp;");
  // attr_int ignores blanks around the number, though attr returns them. It also takes a leading
  // sign.
  EXPECT_EQ(e.attr_int("id"), 42);
  EXPECT_EQ(e.attr_int("n"), -7);
  EXPECT_EQ(e.attr_int("plus"), 5);
  // A sign alone, an exponent, and a value one above the largest 64-bit signed integer all give
  // nullopt, so nothing is cut short or wrapped around.
  for (std::string_view none : {"p", "q", "big", "missing", "r:id"}) EXPECT_EQ(e.attr_int(none), std::nullopt) << none;

  // set_attr takes plain text and stores it encoded. Setting n again replaces the value where it
  // stands, at index 4 after r:id, id, xmlns:x and x:embed, while a new key goes to the end.
  e.set_attr("n", "a<b");
  e.set_attr("new", "1");
  e.set_attr("n", "c<d");
  EXPECT_EQ(e.attributes[4], (std::pair<std::string, std::string>("n", "c&lt;d")));
  EXPECT_EQ(e.attributes.back().first, "new");
  e.remove_attr("new");
  // Removing an attribute that isn't there does nothing.
  e.remove_attr("absent");
  EXPECT_EQ(e.attr("new"), std::nullopt);
}

TEST(EditorXmlTree, ChildPlacementBySuccessorLists) {
  // A new child goes in front of the first existing child whose local name is in this list. With
  // no such child it goes last, as the empty element below shows.
  constexpr std::string_view kXfrmSuccessors[] = {"custGeom", "prstGeom", "noFill", "solidFill", "ln", "extLst"};
  auto doc = xml_parse_tree("<p:spPr> <a:prstGeom/><a:ln/></p:spPr>").value();
  doc.root.child_insert(EditorXmlElement{"a:xfrm"}, kXfrmSuccessors);
  EXPECT_EQ(xml_write_document(doc), "<p:spPr> <a:xfrm/><a:prstGeom/><a:ln/></p:spPr>");
  auto empty = xml_parse_tree("<p:spPr></p:spPr>").value();
  empty.root.child_insert(EditorXmlElement{"a:xfrm"}, kXfrmSuccessors);
  EXPECT_EQ(xml_write_document(empty), "<p:spPr><a:xfrm/></p:spPr>");

  // child_set replaces in place; child_ensure finds by local name whatever the prefix.
  EditorXmlElement fill{"a:solidFill"};
  fill.set_attr("v", "1");
  // There is no solidFill yet, so child_set falls back to inserting. The place follows from the
  // list passed in: prstGeom is the first listed name present, so the fill lands before it.
  doc.root.child_set(std::move(fill), kXfrmSuccessors);
  EXPECT_EQ(xml_write_document(doc), "<p:spPr> <a:xfrm/><a:solidFill v=\"1\"/><a:prstGeom/><a:ln/></p:spPr>");
  doc.root.child_set(EditorXmlElement{"x:prstGeom"}, kXfrmSuccessors);
  // Comparing addresses proves that the existing element was returned and no second xfrm was made.
  EXPECT_EQ(&doc.root.child_ensure("a:xfrm", {}), doc.root.child("xfrm"));
  EXPECT_EQ(xml_write_document(doc), "<p:spPr> <a:xfrm/><a:solidFill v=\"1\"/><x:prstGeom/><a:ln/></p:spPr>");
}

TEST(EditorXmlTree, RemovalsKeepTextAndOtherChildren) {
  auto doc = xml_parse_tree(
                 "<l> <s id=\"256\" r:id=\"rId2\"/><s id=\"257\"/><R Id=\"rId2\"/><s id=\"+256\"/><t/>x</l>")
                 .value();
  // Ids are compared as numbers, so "+256" goes as well as "256". Elements without a numeric id
  // stay.
  doc.root.remove_children_by_num_id(256);
  EXPECT_EQ(xml_write_document(doc), "<l> <s id=\"257\"/><R Id=\"rId2\"/><t/>x</l>");
  // This one matches the Id attribute of relationship entries.
  doc.root.remove_children_by_rel_id("rId2");
  doc.root.remove_children_named("t");
  doc.root.remove_children_by_r_id("nothing");
  EXPECT_EQ(xml_write_document(doc), "<l> <s id=\"257\"/>x</l>");
}

TEST(EditorXmlTree, Searches) {
  auto doc = xml_parse_tree(
                 "<p:sld xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><p:cSld><p:spTree>"
                 "<p:sp><p:nvSpPr><p:cNvPr id=\"2\"/></p:nvSpPr></p:sp><p:grpSp><p:cNvPr id=\"3\"/>"
                 "<p:sp><p:cNvPr id=\"4\"/></p:sp></p:grpSp>text<!--c--></p:spTree></p:cSld>"
                 "<p:extLst><p:ext><p14:sectionLst/></p:ext></p:extLst></p:sld>")
                 .value();
  auto* tree = xml_sp_tree(doc.root);
  ASSERT_NE(tree, nullptr);
  std::vector<std::string> ids;
  // Ids come in document order, with a group's own id ahead of those of its members.
  for (const auto* c : xml_collect_cnvpr(doc.root)) ids.push_back(*c->attr("id"));
  EXPECT_EQ(ids, (std::vector<std::string>{"2", "3", "4"}));
  std::vector<bool> members;
  for (const auto& node : tree->children) members.push_back(xml_is_shape_tree_member(node));
  // The shape and the group are members; the text and the comment beside them are not.
  EXPECT_EQ(members, (std::vector<bool>{true, true, false, false}));
  ASSERT_NE(xml_find_section_list(doc.root), nullptr);
  EXPECT_EQ(xml_find_section_list(doc.root)->name, "p14:sectionLst");
  // The search expects a slide root above the tree, so starting from the tree itself finds
  // nothing.
  EXPECT_EQ(xml_sp_tree(*tree), nullptr);

  // The namespace is already bound to a, so the suggested prefix x is not used and no second
  // declaration is added.
  EXPECT_EQ(xml_ensure_ns_prefix(doc.root, "http://schemas.openxmlformats.org/drawingml/2006/main", "x"), "a");
  EXPECT_EQ(xml_ensure_ns_prefix(doc.root, "urn:new", "n"), "n");
  EXPECT_EQ(doc.root.attributes.back(), (std::pair<std::string, std::string>("xmlns:n", "urn:new")));
  auto plain = xml_parse_tree("<r xmlns=\"urn:d\"/>").value();
  // An empty prefix means the default namespace already covers the URI, so names can be written
  // without a prefix.
  EXPECT_EQ(xml_ensure_ns_prefix(plain.root, "urn:d", "d"), "");
}

}  // namespace
}  // namespace pelnor::office
