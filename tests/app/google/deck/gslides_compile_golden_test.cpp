// Whole edit lists compiled against the shared fixture deck as the Google Slides commit does
// (a failed edit leaves the deck as it was), with object ids counted from 1: the request lists
// are pinned, so any change in what Google is sent shows here.
#include <gtest/gtest.h>

#include "compile_test_decks.h"
#include "testing/gslides_deck_builder.h"

namespace pelnor::google::deck::compile_test {
namespace {

// One line per edit: {"requests", "results", "warnings", "touched"} or {"error"}.
Json compile_list(const Json& edits, GslidesDeck& deck) {
  // One id source serves the whole list, and its copies share the count. In the test with three
  // edits the new box gets number 1, and the two charts get 2 and 3.
  const GslidesIdSource ids = gslides_counting_ids();
  Json lines = Json::array();
  for (const Json& edit : edits) {
    // Each edit gets its own output, so request indexes start again from 0 and the requests of a
    // failed edit vanish with it.
    GslidesCompileOutput output;
    output.ids = ids;
    // Ops change the deck as they compile, and an edit can fail after some have been applied, so
    // the state is copied before the attempt.
    GslidesDeck before = deck;
    const std::string error = compile_edit(deck, edit, output);
    if (!error.empty()) {
      // Without this step the following edits would see changes whose requests are never sent.
      deck = std::move(before);
      // A failed edit yields only its error text, but it still takes a line, so the lines match
      // the edits by position.
      lines.push_back(Json{{"error", error}});
      continue;
    }
    // Each pair becomes [slide id, element id], and an empty list is still written, so "touched"
    // is present in every successful line.
    Json touched = Json::array();
    for (const auto& [slide, element] : output.touched_elements) touched.push_back(Json::array({slide, element}));
    Json line{{"requests", output.requests}, {"results", output.results}, {"touched", std::move(touched)}};
    // Warnings and pending images are written only when there are some; an expected line without
    // these keys therefore also asserts that there were none.
    if (!output.warnings.empty()) line["warnings"] = output.warnings;
    for (const auto& image : output.pending_images) {
      // `request_index` points into this edit's own request list, at the image request the pending
      // picture belongs to.
      line["pending"].push_back(Json{{"object_id", image.object_id}, {"request_index", image.request_index}});
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void expect_golden(const char* edits, const char* expected) {
  // The fixture is parsed afresh for each call, so tests cannot affect one another. Edits within
  // one list do build on each other.
  GslidesDeck deck = gslides_parse_presentation(testing::gslides_fixture_deck());
  const Json actual = compile_list(base::json::parse(edits).value(), deck);
  // Compared as written text, so that integers and floats stay apart.
  const Json wanted = base::json::parse(expected).value();
  // Comparing parsed values would treat 1 and 1.0 as equal; in written form they differ. Keys are
  // sorted on writing, so their order in the expected text is free. On failure the actual list is
  // printed in readable form, ready to compare by eye.
  EXPECT_EQ(base::json::write(actual), base::json::write(wanted)) << base::json::write(actual, base::json::Style::pretty);
}

// The slide takes id 1 and its placeholders 2 to 4, in the order of the mappings. The nested op
// can say "title" because the new slide's placeholders are already in the deck while the same edit
// is compiled, and it resolves to id 2.
TEST(GslidesCompileGolden, NewSlideOnANamedLayoutWithItsTitleSet) {
  // insertionIndex counts from 0 while messages count from 1, so index 3 is reported as slide 4.
  // "Agenda" has six characters, hence the style range from 0 to 6. The new title is empty, so no
  // deleteText comes before the insert.
  expect_golden(R"([{"op": "add_slide", "layout": "title_and_body",
                     "ops": [{"op": "set_text", "shape": "title", "text": "Agenda"}]}])",
                R"json(
[
  {
    "requests": [
      {"createSlide": {"insertionIndex": 3, "objectId": "hv_00000000000000000001", "placeholderIdMappings": [{"layoutPlaceholderObjectId": "l1_title", "objectId": "hv_00000000000000000002"}, {"layoutPlaceholderObjectId": "l1_body", "objectId": "hv_00000000000000000003"}, {"layoutPlaceholderObjectId": "l1_number", "objectId": "hv_00000000000000000004"}], "slideLayoutReference": {"layoutId": "l_title_body"}}},
      {"insertText": {"insertionIndex": 0, "objectId": "hv_00000000000000000002", "text": "Agenda"}},
      {"updateTextStyle": {"fields": "foregroundColor,fontFamily", "objectId": "hv_00000000000000000002", "style": {"fontFamily": "Inter", "foregroundColor": {"opaqueColor": {"rgbColor": {"blue": 0.0, "green": 0.0, "red": 0.0}}}}, "textRange": {"endIndex": 6, "startIndex": 0, "type": "FIXED_RANGE"}}}],
    "results": [
      "added slide 4 (id hv_00000000000000000001) on layout \"title_and_body\"",
      "set the text of \"hv_00000000000000000002\" (1 paragraphs)"],
    "touched": [
      ["hv_00000000000000000001", "hv_00000000000000000002"]],
    "warnings": [
      "new text took the deck's brand (font Inter, colour #000000); an op's own font, color or bold wins."]}
])json");
}

// Pixels become EMU at 9525 each: x 10 gives 95250 and width 200 gives 1905000. The move finds
// "Note" although the same edit has only just added it, and it changes only x, to 952500; y stays
// 190500, and the absolute transform repeats it.
TEST(GslidesCompileGolden, NewBoxMovedByNameAndChartsAddedAndReplacing) {
  // The first chart asks for 640 by 480 px and gets 640 by 432 at (160, 54), which centres it on a
  // page of 960 by 540. Image requests carry an empty url, and the "pending" entry tells which
  // request that is. When replacing, the new image is created before the old element is deleted,
  // and the old one is listed as touched. Without a name the chart gets a default title, while the
  // description is the chart's own title.
  expect_golden(R"([{"slide": 3, "ops": [
                      {"op": "add_text_box", "name": "Note", "text": "Remember", "x": 10, "y": 20, "width": 200, "height": 50},
                      {"op": "move", "shape": "Note", "x": 100}]},
                    {"slide": 3, "ops": [{"op": "insert_chart", "name": "Sales",
                      "chart_data": {"title": {"text": "Sales"}, "canvas": {"width": 640, "height": 480}}}]},
                    {"slide": 2, "ops": [{"op": "insert_chart", "replace": "s2_picture",
                      "chart_data": {"title": {"text": "Costs"}}}]}])",
                R"json(
