// The line blocks that describe charts, the order of Hub windows, editor results and the
// changed slides of a report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.h"
#include "mcp/catalogue/chart_listing.h"

namespace pelnor::mcp::catalogue {
namespace {

using base::json::Json;

// Dereferences the parse result at once, so the text passed in must be valid JSON.
Json parse(std::string_view text) { return *base::json::parse(text); }

TEST(ChartListingBlocks, SessionRecords) {
  // Without a usable reference, one is built as "ce:" plus the session id, which may be empty. The
  // surface follows the prefix: "pptx:" gives pptx, the rest here give ce. Ids that are not
  // strings are printed as JSON, so a null that is present shows as "null" while a missing key has
  // no line. An empty title is left out, and a record that is not an object reads as an empty one.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"chartRef": "pptx:s1", "title": "Deck", "presentationId": "p", "slideId": 3, "tabId": null})",
       "chart_ref: pptx:s1\nsurface: pptx\nkind: pptx_session\ntitle: Deck\npresentation_id: p\nslide_id: 3\n"
       "tab_id: null"},
      {R"({"sessionId": "t9", "title": ""})", "chart_ref: ce:t9\nsurface: ce\nkind: ce_session"},
      {R"({"session_id": "t9", "presentation_id": 7, "slide_id": "s", "tab_id": [1]})",
       "chart_ref: ce:t9\nsurface: ce\nkind: ce_session\npresentation_id: 7\nslide_id: s\ntab_id: [1]"},
      {R"({})", "chart_ref: ce:\nsurface: ce\nkind: ce_session"},
      {R"("x")", "chart_ref: ce:\nsurface: ce\nkind: ce_session"},
      // The camel-case key is present, so its snake-case twin is not consulted.
      {R"({"chartRef": null, "chart_ref": "pptx:x", "sessionId": "t1", "presentationId": null, "presentation_id": "p"})",
       "chart_ref: ce:t1\nsurface: ce\nkind: ce_session\npresentation_id: null"},
      {R"({"chart_ref": ""})", "chart_ref: \nsurface: ce\nkind: ce_session"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(chart_ref_from_session(parse(in)), want) << in;
}

TEST(ChartListingBlocks, FileChartItems) {
  // The chart_ref line is printed even when the value is null or missing. In frame_px a missing or
  // non-numeric member counts as 0, and 1e21 is written out in digits without an exponent.
  // unwritten_changes only adds to an editing line, so with editing false neither shows. A null
  // slide is skipped, but an empty recover_from and an error of 0 still get their lines.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"chart_ref": "pptx-file:f/2/7", "slide": 2, "name": "Chart 7", "payload": "codec1", "chart_type": "pie",
           "title": "Mix", "description": "", "frame_px": {"x": 12.5, "y": -3, "width": 960, "height": 540},
           "editing": true, "unwritten_changes": true, "recover_from": "/tmp/r.json",
           "open_in_chrome_editor": "tab 4", "error": "stale"})",
       "chart_ref: pptx-file:f/2/7\nslide: 2\nname: Chart 7\npayload: codec1\nchart_type: pie\ntitle: Mix\n"
       "frame_px: 960x540 at (12.5, -3)\nediting: true (unwritten changes)\n"
       "recover_from: /tmp/r.json (pass as chart_data_path in update_presentation)\n"
       "open_in_chrome_editor: tab 4 (edit it there, or save and close it first)\nerror: stale"},
      {R"({"chart_ref": "r", "frame_px": {"width": 960, "height": 540}})", "chart_ref: r\nframe_px: 960x540 at (0, 0)"},
      {R"({"chart_ref": "r", "frame_px": "big"})", "chart_ref: r\nframe_px: 0x0 at (0, 0)"},
      {R"({"chart_ref": "r", "frame_px": {"width": 1e21, "height": 0.1, "x": "3"}})",
       "chart_ref: r\nframe_px: 1000000000000000000000x0.1 at (0, 0)"},
      {R"({"chart_ref": "r", "editing": false, "unwritten_changes": true})", "chart_ref: r"},
      {R"({"chart_ref": "r", "editing": true})", "chart_ref: r\nediting: true"},
      {R"({"recover_from": "", "slide": null, "error": 0})",
       "chart_ref: \nrecover_from:  (pass as chart_data_path in update_presentation)\nerror: 0"},
      {R"({"chart_ref": null, "name": {"a": 1}})", "chart_ref: \nname: {\"a\":1}"},
      {R"({"chart_ref": 5})", "chart_ref: 5"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(chart_session_text(parse(in)), want) << in;
}

