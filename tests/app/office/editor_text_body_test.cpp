// A shape's text body rewritten from text arguments: the shape's own look kept, paragraphs,
// runs, levels, bullets, indents, spacing and the refusals, as the written markup.
#include <gtest/gtest.h>

#include <fmt/core.h>

#include "base/json.h"
#include "office/shape_read.h"
#include "office/text_body.h"

namespace pelnor::office {
namespace {

// The expected strings spell out these prefixes, so elements the writer adds itself, such as
// a:bodyPr, compare equal only when the prefixes here and in the literals agree.
const NsPrefixes kPrefixes{"p", "a", "r"};

struct Written {
  std::string xml;    // the text body after the write
  std::string error;  // the writer's message, if any
};

// Runs one rewrite on a fresh tree. The body is wrapped in an element that declares p and a, and
// only the body is written back, so expected strings carry no xmlns attributes. The body must
// start with its element, with nothing before it, because the wrapper's first child is
// dereferenced as an element.
Written write(std::string_view body, std::string_view op, bool placeholder = false) {
  auto doc = xml_parse_tree(fmt::format("<w xmlns:p=\"p\" xmlns:a=\"a\">{}</w>", body)).value();
  EditorXmlElement& tx_body = *doc.root.children.front().element();
  // Both value() calls need success, so the argument reader has to let badly typed entries such as
  // {"paragraphs":[5]} through. That way the refusals tested below come from pptx_write_text_body
  // and not from the reader.
  const auto args = mcp::slide_text_paragraphs_read(base::json::parse(op).value()).value();
  Written out;
  // A refusal is only recorded, and the tree is written out either way. Callers that expect an
  // error therefore compare the message and leave the xml alone.
  if (auto status = pptx_write_text_body(tx_body, args, placeholder, kPrefixes); !status) out.error = status.error();
  xml_write_tree(tx_body, out.xml);
  return out;
}

// The first paragraph carries alignment, language, size (2400 is 24 pt in hundredths of a point),
// bold and an err mark, while the second is bare. One new paragraph written over the two shows
// that the look comes from the first and that the second goes away.
constexpr std::string_view kStyled =
    "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr lang=\"de-DE\" sz=\"2400\" b=\"1\" "
    "dirty=\"0\" err=\"1\"/><a:t>Old</a:t></a:r></a:p><a:p><a:r><a:t>Second</a:t></a:r></a:p></p:txBody>";

// New runs copy the properties of the template's first run, or its endParaRPr when it has no run.
// With neither, they get lang en-US. Each written run gets dirty="0". Paragraph properties are
// copied from the first paragraph in the same way, and the arguments are then laid over them.
TEST(EditorTextBody, WritesParagraphsFromTheShapesOwnLook) {
  // The name appears in failure output only. Body and op are the inputs to write(), and expected
  // is compared byte for byte, so attribute order and child order are part of what is tested.
  struct Case {
    std::string_view name;
    std::string_view body;
    std::string_view op;
    std::string_view expected;
  };
  // Off a placeholder, a plain level indents by 457200 each, so level 3 gives marL 1371600. A
  // bullet uses steps of 285750 counted from one, so level 2 gives 3 x 285750 = 857250 with a
  // hanging indent of -285750. Levels -1 and 2.0 write no lvl. Spacing is in hundredths of a
  // point: 6 becomes 600, and 0.125 becomes 12.5, rounded to 13. The spacing case needs the ~
  // delimiter because "a)" holds the characters that would end a plain raw string.
  const Case cases[] = {
      {"hello keeps algn, sz and b, sets dirty 0 and drops err", kStyled, R"({"text":"Hello"})",
       "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:pPr algn=\"ctr\"/><a:r><a:rPr lang=\"de-DE\" sz=\"2400\" b=\"1\" "
       "dirty=\"0\"/><a:t>Hello</a:t></a:r></a:p></p:txBody>"},
      {"a trailing line feed gives an empty last paragraph", "<p:txBody/>", R"({"text":"One\nTwo\n"})",
       "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>One</a:t></a:r></a:p>"
       "<a:p><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>Two</a:t></a:r></a:p><a:p><a:r><a:rPr lang=\"en-US\" "
       "dirty=\"0\"/><a:t/></a:r></a:p></p:txBody>"},
      {"a line feed inside a paragraph object is a break", "<p:txBody><a:bodyPr/><a:lstStyle/><a:p/></p:txBody>",
       R"({"paragraphs":[{"text":"One\nTwo","bold":false,"italic":true,"underline":false,"size":12,"color":"f00","font":"Serif"}]})",
       "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\" b=\"0\" i=\"1\" u=\"none\" sz=\"1200\" "
       "dirty=\"0\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:latin typeface=\"Serif\"/></a:rPr>"
       "<a:t>One</a:t></a:r><a:br/><a:r><a:rPr lang=\"en-US\" b=\"0\" i=\"1\" u=\"none\" sz=\"1200\" dirty=\"0\">"
       "<a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:latin typeface=\"Serif\"/></a:rPr><a:t>Two</a:t>"
       "</a:r></a:p></p:txBody>"},
      {"a colour replaces the template's fill and a font its latin",
       "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:endParaRPr sz=\"900\"><a:noFill/><a:latin typeface=\"X\"/>"
       "<a:ea typeface=\"Y\"/></a:endParaRPr></a:p></p:txBody>",
       R"({"paragraphs":[{"runs":["a",{"text":"b","underline":true}]}],"color":"#00ff00","font":"Z"})",
       "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr sz=\"900\" dirty=\"0\"><a:solidFill><a:srgbClr "
       "val=\"00FF00\"/></a:solidFill><a:latin typeface=\"Z\"/><a:ea typeface=\"Y\"/></a:rPr><a:t>a</a:t></a:r><a:r>"
       "<a:rPr sz=\"900\" u=\"sng\" dirty=\"0\"><a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill><a:latin "
       "typeface=\"Z\"/><a:ea typeface=\"Y\"/></a:rPr><a:t>b</a:t></a:r></a:p></p:txBody>"},
      {"autofit shrink leaves one autofit before scene3d; wrap false and an anchor",
       "<p:txBody><a:bodyPr wrap=\"square\"><a:spAutoFit/><a:scene3d/></a:bodyPr><a:lstStyle/><a:p/></p:txBody>",
       R"({"autofit":"shrink","wrap":false,"vertical_align":"bottom"})",
       "<p:txBody><a:bodyPr wrap=\"none\" anchor=\"b\"><a:normAutofit/><a:scene3d/></a:bodyPr><a:lstStyle/><a:p/>"
       "</p:txBody>"},
      {"settings alone on a body without paragraphs still leave it one paragraph", "<p:txBody/>",
       R"({"autofit":"resize"})", "<p:txBody><a:bodyPr><a:spAutoFit/></a:bodyPr><a:lstStyle/><a:p/></p:txBody>"},
      {"a wrap given as a string changes nothing", "<p:txBody><a:bodyPr wrap=\"square\"/><a:lstStyle/><a:p/></p:txBody>",
       R"({"wrap":"none"})", "<p:txBody><a:bodyPr wrap=\"square\"/><a:lstStyle/><a:p/></p:txBody>"},
      {"level 2 with a bullet off a placeholder: lvl, marL, indent, buFont before buChar", "<p:txBody/>",
       R"({"paragraphs":[{"text":"x","level":2,"bullet":true}]})",
       "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:pPr lvl=\"2\" marL=\"857250\" indent=\"-285750\"><a:buFont "
       "typeface=\"Arial\"/><a:buChar char=\"\u2022\"/></a:pPr><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>x</a:t>"
       "</a:r></a:p></p:txBody>"},
      {"level 3 without a bullet indents 1371600; level 0 drops lvl and keeps marL",
       "<p:txBody><a:p><a:pPr lvl=\"1\" marL=\"5\"/></a:p></p:txBody>",
       R"({"paragraphs":[{"text":"a","level":3},{"text":"b","level":-1},{"text":"c","level":2.0}]})",
       "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:pPr lvl=\"3\" marL=\"1371600\"/><a:r><a:rPr lang=\"en-US\" "
       "dirty=\"0\"/><a:t>a</a:t></a:r></a:p><a:p><a:pPr marL=\"5\"/><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>b"
       "</a:t></a:r></a:p><a:p><a:pPr marL=\"5\"/><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>c</a:t></a:r></a:p>"
       "</p:txBody>"},
      {"spacing 6 gives 600, 0.125 gives 13, a string is ignored; numbering and an en dash", "<p:txBody/>",
       R"~({"paragraphs":[{"space_before":6,"space_after":0.125,"bullet":"a)"},{"space_before":"6","bullet":"\u2013"},{"bullet":"none"}]})~",
       "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:pPr marL=\"285750\" indent=\"-285750\"><a:spcBef><a:spcPts "
       "val=\"600\"/></a:spcBef><a:spcAft><a:spcPts val=\"13\"/></a:spcAft><a:buAutoNum type=\"alphaLcParenR\"/>"
       "</a:pPr></a:p><a:p><a:pPr marL=\"285750\" indent=\"-285750\"><a:buFont typeface=\"Arial\"/><a:buChar "
       "char=\"\u2013\"/></a:pPr></a:p><a:p><a:pPr><a:buNone/></a:pPr></a:p></p:txBody>"},
      {"escapes", "<p:txBody/>", R"({"text":"a<b & \"c\""})",
       "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>a&lt;b &amp; "
       "&quot;c&quot;</a:t></a:r></a:p></p:txBody>"},
      {"an alignment alone keeps every paragraph's bullets, levels and runs",
       "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:pPr><a:buChar char=\"-\"/></a:pPr><a:r><a:rPr b=\"1\"/><a:t>A</a:t>"
       "</a:r></a:p><a:p><a:pPr lvl=\"1\"><a:buAutoNum type=\"arabicPeriod\"/></a:pPr><a:r><a:t>B</a:t></a:r></a:p>"
       "<a:p><a:r><a:t>C</a:t></a:r></a:p></p:txBody>",
       R"({"align":"right"})",
       "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:pPr algn=\"r\"><a:buChar char=\"-\"/></a:pPr><a:r><a:rPr b=\"1\"/>"
       "<a:t>A</a:t></a:r></a:p><a:p><a:pPr lvl=\"1\" algn=\"r\"><a:buAutoNum type=\"arabicPeriod\"/></a:pPr><a:r>"
       "<a:t>B</a:t></a:r></a:p><a:p><a:pPr algn=\"r\"/><a:r><a:t>C</a:t></a:r></a:p></p:txBody>"},
  };
  for (const auto& c : cases) {
    const Written got = write(c.body, c.op);
    // The error is checked first so that an unexpected refusal shows its message beside the xml
    // difference.
    EXPECT_EQ(got.error, "") << c.name;
    EXPECT_EQ(got.xml, c.expected) << c.name;
  }
}