[
  {
    "requests": [
      {"createShape": {"elementProperties": {"pageObjectId": "s3", "size": {"height": {"magnitude": 476250, "unit": "EMU"}, "width": {"magnitude": 1905000, "unit": "EMU"}}, "transform": {"scaleX": 1, "scaleY": 1, "translateX": 95250, "translateY": 190500, "unit": "EMU"}}, "objectId": "hv_00000000000000000001", "shapeType": "TEXT_BOX"}},
      {"updatePageElementAltText": {"objectId": "hv_00000000000000000001", "title": "Note"}},
      {"insertText": {"insertionIndex": 0, "objectId": "hv_00000000000000000001", "text": "Remember"}},
      {"updateTextStyle": {"fields": "foregroundColor,fontFamily", "objectId": "hv_00000000000000000001", "style": {"fontFamily": "Inter", "foregroundColor": {"opaqueColor": {"rgbColor": {"blue": 0.2, "green": 0.2, "red": 0.2}}}}, "textRange": {"endIndex": 8, "startIndex": 0, "type": "FIXED_RANGE"}}},
      {"updatePageElementTransform": {"applyMode": "ABSOLUTE", "objectId": "hv_00000000000000000001", "transform": {"scaleX": 1.0, "scaleY": 1.0, "shearX": -0.0, "shearY": 0.0, "translateX": 952500, "translateY": 190500, "unit": "EMU"}}}],
    "results": [
      {"added": "text_box", "frame_px": {"height": 50.0, "width": 200.0, "x": 10.0, "y": 20.0}, "name": "Note", "shape_id": "hv_00000000000000000001"},
      "moved \"Note\" to x 100.0 y 20.0 w 200.0 h 50.0 px"],
    "touched": [
      ["s3", "hv_00000000000000000001"]],
    "warnings": [
      "new text took the deck's brand (font Inter, colour #333333); an op's own font, color or bold wins."]},
  {
    "pending": [
      {"object_id": "hv_00000000000000000002", "request_index": 0}],
    "requests": [
      {"createImage": {"elementProperties": {"pageObjectId": "s3", "size": {"height": {"magnitude": 4114800, "unit": "EMU"}, "width": {"magnitude": 6096000, "unit": "EMU"}}, "transform": {"scaleX": 1, "scaleY": 1, "translateX": 1524000, "translateY": 514350, "unit": "EMU"}}, "objectId": "hv_00000000000000000002", "url": ""}},
      {"updatePageElementAltText": {"description": "Sales", "objectId": "hv_00000000000000000002", "title": "Sales"}}],
    "results": [
      {"added": "chart", "frame_px": {"height": 432.0, "width": 640.0, "x": 160.0, "y": 54.0}, "name": "Sales", "shape_id": "hv_00000000000000000002", "title": "Sales"}],
    "touched": []},
  {
    "pending": [
      {"object_id": "hv_00000000000000000003", "request_index": 0}],
    "requests": [
      {"createImage": {"elementProperties": {"pageObjectId": "s2", "size": {"height": {"magnitude": 1714500, "unit": "EMU"}, "width": {"magnitude": 2286000, "unit": "EMU"}}, "transform": {"scaleX": 1, "scaleY": 1, "translateX": 5943600, "translateY": 1371600, "unit": "EMU"}}, "objectId": "hv_00000000000000000003", "url": ""}},
      {"updatePageElementAltText": {"description": "Costs", "objectId": "hv_00000000000000000003", "title": "Halvestrom Chart"}},
      {"deleteObject": {"objectId": "s2_picture"}}],
    "results": [
      {"added": "chart", "frame_px": {"height": 180.0, "width": 240.0, "x": 624.0, "y": 144.0}, "name": "Halvestrom Chart", "replaced": "s2_picture", "shape_id": "hv_00000000000000000003", "title": "Costs"}],
    "touched": [
      ["s2", "s2_picture"]]}
])json");
}

