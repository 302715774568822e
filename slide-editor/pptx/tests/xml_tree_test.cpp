/*
 * Checks the XML tree from parsing through editing to writing. Parsing is compared with expected
 * output, with error texts and limits, and with a second, simpler reader built here on the general
 * tokenizer, over hand-written and randomly edited documents. Small helpers turn a tree into text
 * so that whole trees can be compared at once. The remaining tests copy, move, edit and free trees
 * and child lists, also after the tree they came from is gone and on other threads.
 */
#include "slide-editor/pptx/xml_tree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/text.h"
#include "base/xml.h"

#include "slide-editor/pptx/tests/xml_fixtures.h"
#include "slide-editor/pptx/xml_query.h"
#include "testing/temp_home.h"

namespace quarvelin::pptx {
namespace xml_tree_test {

PptxXmlElement parse_ok(std::string_view xml) {
  auto r = pptx_xml_parse(xml);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().display());
  return r ? std::move(*r) : PptxXmlElement();
}

std::string write(const PptxXmlElement& e) {
  std::string out;
  // The last argument is the depth to start from; the writer's depth limit is counted from it.
  xml_subtree_write(e, out, 0);
  return out;
}

// The children as a compact description: element names and quoted texts.
std::string shape(const PptxXmlElement& e) {
  std::string out;
  for (const PptxXmlNode& n : e.children) {
    if (!out.empty()) out += ",";
    // text() is null for an element node, so the other branch can use element() directly.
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
    // What the parsed tree writes. An end tag closes the innermost open element whatever its name,
    // so </c> ends b. What follows the root is dropped. An unquoted attribute is skipped and the
    // next one still read, and repeated attributes are both kept.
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
    // Unknown references differ by place: in text they vanish, so a&bogus;b gives ab, while in an
    // attribute the whole raw value is kept. That is why the tab in "&bad;\tx" is written as &#9;,
    // though a tab in a good value becomes a space.
    EXPECT_EQ(write(parse_ok(c.xml)), c.written) << c.xml;
  }
}

TEST(PptxXmlParse, TextNodesMergeAndKeepWhiteSpace) {
  PptxXmlElement t = parse_ok("<t>x<!-- c -->y<![CDATA[<z>]]>&amp;<?p?>w</t>");
  // One quoted piece means one text node: the comment, the CDATA section, the reference and the
  // processing instruction do not split it.
  EXPECT_EQ(shape(t), "'xy<z>&w'");

  PptxXmlElement a = parse_ok("<a>\n  <b/>\n</a>");
  // Text made of white space alone is kept, so the children of an indented document are not just
  // its elements.
  EXPECT_EQ(shape(a), "'\n  ',b,'\n'");

  // CR LF and lone CR become LF in character data and CDATA; a CR written as a
  // reference stays.
  PptxXmlElement c = parse_ok("<t>a\r\nb\rc<![CDATA[\r\n]]>&#13;</t>");
  EXPECT_EQ(shape(c), "'a\nb\nc\n\r'");
}

TEST(PptxXmlParse, InvalidUtf8) {
  // Character data that is not UTF-8 is dropped whole; names, values and CDATA are repaired.
  PptxXmlElement t = parse_ok("<t>ok<x/>bad\xFF</t>");
  // The valid letters before the broken byte go too, and no empty node is left behind.
  EXPECT_EQ(shape(t), "'ok',x");
  PptxXmlElement e = parse_ok("<e\xFF v=\"a\xC3\"><![CDATA[c\xE2\x82]]></e>");
  EXPECT_EQ(e.name(), "e\xEF\xBF\xBD");
  EXPECT_EQ(pptx_xml_attr(e, "v"), "a\xEF\xBF\xBD");
  // The two bytes of the unfinished character become a single U+FFFD.
  EXPECT_EQ(shape(e), "'c\xEF\xBF\xBD'");
}

TEST(PptxXmlParse, Errors) {
  struct Case {
    std::string xml;
    // The offset is that of the first byte of the construct at fault, counted from 0: in <t>x &
    // y</t> the ampersand is byte 5. Errors after the root's end still fail the document, as the
    // unclosed comment at byte 8 shows.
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
  // The empty element lies below 256 open ones and still passes, since an empty-element tag opens
  // no level. A start tag at the same place, as in the next case, fails.
  EXPECT_TRUE(pptx_xml_parse(fixtures::nested_document(256, /*empty_innermost=*/true)).has_value());
  auto deep = pptx_xml_parse(fixtures::nested_document(257));
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().message, "document too large or too deeply nested");

  // The limit of 4,000,000 counts the root, which leaves 3,999,999 children.
  auto most = pptx_xml_parse(fixtures::flat_document(4'000'000));
  ASSERT_TRUE(most.has_value());
  EXPECT_EQ(most->children.size(), 3'999'999u);
  // One element over the limit fails either way, but the message depends on its tag: an
  // empty-element tag reports size alone, while a start tag shares its message with the depth
  // check.
  auto empty_over = pptx_xml_parse(fixtures::flat_document(4'000'001));
  ASSERT_FALSE(empty_over.has_value());
  EXPECT_EQ(empty_over.error().message, "document too large");
  auto start_over = pptx_xml_parse(fixtures::flat_document(4'000'001, /*last_as_pair=*/true));
  ASSERT_FALSE(start_over.has_value());
  EXPECT_EQ(start_over.error().message, "document too large or too deeply nested");
}

TEST(PptxXmlParse, Utf16WithDeclaration) {
  const std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a v=\"\u00e9\">\U0001F600</a>";
  // The byte order marks: FF FE comes before little-endian text and FE FF before big-endian text.
  std::string le = "\xFF\xFE", be = "\xFE\xFF";
  // Writes every code unit to both strings, low byte first in one and high byte first in the
  // other. The character outside the basic plane takes two units and must come back as one
  // four-byte UTF-8 sequence.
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
  // The bytes 00 D8 are the lone surrogate D800 in little-endian order, and it is replaced by
  // U+FFFD.
  EXPECT_EQ(pptx_xml_text(parse_ok(std::string("\xFF\xFE<\0a\0>\0\x00\xD8<\0/\0a\0>\0", 18))), "\xEF\xBF\xBD");
  // A UTF-8 mark is skipped; a declaration naming another encoding is not consulted.
  EXPECT_EQ(parse_ok("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><b>\xC3\xA9</b>").name(), "b");
}

TEST(PptxXmlWrite, ExactTextAndEscapes) {
  PptxXmlElement e("e");
  e.add_attr("a", "x\"y");
  // A quote would end the value, and a raw line break would be read back as a space, so both are
  // written as references.
  e.add_attr("b", "l1\nl2");
  PptxXmlElement t("t");
  t.children.emplace_back(std::string("1 < 2"));
  e.children.emplace_back(std::move(t));
  e.children.emplace_back(PptxXmlElement("x"));
  EXPECT_EQ(write(e), "<e a=\"x&quot;y\" b=\"l1&#10;l2\"><t>1 &lt; 2</t><x/></e>");

  // Control characters that XML does not allow, and U+FFFE and U+FFFF, are dropped. Tab and
  // carriage return are written as references so that they survive the next parse.
  EXPECT_EQ(xml_escape_attr_value("'\t\r\x01&<>\xEF\xBF\xBE\xEF\xBF\xBF\xC3\xA9"), "'&#9;&#13;&amp;&lt;&gt;\xC3\xA9");
  // In text, quotes, tabs and line ends stand as they are.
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
  // Counts start tags, since an end tag has a slash after its bracket and does not match.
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
  // Walks down in a loop, as a recursive count would need as many stack frames as there are
  // levels.
  for (const PptxXmlElement* e = &deep_copy; !e->children.empty(); e = e->children.front().element()) ++levels;
  EXPECT_EQ(levels, 200'000u);
  // The two chains are freed in different ways: this one by emptying the child list, the copy by
  // assigning over its root.
  root.children.clear();
  deep_copy = PptxXmlElement("x");
  PptxXmlElement small = parse_ok("<a x=\"1\"><b>t</b></a>");
  PptxXmlElement copy = small;
  copy.add_attr("y", "2");
  // A copy shares nothing with its source: clearing b's children here must leave the text in small
  // untouched.
  copy.children.front().element()->children.clear();
  EXPECT_EQ(write(small), "<a x=\"1\"><b>t</b></a>");
  EXPECT_EQ(write(copy), "<a x=\"1\" y=\"2\"><b/></a>");
}

// A canonical text of a tree: names, attributes and the exact text nodes.
void dump(const PptxXmlElement& e, std::string& out) {
  out += "<";
  out += e.name();
  // Attributes are listed in document order with repeats, so a change of order or a lost duplicate
  // shows up.
  for (const PptxXmlAttr a : e.attrs()) out += " " + std::string(a.name) + "=[" + std::string(a.value) + "]";
  out += ">";
  for (const PptxXmlNode& n : e.children) {
    if (const std::string* t = n.text()) {
      out += "'" + *t + "'";
    } else {
      // One call per level is fine here, since parse_dump passes in parsed trees and the parser
      // stops at 256 open elements.
      dump(*n.element(), out);
    }
  }
  out += "</>";
}

// The same document read the plain way: the general tokenizer in its lenient
// setting, one piece at a time, into the same canonical text (or its error).
std::string reference_dump(std::string_view bytes) {
  namespace xml = base::xml;
  // An element or a text of the plain reader's tree. head holds the name and attributes already in
  // the form that dump writes, so the final output just adds the brackets.
  struct Node {
    std::string head;
    std::string text;
    bool is_text = false;
    std::vector<Node> kids;
  };
  const auto lossy = [](std::string_view s) {
    std::string out;
    xml::append_utf8_lossy(out, s);
    return out;
  };
  // Joins a piece to the text node before it, so that text split by a comment or a reference ends
  // up as one node. An empty piece must not create a node, or the output would show a pair of
  // quotes that the tree does not have.
  const auto add_text = [](Node& to, const std::string& text) {
    if (text.empty()) return;
    if (to.kids.empty() || !to.kids.back().is_text) {
      to.kids.emplace_back();
      to.kids.back().is_text = true;
    }
    to.kids.back().text += text;
  };
  // Declared ahead of the tokenizer so that it outlives it, since the decoded document may be held
  // here.
  std::string storage;
  xml::Tokenizer tokens(xml::decode_document(bytes, storage), xml::TokenizerOptions::lenient());
  // The elements not yet closed, outermost first. root is set when the outermost one closes, and
  // from then on this stays empty.
  std::vector<Node> open;
  std::optional<Node> root;
  // Ends the innermost element and moves it into its parent, or into root if it has none. The list
  // must not be empty, so callers check first.
  const auto close = [&] {
    Node done = std::move(open.back());
    open.pop_back();
    if (open.empty()) {
      root = std::move(done);
    } else {
      open.back().kids.push_back(std::move(done));
    }
  };
  for (;;) {
    auto t = tokens.next();
    // An error ends the read even after the root has closed, because the parser also reports
    // errors found there.
    if (!t) return "error: " + t.error();
    if (t->kind == xml::TokenKind::End) break;
    switch (t->kind) {
      case xml::TokenKind::StartTag:
      case xml::TokenKind::EmptyTag: {
        // Leaves the switch, not the loop: later elements are ignored, but their tokens are still
        // read for errors.
        if (root) break;
        Node n;
        n.head = lossy(t->name);
        for (const auto& a : t->attributes) {
          // Normalizing fails on a reference that cannot be resolved, and then the raw value is
          // used with its broken bytes repaired.
          n.head += " " + lossy(a.name) + "=[" +
                    xml::normalize_attribute_value(a.raw_value).value_or(lossy(a.raw_value)) + "]";
        }
        open.push_back(std::move(n));
        if (t->kind == xml::TokenKind::EmptyTag) close();
        break;
      }
      case xml::TokenKind::EndTag:
        // The name is not compared, so an end tag closes whatever is open, and one too many is
        // ignored.
        if (!open.empty()) close();
        break;
      case xml::TokenKind::Text:
        // A text token with invalid UTF-8 is dropped as a whole, unlike CDATA below, which is
        // repaired.
        if (!open.empty() && base::is_valid_utf8(t->text)) {
          std::string s;
          xml::append_normalized_line_ends(s, t->text);
          add_text(open.back(), s);
        }
        break;
      case xml::TokenKind::CData:
        if (!open.empty()) {
          std::string s;
          xml::append_normalized_line_ends(s, lossy(t->text));
          add_text(open.back(), s);
        }
        break;
      case xml::TokenKind::Reference:
        if (!open.empty()) {
          // A reference that does not resolve adds nothing, and the texts on both sides of it are
          // joined.
          if (const auto c = xml::resolve_reference(t->name)) {
            std::string s;
            base::append_utf8(s, *c);
            add_text(open.back(), s);
          }
        }
        break;
      default:
        break;
    }
  }
  while (!open.empty()) close();
  // Reached when the input held no element. Elements left open were closed just above, so an
  // unfinished document still has a root.
  if (!root) return "error: no root element";
  std::string out;
  // The lambda receives itself as an argument, since one declared with auto cannot name itself in
  // its own body.
  const auto write = [&](const auto& self, const Node& n) -> void {
    out += "<" + n.head + ">";
    for (const Node& k : n.kids) {
      if (k.is_text) {
        out += "'" + k.text + "'";
      } else {
        self(self, k);
      }
    }
    out += "</>";
  };
  write(write, *root);
  return out;
}

std::string parse_dump(std::string_view bytes) {
  auto r = pptx_xml_parse(bytes);
  // Uses the bare message, without the prefix that display() adds, because the tokenizer's error
  // text has none.
  if (!r) return "error: " + r.error().message;
  std::string out;
  dump(*r, out);
  return out;
}

TEST(PptxXmlParse, ReadsAsTheGeneralTokenizerDoes) {
  // Hand-picked documents first, then random edits of them: every tree (text
  // nodes included) and every error text with its byte offset must match.
  const std::vector<std::string> seeds = {
      "<?xml version=\"1.0\"?>\r\n<p:sld xmlns:p=\"u\"><p:sp a='1' b=\"x&amp;y\"><a:t>one &lt; two</a:t>"
      "<!-- c --><![CDATA[<raw>]]><?pi body?></p:sp>\n</p:sld>",
      "<!DOCTYPE d [<!ENTITY e \"x\"> <!-- ] --> ]><d>&e;&#65;&#x42;\r\r\n</d>",
      "<e a=1 b c='2' =\"x\" d=\"unclosed /></e>",
      "<a><b></c>\xC3\xA9\xFF<\xFFx v=\"\xE2\x82\"/></a></a>tail<z/>",
      "<a\t x = \"1\"\n/><b/ >",
      "<a/><",
      "<a></ a>",
      "<a>x & y</a>",
      "<a b=\"1\"",
      "<a></a",
      "<?>",
      "<a><?x",
      "<!x>",
  };
  for (const std::string& s : seeds) EXPECT_EQ(parse_dump(s), reference_dump(s)) << s;

  // A fixed seed with plain remainders gives the same documents on every run and with every
  // standard library, so a failure can be repeated.
  std::mt19937 random(34);
  // Mostly markup characters. The bytes of the two-byte letter are picked one at a time, so edits
  // also produce broken UTF-8.
  const std::string alphabet = "<>/=\"'&;!?-[] \r\n\tab#x\xC3\xA9\xFF";
  for (int round = 0; round < 20'000; ++round) {
    std::string s = seeds[random() % seeds.size()];
    for (int edits = 1 + static_cast<int>(random() % 4); edits > 0; --edits) {
      // The position may equal the length, which is valid for an insertion at the end; the erase
      // and replace cases test for it and then do nothing.
      const size_t at = random() % (s.size() + 1);
      const char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), c); break;
        case 1: if (at < s.size()) s.erase(at, 1); break;
        default: if (at < s.size()) s[at] = c; break;
      }
    }
    // Stops at the first difference, since one fault could otherwise fail thousands of rounds, and
    // prints the document that caused it.
    ASSERT_EQ(parse_dump(s), reference_dump(s)) << s;
  }
}

