// The inspection report of one slide record: a golden fixture slide, then the edge cases.
#include <gtest/gtest.h>

#include "mcp/tools/slide_report.h"
#include "mcp/tools/tool_result.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace pelnor::mcp::tools {
namespace slide_report_test {

using base::json::Json;

// The parse result is unwrapped unchecked, so the literals and fixture text handed to it have to
// be valid JSON.
Json parse(std::string_view text) { return base::json::parse(text).value(); }

// Puts a newline between lines and none after the last, so two lines "a" and "b" give "a\nb". A
// golden text compared with this result must match it byte for byte, including how it ends. An
// empty list and a list of one empty line both give "".
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

// Leaves out the picture list, which shows that the text can be had without collecting thumbnails.
std::string report(std::string_view slide) { return joined(pptx_slide_report(parse(slide))); }

// A slide with a title placeholder, numbered and bulleted paragraphs, a chart whose values the
// Hub sent out of order, a table with a merged and a long cell, groups three deep, long notes
// and master elements.
TEST(SlideReport, GoldenSlide) {
  const auto dir = testing::source_dir() / "tests" / "mcp" / "golden";
  const std::string input = testing::read_bytes(dir / "slide_report.input.json");
  // Stops here if the fixture was not read, before empty text reaches parse, which unwraps its
  // result unchecked.
  ASSERT_FALSE(input.empty());
  std::vector<std::string> pictures;
  // One call fills both outputs: the lines are returned, and the thumbnail paths go into the
  // vector passed by pointer.
  EXPECT_EQ(joined(pptx_slide_report(parse(input), &pictures)), testing::read_bytes(dir / "slide_report.txt"));
  EXPECT_EQ(pictures, std::vector<std::string>{"/tmp/thumbs/slide-3.png"});
}

TEST(SlideReport, SlideLines) {
  // One character over the 800 that the notes line is expected to keep, so the cut and its
  // ellipsis show at the smallest excess.
  const std::string n801 = std::string(801, 'n');
  struct Case {
    std::string slide;
    std::string report;
  };
  // A missing shapes member prints "(no shapes)", while an empty array prints nothing, as the
  // third case shows. A string slide number keeps its JSON quotes but a string id loses them.
  // Members of an unexpected type, such as layout 7, error null or notes 5, add no line. Notes of
  // white space alone count as "none yet", and a line break inside notes becomes " / ". Master
  // element text is cut after 80 characters, so 81 letters give 80 and an ellipsis.
  const Case cases[] = {
      {"{}", "slide null (id null)\n  (no shapes)"},
      {R"({"slide":"3","slide_id":"s1","layout":7})", "slide \"3\" (id s1)\n  (no shapes)"},
      {R"({"slide":1,"slide_id":{"a":1},"shapes":[],"error":null})", "slide 1 (id {\"a\":1})"},
      {R"({"slide":1,"shapes":[],"error":"bad xml"})", "slide 1 (id null)\n  unreadable: bad xml"},
      {R"({"slide":1,"thumbnail_error":"no renderer","layout_warnings":["w",2]})",
       "slide 1 (id null)\n  ! w\n  ! 2\n  thumbnail: unavailable (no renderer)\n  (no shapes)"},
      // Each damaged part beside the thumbnail it is missing from, or beside the reason there is none.
      {R"({"slide":2,"thumbnail_png":"/t/2.png","damaged_parts":["could not read ppt/media/a.png: CRC error","b"]})",
       "slide 2 (id null)\n  thumbnail_png: /t/2.png\n"
       "  ! damaged in the file, left out of the thumbnail: could not read ppt/media/a.png: CRC error\n"
       "  ! damaged in the file, left out of the thumbnail: b\n  (no shapes)"},
      {R"({"slide":2,"thumbnail_error":"cut","damaged_parts":["could not read ppt/media/a.png: EOF"]})",
       "slide 2 (id null)\n  thumbnail: unavailable (cut)\n  ! damaged in the file: could not read ppt/media/a.png: EOF\n"
       "  (no shapes)"},
      // A part the disk would not give is said as a read that failed, never as damage.
      {R"({"slide":2,"thumbnail_png":"/t/2.png","unreadable_parts":["could not read ppt/media/a.png: Input/output error"]})",
       "slide 2 (id null)\n  thumbnail_png: /t/2.png\n"
       "  ! could not be read from the file, left out of the thumbnail: could not read ppt/media/a.png: Input/output error\n"
       "  (no shapes)"},
      {R"({"slide":1,"notes":" \n\t\n "})", "slide 1 (id null)\n  (no shapes)\n  speaker notes: none yet"},
      {R"({"slide":1,"notes":"a\nb"})", "slide 1 (id null)\n  (no shapes)\n  speaker notes: a / b"},
      {R"({"slide":1,"notes":")" + n801 + R"("})",
       "slide 1 (id null)\n  (no shapes)\n  speaker notes: " + std::string(800, 'n') + "\u2026"},
      {R"({"slide":1,"notes":5,"master_elements":[{"source":3,"paragraphs":[{"text":")" + std::string(81, 'm') + R"("}]}]})",
       "slide 1 (id null)\n  (no shapes)\n  master element \"\"  x null y null w null h null \"" + std::string(80, 'm') +
           "\u2026\""},
  };
  // The input is printed on a mismatch, since the cases have no names.
  for (const auto& c : cases) EXPECT_EQ(report(c.slide), c.report) << c.slide;
}

TEST(SlideReport, ShapeLines) {
  struct Case {
    std::string shape;
    std::string lines;
  };
  // The paragraph case fixes the fallbacks. Levels 1.5, -1 and "2" are not usable, so those lines
  // keep the base indent of six spaces. Numbering names are matched in part: "ParenR" gives "1)",
  // "romanLc" gives "i." and "alphaUc" gives "A.", while "abcd", "alphaL" and "" fall back to
  // "1.". A bullet such as "--" is printed as it stands. In a table row a null or a number prints
  // "(merged)", and a row that is no array prints empty after its label. Chart values come out in
  // name order, a before b, although the input has b first.
  const Case cases[] = {
      {R"({"shape_id":1,"name":"A","kind":"text","frame_from_layout":true})", "  #1 \"A\" text"},
      {R"({"shape_id":1,"placeholder":{}})", "  #1 \"\"  []"},
      {R"({"shape_id":1,"placeholder":{"idx":null,"type":5}})", "  #1 \"\"  []"},
      {R"({"shape_id":1,"placeholder":{"idx":"2"},"rotation":12.5})", "  #1 \"\"  [ idx \"2\"] rot 12.5\u00b0"},
      {R"({"shape_id":1,"chart":{},"description":"d"})", "  #1 \"\"  "},
      {R"({"shape_id":1,"chart":{"summary":"","data":null}})", "  #1 \"\"  \n      data (edit_chart args): null"},
      {R"({"shape_id":1,"description":")" + std::string(81, 'd') + R"("})",
       "  #1 \"\"  alt \"" + std::string(80, 'd') + "\u2026\""},
      {R"({"shape_id":1,"chart":{"values":{"b":{},"a":{"y":"t","x":null}}}})",
       "  #1 \"\"  \n      values, a: x null; y t\n      values, b: "},
      {R"({"paragraphs":[{"level":1.5,"text":"a"},{"level":-1,"bullet":"ParenR","text":"b"},{"bullet":"abcd","text":"c"},)"
       R"({"bullet":"romanUcPeriod","text":"d"},{"bullet":"romanLc","text":"e"},{"bullet":"alphaUc","text":"f"},)"
       R"({"bullet":"alphaL","text":"g"},{"bullet":"--","text":"h"},{"bullet":"arabicParenBoth"},{"level":"2","text":5},)"
       R"({"bullet":"","text":"j"}]})",
       "  # \"\" \n      a\n      1) b\n      1. c\n      I. d\n      i. e\n      A. f\n      1. g\n      -- h\n      1. \n      "
       "\n      1. j"},
      {R"({"table":{"cells":[["x",null,1],"row"],"merged":[{}]}})",
       "  # \"\" \n      table null rows x null columns:\n      r0: [0] x | [1] (merged) | [2] (merged)\n      r1: \n"
       "      merged: row null column null spans null rows x null columns"},
  };
  for (const auto& c : cases) {
    // The shape's lines go into the vector passed in, so a fresh one keeps the cases apart.
    std::vector<std::string> lines;
    pptx_shape_lines(parse(c.shape), 0, lines);
    EXPECT_EQ(joined(lines), c.lines) << c.shape;
  }
}

// Levels beyond any deck's indent at 32 levels instead of exhausting memory.
TEST(SlideReport, DeepLevelsAreCapped) {
  std::vector<std::string> lines;
  // The first level fits a signed 64-bit integer; the second is the largest unsigned one and does
  // not. Both must reach the cap, without the second wrapping to a negative level.
  pptx_shape_lines(parse(R"({"paragraphs":[{"level":1000000000000,"text":"x"},{"level":18446744073709551615,"text":"y"}]})"), 0,
                   lines);
  // One heading line for the shape and one for each paragraph. The check is fatal because lines[1]
  // and lines[2] are read next.
  ASSERT_EQ(lines.size(), 3u);
  // Six spaces of base indent and two more per level, so a cap of 32 levels gives 6 + 64 = 70
  // spaces.
  const std::string indent(6 + 2 * kMaxParagraphIndentLevel, ' ');
  EXPECT_EQ(lines[1], indent + 'x');
  EXPECT_EQ(lines[2], indent + 'y');
}

// Report text that names a file attaches nothing; the record's own thumbnail member does.
TEST(SlideReport, OnlyTheRecordThumbnailIsAttached) {
  testing::TempDir dir;
  const auto png = dir.path() / "slide.png";
  // The file exists and opens with the eight-byte PNG signature, so the single content entry
  // expected below cannot be put down to a missing file.
  testing::write_bytes(png, std::string("\x89PNG\r\n\x1a\n", 8) + "data");
  Json slide = parse(R"({"slide":1,"shapes":[{"shape_id":1,"paragraphs":[]}]})");
  // The paragraph text copies the wording of a real thumbnail line and names a real file. That
  // makes the report text alone look like a reason to attach the picture.
  slide["shapes"][0]["paragraphs"].push_back(Json{{"text", "thumbnail_png: " + png.string()}});
  std::vector<std::string> pictures;
  std::string text = joined(pptx_slide_report(slide, &pictures));
  EXPECT_NE(text.find("      thumbnail_png: " + png.string()), std::string::npos);
  // The slide has no thumbnail_png member yet, so pictures is still empty and the result holds a
  // single entry, whatever path the text names.
  EXPECT_EQ(mcp_result_with_thumbnails(text, pictures).at("content").size(), 1u);

  // The same path now stands in the record itself, so the next call puts it into pictures. The
  // paragraph stays as it was, which leaves the path in the text twice.
  slide["thumbnail_png"] = png.string();
  text = joined(pptx_slide_report(slide, &pictures));
  EXPECT_EQ(mcp_result_with_thumbnails(text, pictures).at("content").size(), 5u);  // named twice, both lines
}

}  // namespace slide_report_test
}  // namespace pelnor::mcp::tools
