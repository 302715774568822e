// inspect_presentation and open_presentation_preview: the target each call chooses, the request
// it sends and the report it makes of the Hub's answer, against the fake Hub.
#include "mcp/tools/presentation_reports.h"
#include "tests/mcp/chart_tools_fixture.h"

namespace pelnor::mcp::tools::test {
namespace {

// Checks how the two presentation tools turn loosely typed arguments into a Hub request, and how
// the Hub's answer becomes text. Request tests run a table of calls through the tool and compare
// the recorded body; the report functions are mostly called directly with parsed JSON, where odd
// answers are easy to write down. A recurring rule is that a value of the wrong type is treated as
// missing, though some fields are passed on or printed as they are. The refusal text held here is
// shared by the table's refused calls.
const std::string kNoTarget =
    "inspect_presentation needs file_path (an absolute path to a .pptx), preview_ref, or presentation_url (a Google "
    "Slides deck).";

using PresentationInspect = ChartToolsFixture;

TEST_F(PresentationInspect, ChoosesTheTargetAndSendsIt) {
  hub_.answer("/mcp/file/inspect", 200, "{}");
  hub_.answer("/mcp/gdocs/inspect", 200, "{}");
  struct Case {
    const char* arguments;
    const char* route;  // nullptr: refused
    const char* body;
  };
  // A document_url that is a string wins over the file path; the number 5 is ignored. A
  // preview_ref goes to the document route when it starts with lower-case "gdocs:" after leading
  // blanks, yet it is sent with the blanks kept. "slides" is passed on in whatever type it came,
  // with an empty list as the default, while "thumbnails" must be a real true. An empty
  // presentation_url still counts as a target, but a file_path of 5 does not.
  const Case cases[] = {
      {R"({"document_url":"D","file_path":"/a.pptx"})", "/mcp/gdocs/inspect", R"({"document_url":"D","preview_ref":null})"},
      {R"({"document_url":5,"file_path":"/a.pptx"})", "/mcp/file/inspect",
       R"({"file_path":"/a.pptx","preview_ref":null,"presentation_url":null,"slides":[],"thumbnails":false})"},
      {R"({"preview_ref":"  gdocs:abc"})", "/mcp/gdocs/inspect", R"({"document_url":null,"preview_ref":"  gdocs:abc"})"},
      {R"({"preview_ref":"gdocs:"})", "/mcp/gdocs/inspect", R"({"document_url":null,"preview_ref":"gdocs:"})"},
      {R"({"preview_ref":"gdoc:abc","slides":"3","thumbnails":"true"})", "/mcp/file/inspect",
       R"({"file_path":null,"preview_ref":"gdoc:abc","presentation_url":null,"slides":"3","thumbnails":false})"},
      {R"({"preview_ref":"GDOCS:abc","thumbnails":true,"image_shape":" s "})", "/mcp/file/inspect",
       R"({"file_path":null,"image_shape":" s ","preview_ref":"GDOCS:abc","presentation_url":null,"slides":[],"thumbnails":true})"},
      {R"({"presentation_url":""})", "/mcp/file/inspect",
       R"({"file_path":null,"preview_ref":null,"presentation_url":"","slides":[],"thumbnails":false})"},
      {R"({})", nullptr, nullptr},
      {R"({"slides":[1],"file_path":5})", nullptr, nullptr},
  };
  std::size_t sent = 0;
  for (const Case& c : cases) {
    const ChartToolOutcome out = call("inspect_presentation", c.arguments);
    if (!c.route) {
      EXPECT_TRUE(out.is_error);
      EXPECT_EQ(out.text, kNoTarget);
      EXPECT_EQ(kNoTarget.size(), 124u);
      continue;
    }
    ++sent;
    EXPECT_FALSE(out.is_error) << c.arguments << ": " << out.text;
    const std::vector<Json> seen = bodies(c.route);
    // This check must stop the test: taking the last element of an empty list is undefined
    // behaviour.
    ASSERT_FALSE(seen.empty()) << c.arguments;
    EXPECT_EQ(seen.back(), parse(c.body)) << c.arguments;
  }
  // Seven of the nine calls are accepted, so seven requests in all: one for each accepted call and
  // none for the refused ones, whatever route they might have taken.
  EXPECT_EQ(log().size(), sent);
}

TEST_F(PresentationInspect, FileAndDeckReports) {
  // The presentation_url makes this a deck report, so the file path is left out. The layout 7 is
  // not an object and appears as a null index with an empty name instead of being skipped, which
  // keeps the list as long as the Hub's.
  const Json deck = parse(R"({"presentation_url":"U","title":"Q3","file_path":"/ignored","preview_ref":"gslides:1",
      "slide_size_px":{"width":960,"height":540},"slide_count":2,"layouts":[{"index":0,"name":"Title"},7],
      "brand":{"title":{"font":"Inter","bold":true},"dark_background":true},"open_in_powerpoint":true,
      "slides":[{"slide":1,"slide_id":"a","thumbnail_png":" /t/1.png "}],
      "image_png":"/t/shape.png","image_error":"too big","note":"fine"})");
  std::vector<std::string> pictures;
  const std::string report = file_inspect_report(deck, pictures);
  EXPECT_TRUE(report.starts_with(
      "presentation_url: U\ntitle: Q3\npreview_ref: gslides:1\nslide_size_px: 960 x 540 (2 slides)\n"
      "layouts: 0 \"Title\", null \"\"\nbrand (new text takes this unless the op sets its own): titles Inter bold; "
      "dark background\nnote: PowerPoint has this deck open; it will not see file edits until it reopens the deck.\n"
      "slide 1 (id a)\n  thumbnail_png:  /t/1.png \n"))
      << report;
  EXPECT_TRUE(report.ends_with("\nimage_png: /t/shape.png\nimage: unavailable (too big)\nnote: fine")) << report;
  // The picture paths are handed back through the second argument with outer blanks trimmed, while
  // the report text above keeps them: " /t/1.png " in the text becomes "/t/1.png" here. The
  // slide's thumbnail comes before the single image.
  EXPECT_EQ(pictures, (std::vector<std::string>{"/t/1.png", "/t/shape.png"}));