TEST(PptxXmlTree, ElementsOutliveTheTreeTheyCameFrom) {
  PptxXmlElement kept;
  PptxXmlElement copied;
  {
    PptxXmlElement tree = parse_ok("<r><a n=\"first value\"><b x=\"inner\">t</b></a><c/></r>");
    // The copy has to come first, as the move on the next line empties the element.
    copied = *tree.children[0].element();
    kept = std::move(*tree.children[0].element());
    // Moving an element out of its own children leaves a sound element.
    PptxXmlElement& c = *tree.children[1].element();
    c.children.emplace_back(PptxXmlElement("d"));
    // The source is owned by the list that this assignment replaces, so its content has to be
    // taken over before the old children are freed.
    c = std::move(*c.children[0].element());
    EXPECT_EQ(write(c), "<d/>");
    EXPECT_EQ(write(*tree.children[0].element()), "</>");  // the moved-from element is empty
  }
  EXPECT_EQ(write(kept), "<a n=\"first value\"><b x=\"inner\">t</b></a>");
  EXPECT_EQ(write(copied), write(kept));

  // Trees built by one parse and released on other threads.
  PptxXmlElement big = parse_ok(fixtures::flat_document(20'000));
  std::vector<PptxXmlElement> halves(2);
  for (size_t i = 0; i < big.children.size(); ++i) {
    // Deals the children out in turn, so neighbours from one parse are freed by different threads.
    halves[i % 2].children.push_back(std::move(big.children[i]));
  }
  // Releases the root first; the pieces have to keep alive whatever memory of the parse they still
  // use.
  big = PptxXmlElement();
  // Each thread touches its own entry of the vector, which is not resized meanwhile, and both are
  // joined before an entry is read.
  std::thread one([&] { halves[0] = PptxXmlElement(); });
  std::thread two([&] { halves[1] = PptxXmlElement(); });
  one.join();
  two.join();
  EXPECT_TRUE(halves[0].children.empty());
}

TEST(PptxXmlTree, ChildListsOutliveTheTreeAndGrowWhenEdited) {
  // A list taken out on its own (texts only, or with elements that leave it
  // afterwards) keeps its memory after the tree is gone.
  PptxXmlChildren texts;
  PptxXmlChildren mixed;
  PptxXmlChildren copied;
  {
    PptxXmlElement tree = parse_ok("<r><a>some text long enough for the heap</a><b><c/>tail<d k=\"v\"/></b></r>");
    texts = std::move(tree.children[0].element()->children);
    mixed = std::move(tree.children[1].element()->children);
    // Copied before the elements are erased from mixed, so it must still hold all three nodes at
    // the end.
    copied = mixed;
  }
  // Removes c and d, leaving a list that holds text alone after its elements and its tree are
  // gone.
  std::erase_if(mixed, [](const PptxXmlNode& n) { return n.is_element(); });
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(*texts[0].text(), "some text long enough for the heap");
  ASSERT_EQ(mixed.size(), 1u);
  EXPECT_EQ(*mixed[0].text(), "tail");
  ASSERT_EQ(copied.size(), 3u);
  EXPECT_EQ(write(*copied[2].element()), "<d k=\"v\"/>");

  // Parsed lists grow, shrink, swap and are assigned over, in place and across
  // trees, as any list does.
  PptxXmlElement one = parse_ok("<r><a/><b/></r>");
  PptxXmlElement two = parse_ok("<s>x<c/></s>");
  // Forty more nodes than the parse made room for force the list to move to larger storage.
  for (int i = 0; i < 40; ++i) one.children.emplace_back(PptxXmlElement("n"));
  one.children.insert(one.children.begin(), PptxXmlNode(std::string("head")));
  // After the insertion the list is head, a, b and then the forty n elements, so erasing from
  // index 3 leaves the first three.
  one.children.erase(one.children.begin() + 3, one.children.end());
  one.children.shrink_to_fit();
  EXPECT_EQ(write(one), "<r>head<a/><b/></r>");
  // Exchanges lists between two separate parses, so each tree now holds nodes made by the other.
  std::swap(one.children, two.children);
  EXPECT_EQ(write(one), "<r>x<c/></r>");
  EXPECT_EQ(write(two), "<s>head<a/><b/></s>");
  two.children = one.children;
  // Drops the source of the copy before it is edited, which shows that two.children owns its
  // nodes.
  one = PptxXmlElement();
  two.children.emplace_back(std::string("end"));
  EXPECT_EQ(write(two), "<s>x<c/>end</s>");
}

TEST(PptxXmlParse, EntityDeclarationsHaveNoEffect) {
  // Only the predefined and numeric references resolve: declared entities
  // vanish, nothing is expanded and nothing is opened.
  auto laughs = pptx_xml_parse(fixtures::billion_laughs());
  ASSERT_TRUE(laughs.has_value());
  // The reference in the root's content resolves to nothing, so no text node is made, while the
  // same reference in the attribute stays as written.
  EXPECT_TRUE(laughs->children.empty());
  EXPECT_EQ(pptx_xml_attr(*laughs, "a"), "&lol9;");

  pelnor::testing::TempDir dir;
  const auto secret = dir.path() / "secret.txt";
  // The temporary stream closes at the end of this statement, so the content is on disk before the
  // parse. If the entity were opened, the word would appear between x and y.
  std::ofstream(secret) << "SECRET";
  auto ext = pptx_xml_parse(fixtures::external_entity(secret.string()));
  ASSERT_TRUE(ext.has_value());
  EXPECT_EQ(pptx_xml_text(*ext), "xy");
}

}  // namespace xml_tree_test
}  // namespace quarvelin::pptx
