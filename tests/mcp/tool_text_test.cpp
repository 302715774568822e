// The text layer the MCP tools share: results and their pictures, the duration stamp, argument
// readers, set-up operations of a new chart, the write report, the check report and recipe
// notes, and the house-style helpers of presentation edits.
#include <gtest/gtest.h>

#include "base/encode.h"
#include "base/text_truncate.h"
#include "mcp/tools/chart_house_style.h"
#include "mcp/tools/check_report.h"
#include "mcp/tools/setup_ops.h"
#include "mcp/tools/tool_args.h"
#include "mcp/tools/tool_result.h"
#include "mcp/tools/write_report.h"
#include "testing/files.h"
#include "testing/temp_home.h"

namespace pelnor::mcp::tools {
namespace tool_text_test {

using base::json::Json;

// Checks the exact text and JSON that the shared tool helpers return, mostly through tables of
// input and expected output in which a failing row prints its input. JSON literals go through
// parse, which takes the value without testing the outcome, so each such fixture must be valid
// JSON. Some results are compared as values and others as written text, where the expected strings
// have their object keys in alphabetical order. The picture tests share a fixture that writes
// small files into a temporary directory before a result is asked for. Lists of operations and of
// report lines are flattened into one string, so that a row also pins their order.
Json parse(std::string_view text) { return base::json::parse(text).value(); }

// The first eight bytes are the PNG signature, and P is no hex digit, so the escape before it ends
// where it should. What follows is no real PNG chunk, yet the tests below expect such files to be
// attached, so the signature is enough and the picture data need not decode.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "IHDR-fixture";

// ---- results ----

TEST(ToolResults, TextAndImageResults) {
  // An empty text still makes one content part, so a caller can count on content[0].
  EXPECT_EQ(base::json::write(mcp_text_result("", false)), R"({"content":[{"text":"","type":"text"}],"isError":false})");
  EXPECT_EQ(base::json::write(mcp_text_result("no", true)), R"({"content":[{"text":"no","type":"text"}],"isError":true})");
  // The picture data arrives already in base64 and passes through unchanged, and the picture part
  // comes before its caption. In a result with thumbnails the order is the reverse, caption first.
  EXPECT_EQ(base::json::write(mcp_image_result("QUJD", "a chart")),
            R"({"content":[{"data":"QUJD","mimeType":"image/png","type":"image"},{"text":"a chart","type":"text"}],"isError":false})");
}

class ToolResultsPictures : public ::testing::Test {
 protected:
  // Returns the path as a string because a test uses the same spelling twice: in the text that
  // names the picture and in the list of allowed files.
  std::string file(const char* name, std::string_view bytes) {
    const auto path = dir_.path() / name;
    testing::write_bytes(path, bytes);
    return path.string();
  }
  testing::TempDir dir_;
};

// Five parts are the whole text plus a caption and a picture for each of the two readable files.
// The missing file stands on an image_png line and adds neither a picture nor a notice, unlike a
// missing file on a thumbnail_png line, which is reported in a test further down.
TEST_F(ToolResultsPictures, FiveParts) {
  // The letters A and B after the shared fixture bytes make the two files differ, so the data
  // checks below also prove that each caption is followed by its own picture.
  const std::string a = file("a.png", kPng + "A");
  const std::string b = file("b.png", kPng + "B");
  const std::string missing = (dir_.path() / "missing.png").string();
  const std::string text = "head\nthumbnail_png: " + a + "\nimage_png: " + missing + "\n  thumbnail_png:   " + b + "  \n";
  const std::vector<std::string> allowed = {a, b, missing};
  const Json result = mcp_result_with_thumbnails(text, allowed);
  const Json& content = result["content"];
  ASSERT_EQ(content.size(), 5u) << content.dump();
  EXPECT_EQ(content[0]["text"], text);
  EXPECT_EQ(content[1]["text"], "thumbnail " + a + ":");
  EXPECT_EQ(content[2]["data"], base::base64_encode(kPng + "A"));
  EXPECT_EQ(content[2]["mimeType"], "image/png");
  // Indentation before the key and blanks after the path are dropped, but the three blanks after
  // the colon are kept in the caption.
  EXPECT_EQ(content[3]["text"], "thumbnail   " + b + ":");
  EXPECT_EQ(content[4]["data"], base::base64_encode(kPng + "B"));
  EXPECT_EQ(result["isError"], false);
}

TEST_F(ToolResultsPictures, LineForms) {
  const std::string a = file("a.png", kPng);
  const std::vector<std::string> allowed = {a};
  struct Case {
    std::string text;
    // One for the text itself plus two, caption and picture, for each line that attaches
    // something.
    std::size_t parts;
    std::string caption;
  };
  // In the row with CRLF line ends the carriage return must not count as part of the path, for a
  // path ending in one would match neither the allowed list nor a file on disk. The last row gives
  // 1 + 2 * 2 = 5 parts, so repeated paths are not merged.
  const Case cases[] = {
      {"image_png: " + a, 3, "thumbnail " + a + ":"},       // captioned like a thumbnail line
      {"thumbnail_png:" + a, 1, ""},                        // no blank after the colon
      {"x\r\nthumbnail_png: " + a + "\r\ny", 3, "thumbnail " + a + ":"},
      {"thumbnail_png: " + a + "\nthumbnail_png: " + a, 5, "thumbnail " + a + ":"},  // named twice, sent twice
  };
  for (const auto& c : cases) {
    const Json result = mcp_result_with_thumbnails(c.text, allowed);
    ASSERT_EQ(result["content"].size(), c.parts) << c.text;
    // With a single part there is no caption at index 1 to look at.
    if (c.parts > 1) {
      EXPECT_EQ(result["content"][1]["text"], c.caption) << c.text;
    }
  }
}

// A thumbnail named but gone by the time the answer is made (a write of the deck retired its
// revision meanwhile) is said, not left out without a word.
TEST_F(ToolResultsPictures, AThumbnailGoneMeanwhileIsSaid) {
  const std::string a = file("a.png", kPng + "A");
  const std::string gone = (dir_.path() / "gone.png").string();
  // The missing file is named twice, first before any slide heading and then under slide 1. That
  // is why one notice below carries the path and the other the slide number.
  const std::string text = "thumbnail_png: " + gone + "\nslide 1 (id 256)\n  thumbnail_png: " + gone +
                           "\nslide 2 (id 257)\n  thumbnail_png: " + a + "\n";
  const Json result = mcp_result_with_thumbnails(text, std::vector<std::string>{a, gone});
  const Json& content = result["content"];
  // The four parts are the text, the caption and picture of slide 2, and one closing part that
  // holds both notices. The notices come last although the lines they speak of stand first in the
  // text.
  ASSERT_EQ(content.size(), 4u) << base::json::write(content);
  EXPECT_EQ(content[1]["text"], "thumbnail " + a + ":");
  EXPECT_EQ(content[3]["text"],
            "thumbnail " + gone + ": not attached, the deck changed meanwhile; call again\n"
            "thumbnail of slide 1: not attached, the deck changed meanwhile; call again");
}

// Only files a tool body took from structured reply members are attached, only real PNGs, at
// most sixteen.
TEST_F(ToolResultsPictures, OnlyListedPngFilesAreAttached) {
  const std::string secret = file("session.json", R"({"token":"t"})");
  const std::string png = file("p.png", kPng);
  const std::string text = "thumbnail_png: " + secret + "\nimage_png: " + png;
  // The three calls separate the two conditions. With nothing listed no picture goes out, a listed
  // file without the PNG signature stays out too and gets no notice, and with both files listed
  // only the real PNG adds its caption and data.
  EXPECT_EQ(mcp_result_with_thumbnails(text, std::vector<std::string>{}).at("content").size(), 1u);
  EXPECT_EQ(mcp_result_with_thumbnails(text, std::vector<std::string>{secret}).at("content").size(), 1u);
  EXPECT_EQ(mcp_result_with_thumbnails(text, std::vector<std::string>{secret, png}).at("content").size(), 3u);

  std::string many;
  std::vector<std::string> listed;
  // Seventeen is one more than the cap of sixteen. The result must then have 1 + 2 * 16 = 33
  // parts, and the picture left over adds no part of its own.
  for (int i = 0; i < 17; ++i) {
    listed.push_back(file(("s" + std::to_string(i) + ".png").c_str(), kPng));
    many += "thumbnail_png: " + listed.back() + "\n";
  }
  EXPECT_EQ(mcp_result_with_thumbnails(many, listed).at("content").size(), 1u + 2 * kMaxResultPictures);

  ChartToolOutcome outcome{"thumbnail_png: " + png, false, {png}};
  EXPECT_EQ(mcp_outcome_result(outcome).at("content").size(), 3u);
  // The picture stays in the outcome, yet an outcome marked as an error sends its text alone.
  outcome.is_error = true;
  EXPECT_EQ(mcp_outcome_result(outcome).at("content").size(), 1u);
}

TEST(ToolResults, DurationStamp) {
  struct Case {
    std::string text;
    std::uint64_t ms;
    std::string stamped;
  };
  // The form of the text decides where the stamp goes. A JSON object gets a duration_ms member,
  // replacing one already there (1 becomes 40), and is written again without its outer blanks.
  // Text that opens with a brace but does not parse is returned untouched. Other text, the array
  // [1] and the empty string included, gets an extra line. The last row holds the largest unsigned
  // 64-bit number, which a signed or floating-point step on the way would spoil.
  const Case cases[] = {
      {R"({"status":"ok"})", 12, R"({"duration_ms":12,"status":"ok"})"},
      {"  \n{\"status\": \"ok\"}  \n", 12, R"({"duration_ms":12,"status":"ok"})"},
      {R"({"duration_ms":1,"b":[1]})", 40, R"({"b":[1],"duration_ms":40})"},
      {"{not json", 5, "{not json"},
      {R"({"a":1} x)", 5, R"({"a":1} x)"},
      {"status: applied", 7, "status: applied\nduration_ms: 7"},
      {"[1]", 3, "[1]\nduration_ms: 3"},
      {"", 0, "\nduration_ms: 0"},
      {"{}", 18446744073709551615ull, R"({"duration_ms":18446744073709551615})"},
  };
  for (const auto& c : cases) EXPECT_EQ(result_text_add_duration(c.text, c.ms), c.stamped) << c.text;
}

TEST(TextTruncate, CountsScalarValues) {
  EXPECT_EQ(base::text_truncate_ellipsis("abc", 3), "abc");
  // The ellipsis is not counted in the limit: a cut to 3 gives three characters and the mark.
  EXPECT_EQ(base::text_truncate_ellipsis("abcd", 3), "abc\u2026");
  // Each of these letters takes two bytes in UTF-8, so a limit counted in bytes would keep one
  // letter instead of two. The emoji below take four bytes each and would be split.
  EXPECT_EQ(base::text_truncate_ellipsis("\u00e9\u00e9\u00e9\u00e9", 2), "\u00e9\u00e9\u2026");
  EXPECT_EQ(base::text_truncate_ellipsis("\U0001F600\U0001F600", 1), "\U0001F600\u2026");
  EXPECT_EQ(base::text_truncate_ellipsis("", 0), "");
  // A limit of 0 leaves the bare mark when something was cut, while the empty text above has
  // nothing to cut and stays empty.
  EXPECT_EQ(base::text_truncate_ellipsis("a", 0), "\u2026");
}

// ---- argument readers ----

TEST(ArgReaders, ChartRefAndValueText) {
  // A value of the wrong type gets the same message as a missing one, and so do arguments that are
  // no object at all.
  EXPECT_EQ(tool_require_chart_ref(parse(R"({"chart_ref":5})")).error(), "chart_ref is required.");
  EXPECT_EQ(tool_require_chart_ref(parse(R"({})")).error(), "chart_ref is required.");
  EXPECT_EQ(tool_require_chart_ref(parse(R"([])")).error(), "chart_ref is required.");
  // Only presence and type are checked here. An empty string passes and blanks are not trimmed, so
  // a caller that needs a usable reference has to test for that itself.
  EXPECT_EQ(tool_require_chart_ref(parse(R"({"chart_ref":""})")).value(), "");
  EXPECT_EQ(tool_require_chart_ref(parse(R"({"chart_ref":" w1 "})")).value(), " w1 ");
  // A string comes back bare, without quotes or escapes, while other values come back as compact
  // JSON. The text null can therefore stem from a JSON null or from a string.
  EXPECT_EQ(json_value_text(Json("a\"b")), "a\"b");
  EXPECT_EQ(json_value_text(parse("3")), "3");
  EXPECT_EQ(json_value_text(Json()), "null");
  EXPECT_EQ(json_value_text(parse(R"([1,"a",{"b":2.5}])")), R"([1,"a",{"b":2.5}])");
}

TEST(ArgReaders, GdocsTargetLabelsAndBrand) {
  // Both members are present in the answer whatever came in: a missing or wrongly typed one
  // becomes null, and unknown members such as x are dropped.
  EXPECT_EQ(tool_target_gdocs_args(parse(R"({"document_url":"https://d","x":1})")),
            parse(R"({"document_url":"https://d","preview_ref":null})"));
  EXPECT_EQ(tool_target_gdocs_args(parse(R"({"document_url":7,"preview_ref":"p"})")),
            parse(R"({"document_url":null,"preview_ref":"p"})"));
  EXPECT_EQ(tool_target_gdocs_args(Json()), parse(R"({"document_url":null,"preview_ref":null})"));

  using Set = std::set<std::string>;
  // Categories and series names share one set, so the A that occurs twice as a category and once
  // as a series counts once, leaving three labels.
  EXPECT_EQ(categories_series_args(parse(R"({"categories":["A","B","A"],"series":[{"name":"S1"},{"name":"A"}]})")),
            (Set{"A", "B", "S1"}));
  // Numbers and null among the categories turn into their text, and the series entries without a
  // usable name bring in no further label.
  EXPECT_EQ(categories_series_args(parse(R"({"categories":[2024,null],"series":[{"name":null},{"v":1},3]})")),
            (Set{"2024", "null"}));
  EXPECT_EQ(categories_series_args(parse(R"({"categories":"A","series":{}})")), Set{});

  const std::string head = "brand (new text takes this unless the op sets its own): ";
  struct Case {
    const char* reply;
    std::vector<std::string> lines;
  };
  // No brand, or a brand that is no object, gives no line, whereas an empty object still gives the
  // head alone. Flags count only as a JSON true: the string "true" and the number 1 are ignored.
  // Titles, body and background keep that order and are joined by semicolons.
  const Case cases[] = {
      {R"({})", {}},
      {R"({"brand":"x"})", {}},
      {R"({"brand":{}})", {head}},
      {R"({"brand":{"title":{"bold":"true"}}})", {head}},
      {R"({"brand":{"title":{"font":"Serif","color":"#112233","bold":true},"body":{"font":"Sans"},"dark_background":true}})",
       {head + "titles Serif #112233 bold; body Sans; dark background"}},
      {R"({"brand":{"body":{"bold":true},"dark_background":1}})", {head + "body bold"}},
  };
  for (const auto& c : cases) EXPECT_EQ(brand_report_line(parse(c.reply)), c.lines) << c.reply;
}

// ---- set-up operations ----

std::string ops_text(const std::vector<ChartOpStep>& ops) {
  std::string out;
  for (const auto& op : ops) out += op.label + " " + op.op + " " + base::json::write(op.args) + "\n";
  return out;
}

TEST(SetupOps, SpecKeysInFixedOrder) {
  struct Case {
    const char* spec;
    const char* ops;
  };
  // The order of the operations does not follow the order of the keys: layout is written first in
  // the first row but runs after setup. The number in a label counts the entries that became
  // operations, not places in the array, so the third axis break is axis_breaks[1] after "x" is
  // skipped. An entry without an action gets "add", but an explicit null stays. Arrays under
  // style_series and axes go whole into one operation, and a value of the wrong shape is dropped.
  const Case cases[] = {
      {R"({"layout":{"w":1},"setup":{"type":"bar"}})", "setup setup_chart_type {\"type\":\"bar\"}\nlayout set_layout {\"w\":1}\n"},
      {R"({"axis_breaks":[{"at":5},"x",{"action":"remove","at":7}]})",
       "axis_breaks[0] manage_axis_breaks {\"action\":\"add\",\"at\":5}\n"
       "axis_breaks[1] manage_axis_breaks {\"action\":\"remove\",\"at\":7}\n"},
      {R"({"number_formats":[],"annotations":[1,2]})", ""},
      {R"({"setup":[1],"axes":{"x":1},"house_style":null})", ""},
      {R"({"style_series":[{"index":0},{"index":1}]})", "style_series style_series {\"series\":[{\"index\":0},{\"index\":1}]}\n"},
      {R"({"text_boxes":[{"action":null},{"text":"t"}],"number_formats":[{"axis":"y"}],"annotations":[[],{"kind":"line"}]})",
       "number_formats[0] format_numbers {\"axis\":\"y\"}\n"
       "annotations[0] manage_annotations {\"action\":\"add\",\"kind\":\"line\"}\n"
       "text_boxes[0] manage_text_boxes {\"action\":null}\n"
       "text_boxes[1] manage_text_boxes {\"action\":\"add\",\"text\":\"t\"}\n"},
      {R"({"furniture":{"legend":false},"axes":[{"id":"y"}],"house_style":{"font":"A"}})",
       "house_style apply_house_style {\"font\":\"A\"}\naxes configure_axes {\"axes\":[{\"id\":\"y\"}]}\n"
       "furniture set_chart_furniture {\"legend\":false}\n"},
      {R"([{"setup":{}}])", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ops_text(chart_setup_batch_ops(parse(c.spec))), c.ops) << c.spec;

  // Both entries lack an action, so the helper has to add one to each. The comparison with the
  // copy shows that it does so in its own operations and leaves the caller's spec alone.
  const Json spec = parse(R"({"axis_breaks":[{"at":5}],"annotations":[{"k":1}]})");
  const Json before = spec;
  (void)chart_setup_batch_ops(spec);
  EXPECT_EQ(spec, before);
}

// ---- write report ----

std::string joined(const std::vector<std::string>& lines) {
  // Puts a line break between lines but none after the last, so the expected reports end without
  // one.
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

TEST(WriteReport, Lines) {
  // Each row gives one result object and the full report expected for it. Because the whole text
  // is compared, a stray line or a changed order fails the row too.
  struct Case {
    const char* result;
    const char* report;
  };
  // A dry run wins over written, and written counts only as a JSON true, so the string "true"
  // reads as nothing applied. File path or address come before the status, charts and notes after
  // it. A refusal is noted before a copy, and the single note before the list of notes. For a
  // chart, verified:true is not enough: wrong labels or misread numbers in placed_check turn it
  // into "not verified". Members that are null or of the wrong type are left out, which reduces
  // one chart line to a bare colon.
  const Case cases[] = {
      {R"({})", "status: not written (nothing applied)"},
      {R"("x")", "status: not written (nothing applied)"},
      {R"({"dry_run":true,"written":true})", "status: dry run (nothing written)"},
      {R"({"dry_run":true,"dry_run_refused":"the write would be refused: ppt/media/image2.png is damaged"})",
       "status: dry run (nothing written)\nnote: the write would be refused: ppt/media/image2.png is damaged"},
      {R"({"dry_run":true,"dry_run_estimated":"no room was found"})", "status: dry run (nothing written)\nnote: no room was found"},
      {R"({"dry_run":true,"dry_run_copy":"a copy","dry_run_refused":"refused"})",
       "status: dry run (nothing written)\nnote: refused\nnote: a copy"},
      {R"({"written":true,"file_path":"/d/a.pptx"})", "file_path: /d/a.pptx\nstatus: written"},
      // A name with a line break stays on its line.
      {R"({"written":true,"file_path":"/d/a\nb\t.pptx"})", "file_path: /d/a\\nb\\t.pptx\nstatus: written"},
      {R"({"written":"true","file_path":3,"presentation_url":"https://s","shown":"in Hub"})",
       "presentation_url: https://s\nstatus: not written (nothing applied)\nshown: in Hub"},
      {R"({"slides_changed":[3,"two"]})", "status: not written (nothing applied)\nslides_changed: [3, two]"},
      {R"({"slides_changed":[]})", "status: not written (nothing applied)\nslides_changed: []"},
      {R"({"charts":[{"chart_ref":"pptx-file:a/1/2","status":"written","slide":2,"verified":false}]})",
       "status: not written (nothing applied)\n  pptx-file:a/1/2: written (slide 2), not verified (the image in the deck "
       "no longer carries chart data)"},
      {R"({"charts":[{"chart_ref":"c","status":"failed","slide":null,"payload":{"k":1},"verified":true,"preview_png":"/p.png","error":"boom"}]})",
       "status: not written (nothing applied)\n  c: failed, payload {\"k\":1}, verified, preview_png /p.png \u2014 boom"},
      {R"({"charts":[{"status":null,"verified":"yes"}]})", "status: not written (nothing applied)\n  : "},
      {R"({"charts":[{"chart_ref":"c","status":"written","placed_check":{"found":"2 clipped"}}]})",
       "status: not written (nothing applied)\n  c: written\n    ! at its placed size: 2 clipped. Fix it with ops on this "
       "chart_ref (check_chart has details)."},
      {R"({"charts":[{"chart_ref":"c","status":"written","placed_check":{"found":"x","illegalBreaks":[1]}}]})",
       "status: not written (nothing applied)\n  c: written\n    ! at its placed size: x [1]. Fix it with ops on this "
       "chart_ref (check_chart has details)."},
      // Labels other than the ones asked for are never called verified.
      {R"({"charts":[{"chart_ref":"c","status":"written","verified":true,
           "placed_check":{"found":"3 mislabelled","labels":"data label \"120\" shows no percentage"}}]})",
       "status: not written (nothing applied)\n  c: written, not verified (its data labels are not what was asked)\n"
       "    ! at its placed size: 3 mislabelled. Fix it with ops on this chart_ref (check_chart has details).\n"
       "    ! data labels: data label \"120\" shows no percentage"},
      // Nor are numbers that misread, and the reason a commit gives is told.
      {R"({"charts":[{"chart_ref":"c","status":"written","verified":true,"placed_check":{"found":"7 misread"}}]})",
       "status: not written (nothing applied)\n  c: written, not verified (its numbers misread at its placed size; "
       "check_chart has details)\n    ! at its placed size: 7 misread. Fix it with ops on this chart_ref (check_chart "
       "has details)."},
      {R"({"charts":[{"chart_ref":"c","status":"written","verified":false,"not_verified":"its data labels are not what was asked"}]})",
       "status: not written (nothing applied)\n  c: written, not verified (its data labels are not what was asked)"},
      {R"({"notes":["n1",5,null],"note":"first"})",
       "status: not written (nothing applied)\nnote: first\nnote: n1\nnote: 5\nnote: null"},
  };
  for (const auto& c : cases) EXPECT_EQ(joined(tool_write_report(parse(c.result))), c.report) << c.result;
}

// ---- check report and recipe notes ----

TEST(CheckReport, Lines) {
  // Follows each line except a plain "check: ok" and the unreadable report, since in the other
  // cases there is something to look up.
  const std::string tail = " (check_chart on this chart_ref has the details)";
  struct Case {
    const char* report;
    std::string line;
  };
  // A JSON true in ok outranks the counts, so even clipped 4 reads as ok, but the strings "true"
  // and 1 in its place do not. Counts appear in a fixed order, and only known names with a
  // positive whole number are listed: of five counts in one row, 3.0, -1, "2" and the unknown
  // overlaps drop out and 1 illegalBreaks remains. If no finding is left the line says "empty
  // plot", as it does for valid JSON that is no object. Text that is not JSON is "unreadable".
  const Case cases[] = {
      {"", "check: unreadable report"},
      {"not json", "check: unreadable report"},
      {R"({"ok":true,"counts":{"clipped":4}})", "check: ok"},
      // A clean chart of the page: every check was carried out.
      {R"({"ok":true,"counts":{"clipped":0},"measured":["clipped"],"not_measured":[]})", "check: ok"},
      // What the check did not look at is named, never passed as "ok".
      {R"({"ok":true,"not_measured":["text placement",7,""]})",
       "check: ok for what was measured; not measured: text placement" + tail},
      {R"({"ok":false,"counts":{"collisions":2},"not_measured":["label overlap with bars"]})",
       "check: 2 collisions; not measured: label overlap with bars" + tail},
      {R"({"ok":"true"})", "check: empty plot" + tail},
      {R"({"ok":1,"counts":{}})", "check: empty plot" + tail},
      {R"({"ok":false,"counts":{"clipped":2,"collisions":0,"degenerate":1}})", "check: 2 clipped, 1 degenerate" + tail},
      {R"({"counts":{"illegalBreaks":1,"unreadable":3.0,"collisions":-1,"clipped":"2","overlaps":9}})",
       "check: 1 illegalBreaks" + tail},
      {R"({"counts":{"clipped":18446744073709551615,"collisions":1,"unreadable":2,"degenerate":3,"illegalBreaks":4}})",
       "check: 18446744073709551615 clipped, 1 collisions, 2 unreadable, 3 degenerate, 4 illegalBreaks" + tail},
      {R"({"ok":false,"counts":{"mislabelled":3},"labels":"data label \"120\" shows no percentage"})",
       "check: 3 mislabelled; data labels: data label \"120\" shows no percentage" + tail},
      {"[1]", "check: empty plot" + tail},
      {"\"s\"", "check: empty plot" + tail},
      {"7", "check: empty plot" + tail},
  };
  for (const auto& c : cases) EXPECT_EQ(tool_check_report(c.report), c.line) << c.report;
}

TEST(CheckReport, RecipeNotes) {
  struct Case {
    const char* reply;
    std::vector<std::string> lines;
  };
  // The recipe name opens the list, and without it nothing is said, even if used_example is true.
  // The flag must be a JSON true and notes an array, from which entries that are not strings, like
  // the 3, are skipped.
  const Case cases[] = {
      {R"({})", {}},
      {R"({"details":{"used_example":true}})", {}},
      {R"({"details":{"recipe":"waterfall"}})", {"recipe: waterfall"}},
      {R"({"details":{"recipe":"r","used_example":true,"notes":["a",3,"b"]}})",
       {"recipe: r", "recipe_data: worked example (pass categories and series to use your own)", "recipe_note: a",
        "recipe_note: b"}},
      {R"({"details":{"recipe":"r","used_example":"true","notes":"a"}})", {"recipe: r"}},
  };
  for (const auto& c : cases) EXPECT_EQ(recipe_result_notes(parse(c.reply)), c.lines) << c.reply;
}

// ---- chart spec helpers ----

TEST(ChartHouseStyle, HouseStyleMerge) {
  struct Case {
    const char* spec;
    const char* style;  // nullptr: no house style
    const char* after;
  };
  // The spec wins over the house style, and objects merge member by member: the title keeps its
  // size 20 and only gains bold. A house_style that is no object, null included, stays as it is
  // and also stops the palette. Palette colours go round in turn, so with two colours the series
  // at index 2 gets colour 2 % 2 = 0, "#111". They are handed out only if no series has its own
  // colour and the spec has no style_series, not even an empty one.
  const Case cases[] = {
      {R"({"house_style":{"title":{"size":20},"font":"Own"}})", R"({"title":{"size":12,"bold":true},"font":"House","grid":{"on":true}})",
       R"({"house_style":{"font":"Own","grid":{"on":true},"title":{"bold":true,"size":20}}})"},
      {R"({"house_style":"brand","series":[{"name":"a"}]})", R"({"palette":["#111"]})",
       R"({"house_style":"brand","series":[{"name":"a"}]})"},
      {R"({"house_style":null})", R"({"font":"A"})", R"({"house_style":null})"},
      {R"({"house_style":{"title":"plain","legend":{"on":false}}})", R"({"title":{"size":1},"legend":"none"})",
       R"({"house_style":{"legend":{"on":false},"title":"plain"}})"},
      {R"({"series":[{"name":"a"},{"name":"b"},{"name":"c"}]})", R"({"palette":["#111","#222"]})",
       R"({"house_style":{"palette":["#111","#222"]},"series":[{"name":"a"},{"name":"b"},{"name":"c"}],)"
       R"("style_series":[{"color":"#111","index":0},{"color":"#222","index":1},{"color":"#111","index":2}]})"},
      {R"({"series":[{"name":"a"},{"name":"b","color":"#f00"}]})", R"({"palette":["#111"]})",
       R"({"house_style":{"palette":["#111"]},"series":[{"name":"a"},{"color":"#f00","name":"b"}]})"},
      {R"({"series":[{"name":"a"}],"style_series":[]})", R"({"palette":["#111"]})",
       R"({"house_style":{"palette":["#111"]},"series":[{"name":"a"}],"style_series":[]})"},
      {R"({"series":[{"name":"a"}]})", R"({"palette":[]})", R"({"house_style":{"palette":[]},"series":[{"name":"a"}]})"},
      {R"({"series":[{"name":"a"}]})", R"({"palette":"#111"})", R"({"house_style":{"palette":"#111"},"series":[{"name":"a"}]})"},
      {R"({"series":[]})", R"({"palette":["#1"]})", R"({"house_style":{"palette":["#1"]},"series":[]})"},
      {R"({"series":[1]})", nullptr, R"({"series":[1]})"},
      {R"({"series":[1]})", R"("style")", R"({"series":[1]})"},
      {R"([1])", R"({"font":"A"})", R"([1])"},
  };
  for (const auto& c : cases) {
    // The helper changes the spec in place, so each row parses a fresh one.
    Json spec = parse(c.spec);
    // The optional owns the parsed style, so the pointer passed on the next line stays valid
    // during the call. A row without a style passes a null pointer, which must leave the spec as
    // it was, just like a style that is no object.
    const std::optional<Json> style = c.style ? std::optional(parse(c.style)) : std::nullopt;
    chart_spec_apply_house_style(spec, style ? &*style : nullptr);
    EXPECT_EQ(base::json::write(spec), c.after) << c.spec;
  }
}

TEST(ChartHouseStyle, SeriesDataLabels) {
  using Set = std::set<std::string>;
  struct Case {
    const char* data;
    Set labels;
  };
  // The first row is the header: its cells after the corner are series names. In later rows only
  // the first cell, the category, counts, so the numbers 1 to 4 never appear. Empty rows and rows
  // that are no array are skipped, which leaves 2024 and 7 in the mixed case.
  const Case cases[] = {
      {R"({"seriesData":[["",  "S1","S2"],["Q1",1,2],["Q2",3,4]]})", {"Q1", "Q2", "S1", "S2"}},
      {R"({"seriesData":[[""],["Q",1],["Q",2]]})", {"Q"}},
      {R"({"seriesData":[["","S1",null]]})", {"S1", "null"}},
      {R"({"seriesData":[]})", {}},
      {R"({"seriesData":[["",2024],[],"row",[7]]})", {"2024", "7"}},
      {R"({"seriesData":{}})", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(series_data_labels(parse(c.data)), c.labels) << c.data;
  // Equal labels from both sides compare equal whatever their order or repetition.
  EXPECT_EQ(series_data_labels(parse(R"({"seriesData":[["","Sales"],["Q1",1],["Q2",2]]})")),
            categories_series_args(parse(R"({"categories":["Q2","Q1","Q2"],"series":[{"name":"Sales"}]})")));
}

}  // namespace tool_text_test
}  // namespace pelnor::mcp::tools