  // Emptied so that the check below sees just what the empty answer adds, which must be nothing.
  pictures.clear();
  EXPECT_EQ(file_inspect_report(Json::object(), pictures),
            "file_path: \npreview_ref: \nslide_size_px: null x null (null slides)\nlayouts: ");
  EXPECT_TRUE(pictures.empty());
  // A presentation_url that is not a string does not make a deck, so the report opens with the
  // file path. The 21 characters compared are the 11 of the label, the 9 of the path and the line
  // feed.
  EXPECT_EQ(file_inspect_report(parse(R"({"file_path":"/d/a.pptx","presentation_url":7})"), pictures).substr(0, 21),
            "file_path: /d/a.pptx\n");

  // Asked as JSON (exactly "json"), the answer comes back whole, indented with sorted keys.
  hub_.answer("/mcp/file/inspect", 200, R"({"z":1,"a":{"y":[1]}})");
  EXPECT_EQ(call("inspect_presentation", R"({"file_path":"/a.pptx","format":"json"})").text,
            "{\n  \"a\": {\n    \"y\": [\n      1\n    ]\n  },\n  \"z\": 1\n}");
  // The format must be "json" in lower case; other words fall back to the text report without an
  // error.
  for (const char* format : {"JSON", "text"}) {
    EXPECT_EQ(call("inspect_presentation", Json{{"file_path", "/a.pptx"}, {"format", format}}).text,
              "file_path: \npreview_ref: \nslide_size_px: null x null (null slides)\nlayouts: ");
  }
  // The status is looked at before the format, so a failed request gives an error text even when
  // JSON was asked for.
  hub_.answer("/mcp/file/inspect", 500, "broken");
  const ChartToolOutcome failed = call("inspect_presentation", R"({"file_path":"/a.pptx","format":"json"})");
  EXPECT_TRUE(failed.is_error);
  EXPECT_TRUE(failed.text.starts_with("HTTP 500 ")) << failed.text;
}

TEST_F(PresentationInspect, DocumentReport) {
  // Exactly at the limit: 300 characters are printed whole, while the same text with one more is
  // cut to 300 and gets the ellipsis.
  const std::string t300(300, 'x');
  // The second paragraph has a bullet given as a string, which draws no mark, and a numeric text,
  // which prints as empty. Among the images, an empty summary gives no line, but data that is
  // present and null still does; the third image has no data member at all and so gets no such
  // line.
  Json reply = parse(R"({"document_url":"D","title":"T","end_index":120,"content_width_pt":451.5,
      "paragraphs":[{"start_index":5,"end_index":20,"style":"NORMAL_TEXT","bullet":true,"in_table":true,"text":"Hi"},
                    {"start_index":1,"style":"TITLE","bullet":"true","text":7}],
      "images":[{"object_id":"i1","index":3,"size_pt":{"width":100,"height":50.5},"kind":"chart","chart_ref":"gdocs:c",
                 "title":"Rev","summary":"bar","data":{"a":1}},
                {"object_id":"i2","kind":"picture","summary":"","data":null},
                {"object_id":"i3"}]})");
  reply["paragraphs"].push_back(Json{{"text", t300}});
  reply["paragraphs"].push_back(Json{{"text", t300 + "y"}});
  EXPECT_EQ(gdocs_inspect_report(reply),
            "document_url: D\ntitle: T\nend_index: 120 (last editable index 119)\ntext_width_pt: 451.5\n"
            "paragraphs ([start_index-end_index) style: text; the end index includes the paragraph's newline):\n"
            "  [5-20) NORMAL_TEXT \u2022 (table): Hi\n  [1-null) TITLE: \n  [null-null) : " + t300 +
            "\n  [null-null) : " + t300 + "\u2026\nimages:\n  i1 at index 3 (100 x 50.5 pt) chart gdocs:c \"Rev\"\n"
            "      chart: bar\n      data (edit_chart args): {\"a\":1}\n  i2 at index null (null x null pt) picture\n"
            "      data (edit_chart args): null\n  i3 at index null (null x null pt) ");