// Ids are given out as slide 1, title 2, body 3, box 4, group 5 and its members 6 and 7, so the
// edit can name the copied member before anything is sent. The second edit addresses the copy, now
// slide 2, and fails because it has no notes shape; the third does the same on the source and
// succeeds. That one deletes the old text before inserting, and notes changes leave "touched"
// empty.
TEST(GslidesCompileGolden, DuplicatedSlideIsEditedThroughItsOwnIds) {
  // The copy's group member has its own id, so set_text reaches the copy, not the source; the
  // copy's notes shape is unknown until the deck is read again.
  expect_golden(R"([{"op": "duplicate_slide", "slide": 1,
                     "ops": [{"op": "set_text", "shape": "hv_00000000000000000006", "text": "Copied"}]},
                    {"slide": 2, "ops": [{"op": "set_notes", "text": "New notes"}]},
                    {"slide": 1, "ops": [{"op": "set_notes", "text": "New notes"}]}])",
                R"json(
[
  {
    "requests": [
      {"duplicateObject": {"objectId": "s1", "objectIds": {"s1": "hv_00000000000000000001", "s1_body": "hv_00000000000000000003", "s1_box": "hv_00000000000000000004", "s1_group": "hv_00000000000000000005", "s1_group_a": "hv_00000000000000000006", "s1_group_b": "hv_00000000000000000007", "s1_title": "hv_00000000000000000002"}}},
      {"insertText": {"insertionIndex": 0, "objectId": "hv_00000000000000000006", "text": "Copied"}}],
    "results": [
      "duplicated slide 1 as slide 2 (id hv_00000000000000000001)",
      "set the text of \"hv_00000000000000000006\" (1 paragraphs)"],
    "touched": [
      ["hv_00000000000000000001", "hv_00000000000000000006"]]},
  {
    "error": "op 1 (set_notes): this slide has no speaker notes shape."},
  {
    "requests": [
      {"deleteText": {"objectId": "s1_notes", "textRange": {"type": "ALL"}}},
      {"insertText": {"insertionIndex": 0, "objectId": "s1_notes", "text": "New notes"}}],
    "results": [
      "set the speaker notes"],
    "touched": []}
])json");
}

// The third edit is the proof: it finds "Callout" by name, though the first edit deleted that
// shape and the second renamed it before failing. Had either change stayed in the deck, the lookup
// would fail.
TEST(GslidesCompileGolden, FailedOpEndsTheEditAndTheDeckIsPutBack) {
  // In the second edit the error names op 2, so the rotate after it is not reached. The fill
  // colour is each hex pair divided by 255 and rounded to three places: 1B is 27 and gives 0.106,
  // 7A is 122 and gives 0.478, 6E is 110 and gives 0.431.
  expect_golden(R"([{"slide": 1, "ops": [{"op": "delete", "shape": "Callout"},
                                         {"op": "set_text", "shape": "Callout", "text": "x"}]},
                    {"slide": 1, "ops": [{"op": "rename", "shape": "Callout", "name": "Box"},
                                         {"op": "set_fill", "shape": "s1_group", "fill": "#FF0000"},
                                         {"op": "rotate", "shape": "Box", "degrees": 45}]},
                    {"slide": 1, "ops": [{"op": "set_fill", "shape": "Callout", "fill": "#1B7A6E"}]}])",
                R"json(
[
  {
    "error": "op 2 (set_text): this slide has no top-level shape with name \"Callout\"; inspect_presentation lists them."},
  {
    "error": "op 2 (set_fill): \"s1_group\" is a group; only shapes, text boxes and lines have a fill in Google Slides."},
  {
    "requests": [
      {"updateShapeProperties": {"fields": "shapeBackgroundFill.propertyState,shapeBackgroundFill.solidFill.color", "objectId": "s1_box", "shapeProperties": {"shapeBackgroundFill": {"propertyState": "RENDERED", "solidFill": {"color": {"rgbColor": {"blue": 0.431, "green": 0.478, "red": 0.106}}}}}}}],
    "results": [
      "styled \"Callout\""],
    "touched": [
      ["s1", "s1_box"]]}
])json");
}

}  // namespace
}  // namespace pelnor::google::deck::compile_test
