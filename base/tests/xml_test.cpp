/*
 * Covers reading and writing XML at the byte level. The tokenizer tests flatten the token stream
 * into one string, so a case pins the kinds, contents, offsets and the point of failure together,
 * under strict and lenient options. The remaining tests check the steps around it: turning
 * document bytes into UTF-8, resolving references, normalizing attribute values and line ends, and
 * escaping on output.
 */
#include "base/xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base::xml {
namespace {

// The tokens as short lines: kind letter, name or text, and attributes.
std::string tokens(std::string_view input, TokenizerOptions options = {}) {
  Tokenizer t(input, options);
  std::string out;
  for (;;) {
    auto tok = t.next();
    // Tokens read before the error stay in the result, so a case also shows how far the tokenizer
    // got.
    if (!tok) return out + "error: " + tok.error();
    switch (tok->kind) {
      case TokenKind::StartTag: out += "S" + std::string(tok->name); break;
      case TokenKind::EndTag: out += "E" + std::string(tok->name); break;
      case TokenKind::EmptyTag: out += "M" + std::string(tok->name); break;
      case TokenKind::Text: out += "T[" + std::string(tok->text) + "]"; break;
      case TokenKind::CData: out += "C[" + std::string(tok->text) + "]"; break;
      case TokenKind::Comment: out += "!" + std::string(tok->text); break;
      case TokenKind::Declaration: out += "D"; break;
      case TokenKind::ProcessingInstruction: out += "P" + std::string(tok->name); break;
      case TokenKind::Doctype: out += "Y"; break;
      case TokenKind::Reference: out += "&" + std::string(tok->name); break;
      case TokenKind::End: return out + "$";
    }
    for (const RawAttribute& a : tok->attributes) out += " " + std::string(a.name) + "=" + std::string(a.raw_value);
    // The offset is the byte where the token starts in the input; the end marker carries none.
    out += "@" + std::to_string(tok->offset) + " ";
  }
}

TEST(XmlTokenizer, StrictDefaults) {
  struct Case {
    const char* input;
    const char* want;
  };
  // Strict mode trims text and moves its offset along: " hi " starts at byte 15 but is reported as
  // "hi" at 16. An empty tag yields a start and an end token at the same offset, and references
  // stay raw inside the text.
  const Case cases[] = {
      {"<a x='1' y=\"2\"> hi <b/></a>", "Sa x=1 y=2@0 T[hi]@16 Sb@19 Eb@19 Ea@23 $"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e \"<a>\">]>\n<a>&amp;<![CDATA[x]]></a>",
       "D@0 Y@22 Sa@55 T[&amp;]@58 C[x]@63 Ea@76 $"},
      {"<a></b>", "Sa@0 error: end tag </b> does not close <a> at byte 3"},
      {"</a>", "error: end tag </a> without an open element at byte 0"},
      {"<a>", "Sa@0 error: element <a> not closed at byte 3"},
      {"<a><!-- x -- y --></a>", "Sa@0 error: '--' inside a comment at byte 10"},
      {"<a b=\"1\" b=\"2\"/>", "error: duplicate attribute b at byte 0"},
      {"<a b=1/>", "error: attribute value without quotes at byte 5"},
      {"<a b/>", "error: attribute without a value at byte 3"},
      {"<a b=\"x/>", "error: attribute value without a closing quote at byte 5"},
      {"<a>x & y</a>", "Sa@0 error: '&' without a closing ';' at byte 5"},
      {"<a><?pi data?></a>", "Sa@0 Ppi@3 Ea@14 $"},
      {"< a/>", "error: malformed tag at byte 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens(c.input), c.want) << c.input;
}

TEST(XmlTokenizer, LenientSettings) {
  const TokenizerOptions lenient = TokenizerOptions::lenient();
  struct Case {
    const char* input;
    const char* want;
  };
  // Lenient mode does not match end tags, keeps blanks, reports an empty tag as one token and
  // splits references out of the text. In the tag with c=3, the attributes before the first
  // malformed one are kept and the rest is dropped. Unclosed comments aside, unfinished markup
  // such as CDATA is still an error.
  const Case cases[] = {
      {"<a></b></c><d/>", "Sa@0 Eb@3 Ec@7 Md@11 $"},
      {"<a> x &amp;&#10;y </a>", "Sa@0 T[ x ]@3 &amp@6 &#10@11 T[y ]@16 Ea@18 $"},
      {"<a><!-- x -- y --></a>", "Sa@0 ! x -- y @3 Ea@18 $"},
      {"<a b=\"1\" b=\"2\" c=3 d e=\"x>", "Sa b=1 b=2@0 $"},
      {"<a b=\"x<\"/>", "error: '<' inside a tag at byte 7"},
      {"<a>", "Sa@0 $"},
      {"<a>x & y</a>", "Sa@0 T[x ]@3 error: '&' without a closing ';' at byte 5"},
      {"<a>&x&y;</a>", "Sa@0 error: '&' without a closing ';' at byte 3"},
      {"<a/><", "Ma@0 error: malformed tag at byte 4"},
      {"<a><![CDATA[x", "Sa@0 error: CDATA section not closed at byte 3"},
      {"<a><!DOCTYPE", "Sa@0 error: DOCTYPE not closed at byte 3"},
      {"<a><?pi", "Sa@0 error: processing instruction not closed at byte 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens(c.input, lenient), c.want) << c.input;
}

TEST(XmlDecoding, ReferencesAndAttributeValues) {
  EXPECT_EQ(resolve_reference("lt"), U'<');
  EXPECT_EQ(resolve_reference("apos"), U'\'');
  EXPECT_EQ(resolve_reference("#65"), U'A');
  EXPECT_EQ(resolve_reference("#x1f600"), U'\U0001F600');
  // The name must be exact: a lowercase x, no sign, and a code point that is neither zero, a
  // surrogate nor above 10FFFF. 99999999999 exceeds 32 bits and must not wrap into a valid value.
  for (const char* bad : {"#0", "#xD800", "#X41", "#x", "#", "#-1", "#+1", "#x110000", "#99999999999", "nbsp", ""}) {
    EXPECT_EQ(resolve_reference(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(normalize_attribute_value("a\tb\nc\r\nd\re"), "a b c d e");
  // A tab written as &#9; survives, while the literal tab in the case above becomes a space.
  EXPECT_EQ(normalize_attribute_value("1 &lt; 2 &#x26;&#9;"), "1 < 2 &\t");
  for (const char* bad : {"A&nbsp;B", "x&#0;", "a & b", "a&", "\xFF"}) {
    EXPECT_EQ(normalize_attribute_value(bad), std::nullopt) << bad;
  }
  std::string lines;
  // A carriage return and line feed count as one line end only in that order, so the final "\n\r"
  // gives two.
  append_normalized_line_ends(lines, "a\r\nb\rc\n\r");
  EXPECT_EQ(lines, "a\nb\nc\n\n");
}

TEST(XmlDecoding, DocumentEncodings) {
  std::string storage;
  EXPECT_EQ(decode_document("\xEF\xBB\xBF<a/>", storage), "<a/>");
  // Two of the three bytes are not a byte order mark and are left in place.
  EXPECT_EQ(decode_document("\xEF\xBB", storage), "\xEF\xBB");
  // UTF-16 input needs an explicit length, since a plain C string would stop at the first zero
  // byte. The complete XML declaration is removed after conversion; the unfinished one in the next
  // case is kept.
  EXPECT_EQ(decode_document(std::string("\xFE\xFF\x00<\x00?\x00x\x00m\x00l\x00?\x00>\x00<", 18), storage), "<");
  EXPECT_EQ(decode_document(std::string("\xFF\xFE<\x00?\x00x\x00m\x00l\x00", 12), storage), "<?xml");
  // D83D DE00 is a valid pair and becomes one character, the lone DC00 becomes U+FFFD, and the odd
  // last byte is dropped.
  EXPECT_EQ(decode_document(std::string("\xFF\xFE" "A\x00\x3D\xD8\x00\xDE\x00\xDC" "B", 11), storage),
            "A\xF0\x9F\x98\x80\xEF\xBF\xBD");
  EXPECT_EQ(decode_document("\xFF\xFE" "A", storage), "");
}

TEST(XmlWriting, Escapes) {
  std::string attr, text;
  // Tabs and line breaks become references because attribute normalization would turn them into
  // spaces. Characters XML forbids, here U+0001 and U+FFFE, are dropped without a replacement,
  // while a real U+FFFD passes.
  append_escaped_attribute(attr, "\t\n\r\x01\"&<>'\xC2\x85\xEF\xBF\xBE\xEF\xBF\xBDz");
  EXPECT_EQ(attr, "&#9;&#10;&#13;&quot;&amp;&lt;&gt;'\xC2\x85\xEF\xBF\xBDz");
  // In text, quotes, tabs and line breaks need no escape.
  append_escaped_text(text, "\t\n\r\x1F\"&<>'\xEF\xBF\xBF");
  EXPECT_EQ(text, "\t\n\r\"&amp;&lt;&gt;'");
}

}  // namespace
}  // namespace base::xml