  struct EndIndex {
    const char* value;
    const char* line;
  };
  // The last editable index is the end less one when the end is a signed 64-bit integer, and 0
  // otherwise. For the lowest such value the result is one below that range, so plain 64-bit
  // subtraction would overflow. One above the highest value, a fraction, a string and a missing
  // end all give 0, while an end of 0 gives -1.
  const EndIndex ends[] = {
      {"null", "end_index: null (last editable index 0)"},
      {"-9223372036854775808", "end_index: -9223372036854775808 (last editable index -9223372036854775809)"},
      {"9223372036854775807", "end_index: 9223372036854775807 (last editable index 9223372036854775806)"},
      {"9223372036854775808", "end_index: 9223372036854775808 (last editable index 0)"},
      {"12.5", "end_index: 12.5 (last editable index 0)"},
      {"\"12\"", "end_index: \"12\" (last editable index 0)"},
      {"0", "end_index: 0 (last editable index -1)"},
  };
  for (const EndIndex& e : ends) {
    Json doc = Json::object();
    // The word "null" in the table stands for leaving the member out, not for sending a JSON null.
    if (std::string_view(e.value) != "null") doc["end_index"] = parse(e.value);
    const std::string report = gdocs_inspect_report(doc);
    // Searched with a line feed on both sides, so the entry must be a complete line; a longer
    // number that merely begins the same way would not match.
    EXPECT_NE(report.find(std::string("\n") + e.line + "\n"), std::string::npos) << e.value << ": " << report;
  }
  EXPECT_EQ(gdocs_inspect_report(parse(R"({"images":[]})")).find("images:"), std::string::npos);
}

using PresentationPreviewTool = ChartToolsFixture;