// With the placeholder flag set, levels and bullets are still written but no marL or indent is
// computed. The same level 2 bullet that gives 857250 and -285750 elsewhere keeps the template's 1
// and 2 here.
TEST(EditorTextBody, PlaceholdersKeepTheirIndents) {
  // The template paragraph has no run, so the new runs fall back to en-US. The alignment stands
  // outside the paragraphs array and so applies to both of them.
  const Written got = write("<p:txBody><a:p><a:pPr marL=\"1\" indent=\"2\"/></a:p></p:txBody>",
                            R"({"paragraphs":[{"text":"x","level":2,"bullet":true},{"text":"y","level":4}],"align":"justify"})",
                            true);
  // Copied attributes keep their place and new ones follow, which is why lvl and algn come after
  // marL and indent.
  EXPECT_EQ(got.xml,
            "<p:txBody><a:bodyPr/><a:lstStyle/><a:p><a:pPr marL=\"1\" indent=\"2\" lvl=\"2\" algn=\"just\"><a:buFont "
            "typeface=\"Arial\"/><a:buChar char=\"\u2022\"/></a:pPr><a:r><a:rPr lang=\"en-US\" dirty=\"0\"/><a:t>x"
            "</a:t></a:r></a:p><a:p><a:pPr marL=\"1\" indent=\"2\" lvl=\"4\" algn=\"just\"/><a:r><a:rPr "
            "lang=\"en-US\" dirty=\"0\"/><a:t>y</a:t></a:r></a:p></p:txBody>");
}