TEST(ChartListingBlocks, FileSessions) {
  // The "gslides:" prefix selects google_slides; other references, even an empty one, count as
  // pptx_file. An empty file_path string is printed while the number 3 is not, and
  // unwritten_changes must be the boolean true, not the string "true".
  EXPECT_EQ(chart_ref_kind_notes(parse(R"({"chart_ref": "gslides:p/s/i", "file_path": "", "unwritten_changes": true})")),
            "chart_ref: gslides:p/s/i\nsurface: google_slides\nkind: presentation_file_chart\nfile_path: \n"
            "unwritten_changes: true (save_chart or update_presentation writes them)");
  EXPECT_EQ(chart_ref_kind_notes(parse(R"({"file_path": 3, "unwritten_changes": "true"})")),
            "chart_ref: \nsurface: pptx_file\nkind: presentation_file_chart");
  EXPECT_EQ(chart_ref_kind_notes(parse(R"({"chart_ref": "pptx-file:f/1/2", "file_path": "/d/a.pptx"})")),
            "chart_ref: pptx-file:f/1/2\nsurface: pptx_file\nkind: presentation_file_chart\nfile_path: /d/a.pptx");
}

TEST(ChartListingWindows, ChartWindowsFirstInHubOrder) {
  // Labels starting with "chart-" move to the front, and both groups keep their incoming order.
  // The match is case-sensitive, so "Chart-3" stays among the others. The legend popover is
  // dropped, and so are entries without a non-empty string label.
  const Json windows = parse(R"([{"window_label": "main"}, {"window_label": "chart-1"},
      {"window_label": "popover-legend-9"}, {"window_label": "presenter"}, {"window_label": "chart-file-2"},
      {"window_label": ""}, {"window_label": 4}, {}, 7, {"window_label": "Chart-3"}])");
  // get_ref passes the array held inside windows, so the returned pointers stay valid only while
  // windows lives and its array is not changed.
  const auto sorted = sort_chart_windows(windows.get_ref<const Json::array_t&>());
  std::vector<std::string> labels;
  for (const Json* w : sorted) labels.push_back((*w)["window_label"].get<std::string>());
  EXPECT_EQ(labels, (std::vector<std::string>{"chart-1", "chart-file-2", "main", "presenter", "Chart-3"}));
  ASSERT_FALSE(sorted.empty());
  EXPECT_EQ(sorted[0], &windows[1]);  // references, not copies
}

TEST(ChartListingEditorReply, ResultFromTheEditorsReply) {
  // Success needs ok to be the boolean true; "true" as a string is a failure. Success takes text
  // and ignores error, while failure takes error, or "Failed." when that is empty or missing.
  // Non-empty file_path, kind and status values follow as extra lines. An image is placed before
  // the text, which is present even when empty.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"ok": true})", R"({"content":[{"text":"","type":"text"}],"isError":false})"},
      {R"({"ok": true, "text": "Done.", "error": "x", "file_path": "/d/a.pptx", "kind": "", "status": "written"})",
       R"({"content":[{"text":"Done.\nfile_path: /d/a.pptx\nstatus: written","type":"text"}],"isError":false})"},
      {R"({"ok": "true", "error": ""})", R"({"content":[{"text":"Failed.","type":"text"}],"isError":true})"},
      {R"({"ok": false, "error": "No slide 9.", "kind": "pptx"})",
       R"({"content":[{"text":"No slide 9.\nkind: pptx","type":"text"}],"isError":true})"},
      {R"(null)", R"({"content":[{"text":"Failed.","type":"text"}],"isError":true})"},
      {R"({"ok": true, "image_png": "iVBO"})",
       R"({"content":[{"data":"iVBO","mimeType":"image/png","type":"image"},{"text":"","type":"text"}],"isError":false})"},
  };
  // Compares the written text, so key order and spacing count here as well as the values.
  for (const auto& [in, want] : cases) EXPECT_EQ(base::json::write(editor_reply_result(parse(in))), want) << in;
}

TEST(ChartListingSlidesChanged, NumbersOfTheFirstLine) {
  using Slides = std::vector<uint64_t>;
  // Reading ends with the first matching line, so the 9 is not picked up. Items that are not
  // unsigned numbers, such as x and -4, are skipped without losing the rest; +2 is read as 2, and
  // the order 3, 1, 2 is kept unsorted.
  EXPECT_EQ(tool_slides_changed_text("status: written\nslides_changed: [3, 1, +2, x, -4]]\nslides_changed: [9]"),
            (Slides{3, 1, 2}));
  EXPECT_EQ(tool_slides_changed_text("slides_changed: []"), Slides{});
  EXPECT_EQ(tool_slides_changed_text("status: written"), Slides{});
  EXPECT_EQ(tool_slides_changed_text(""), Slides{});
  // The key must stand at the very start of the line; one leading space hides it.
  EXPECT_EQ(tool_slides_changed_text(" slides_changed: [1]"), Slides{});
  // The first number is the largest a uint64_t holds. The next is one larger and is skipped, not
  // wrapped to 0. A single plus sign needs digits right after it, so "++1" and "+" are dropped, as
  // is the empty item between the commas, while 07 is read as decimal 7.
  EXPECT_EQ(tool_slides_changed_text("slides_changed: [18446744073709551615, 18446744073709551616, ++1, +, 07,,2"),
            (Slides{18446744073709551615ull, 7, 2}));
}

}  // namespace
}  // namespace pelnor::mcp::catalogue