TEST_F(PresentationPreviewTool, SendsOneLocatorAndTheSlide) {
  hub_.answer("/mcp/presentation_preview", 200, "{}");
  struct Case {
    const char* arguments;
    const char* body;  // nullptr: refused
  };
  // One locator is sent: document_url before the others, and then the slide is dropped too. The
  // slide must be an integer of 0 or more, so 0 is kept while -1, 2.5 and "3" are left out without
  // an error. Unlike the inspect tool, this one does not accept a preview_ref as its target, so
  // that call is refused.
  const Case cases[] = {
      {R"({"presentation_url":"U","slide":3})", R"({"presentation_url":"U","slide":3})"},
      {R"({"presentation_url":"U","slide":-1})", R"({"presentation_url":"U"})"},
      {R"({"presentation_url":"U","slide":2.5})", R"({"presentation_url":"U"})"},
      {R"({"presentation_url":"U","slide":"3"})", R"({"presentation_url":"U"})"},
      {R"({"file_path":" /d/a.pptx","slide":0})", R"({"file_path":" /d/a.pptx","slide":0})"},
      {R"({"document_url":"D","presentation_url":"U","file_path":"/a","slide":3})", R"({"document_url":"D"})"},
      {R"({"file_path":5,"preview_ref":"pptx-file:1"})", nullptr},
      {R"({})", nullptr},
  };
  const std::string refusal =
      "file_path is required: an absolute path to a .pptx file (or presentation_url for a Google Slides deck).";
  EXPECT_EQ(refusal.size(), 103u);
  for (const Case& c : cases) {
    // Counted anew for each case, because the accepted calls before it have already raised the
    // number; a refusal must leave it as it was.
    const std::size_t before = hub_.count("/mcp/presentation_preview");
    const ChartToolOutcome out = call("open_presentation_preview", c.arguments);
    if (!c.body) {
      EXPECT_TRUE(out.is_error);
      EXPECT_EQ(out.text, refusal);
      EXPECT_EQ(hub_.count("/mcp/presentation_preview"), before);
    } else {
      EXPECT_FALSE(out.is_error) << out.text;
      EXPECT_EQ(bodies("/mcp/presentation_preview").back(), parse(c.body)) << c.arguments;
    }
  }
}

TEST_F(PresentationPreviewTool, AnswerTexts) {
  EXPECT_EQ(document_preview_text(parse(R"({"preview_ref":"gdocs:1","document_url":"D","title":3})")),
            "preview_ref: gdocs:1\ndocument_url: D\ntitle: 3\nstatus: shown in Hub (redrawn after each update_presentation)");
  // For a deck the slide count is printed whether it comes as the string "12" or, as checked next,
  // as the number 12. A missing title still gets its line, with nothing after the colon.
  EXPECT_EQ(deck_preview_text(parse(R"({"preview_ref":"gslides:1","presentation_url":"U","slides":"12"})")),
            "preview_ref: gslides:1\npresentation_url: U\ntitle: \nslides: 12\nstatus: shown in Hub (Google renders "
            "the slides; redrawn after each update_presentation)");
  EXPECT_EQ(deck_preview_text(parse(R"({"slides":12})")).find("\nslides: 12\n") != std::string::npos, true);
  // The answer names no file, so the path the caller sent is shown instead, and the missing
  // reference reads "unknown".
  EXPECT_EQ(file_preview_text(parse(R"({"slides":12,"reused":true})"), "/sent.pptx"),
            "preview_ref: unknown\nfile_path: /sent.pptx\nslides: 12\nstatus: shown in Hub, already open (watching for "
            "changes)");
  // The Hub's own path wins over the one sent. For a file the count must be a number and the
  // reused flag a real true: as strings, the count loses its line and the flag does not give
  // "already open".
  EXPECT_EQ(file_preview_text(parse(R"({"preview_ref":"pptx-file:9","file_path":"/real.pptx","slides":"12","reused":"true"})"),
                              "/sent.pptx"),
            "preview_ref: pptx-file:9\nfile_path: /real.pptx\nstatus: shown in Hub (watching for changes)");
  // A negative count is treated like a missing one, and its line is left out.
  EXPECT_EQ(file_preview_text(parse(R"({"slides":-2})"), "/s"), "preview_ref: unknown\nfile_path: /s\nstatus: shown in Hub (watching for changes)");
}

}  // namespace
}  // namespace pelnor::mcp::tools::test