// Several entries hold two mistakes, and the message shows which check runs first: level before
// runs, align before bullet, size before runs. Reordering the checks in the writer would change
// these messages. Indices in messages count from zero, for paragraphs and runs alike.
TEST(EditorTextBody, RefusesBadParagraphsInStepOrder) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"paragraphs":[5]})", "paragraphs[0] must be a string or a paragraph object."},
      {R"({"paragraphs":["a",{"runs":"x"}]})", "paragraphs[1] needs text (a string) or runs (an array)."},
      {R"({"paragraphs":[{"text":3}]})", "paragraphs[0] needs text (a string) or runs (an array)."},
      {R"({"paragraphs":[{"level":9,"runs":[5]}]})", "paragraphs[0].level must be 0\u20138."},
      {R"({"paragraphs":[{"align":"middle","bullet":3}]})", "align \"middle\" must be left, center, right or justify."},
      {R"({"paragraphs":[{"bullet":3}]})", "bullet must be true, false, a bullet character or a numbering style."},
      {R"({"paragraphs":[{"bullet":"abc"}]})",
       "bullet \"abc\" must be true, a bullet character like \"\u2022\" or \"\u2013\", a numbering style (\"number\", "
       "\"1.\", \"1)\", \"a.\", \"a)\", \"A.\", \"i.\", \"I.\") or \"none\"."},
      {R"({"paragraphs":[{"bullet":""}]})",
       "bullet \"\" must be true, a bullet character like \"\u2022\" or \"\u2013\", a numbering style (\"number\", "
       "\"1.\", \"1)\", \"a.\", \"a)\", \"A.\", \"i.\", \"I.\") or \"none\"."},
      {R"({"paragraphs":[{"size":"big","runs":[1]}]})", "paragraphs[0].size must be a number of points"},
      {R"({"paragraphs":[{"runs":["a",1]}]})", "paragraphs[0].runs[1] must be a string or { text, bold, \u2026 }."},
      {R"({"paragraphs":[{"runs":[{"text":"a","size":9000}]}]})", "paragraphs[0].runs[0].size 9000 is outside 1\u20134000 pt"},
      {R"({"align":"up"})", "align \"up\" must be left, center, right or justify."},
  };
  // The body is empty because the refusals depend on the arguments alone. The op itself labels a
  // failing row, as these cases have no names.
  for (const auto& [op, message] : cases) EXPECT_EQ(write("<p:txBody/>", op).error, message) << op;
}

// The size comes from defRPr under the list style's lvl1pPr and is turned from hundredths into
// points: 1800 gives 18.0.
TEST(EditorTextBody, LevelOneDefaultSize) {
  // The namespaces sit on the text body itself, so it can be the document root and needs no
  // wrapper as in write().
  auto doc = xml_parse_tree("<p:txBody xmlns:p=\"p\" xmlns:a=\"a\"><a:lstStyle><a:lvl1pPr><a:defRPr sz=\"1800\"/>"
                            "</a:lvl1pPr></a:lstStyle></p:txBody>")
                 .value();
  EXPECT_EQ(txbody_level1_size_pt(doc.root), 18.0);
  // Removal goes by local name, so "lstStyle" matches a:lstStyle. Without a list style the answer
  // is nullopt and not some default size, which leaves the fallback to the caller.
  doc.root.remove_children_named("lstStyle");
  EXPECT_EQ(txbody_level1_size_pt(doc.root), std::nullopt);
}

}  // namespace
}  // namespace pelnor::office
