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
  const GslidesIdSource ids = gslides_counting_ids();
  Json lines = Json::array();
  for (const Json& edit : edits) {
    GslidesCompileOutput output;
    output.ids = ids;
    GslidesDeck before = deck;
    const std::string error = compile_edit(deck, edit, output);
    if (!error.empty()) {
      deck = std::move(before);
      lines.push_back(Json{{"error", error}});
      continue;
    }
    Json touched = Json::array();
    for (const auto& [slide, element] : output.touched_elements) touched.push_back(Json::array({slide, element}));
    Json line{{"requests", output.requests}, {"results", output.results}, {"touched", std::move(touched)}};
    if (!output.warnings.empty()) line["warnings"] = output.warnings;
    for (const auto& image : output.pending_images) {
      line["pending"].push_back(Json{{"object_id", image.object_id}, {"request_index", image.request_index}});
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void expect_golden(const char* edits, const char* expected) {
  GslidesDeck deck = gslides_parse_presentation(testing::gslides_fixture_deck());
  const Json actual = compile_list(Json::parse(edits), deck);
  const Json wanted = Json::parse(expected);
  EXPECT_EQ(actual, wanted) << actual.dump(2);
}


TEST(GslidesCompileGolden, NewSlideOnANamedLayoutWithItsTitleSet) {
  expect_golden(R"([{"op": "add_slide", "layout": "title_and_body",
                     "ops": [{"op": "set_text", "shape": "title", "text": "Agenda"}]}])",
                R"(@G1@)");
}

TEST(GslidesCompileGolden, NewBoxMovedByNameAndChartsAddedAndReplacing) {
  expect_golden(R"([{"slide": 3, "ops": [
                      {"op": "add_text_box", "name": "Note", "text": "Remember", "x": 10, "y": 20, "width": 200, "height": 50},
                      {"op": "move", "shape": "Note", "x": 100}]},
                    {"slide": 3, "ops": [{"op": "insert_chart", "name": "Sales",
                      "chart_data": {"title": {"text": "Sales"}, "canvas": {"width": 640, "height": 480}}}]},
                    {"slide": 2, "ops": [{"op": "insert_chart", "replace": "s2_picture",
                      "chart_data": {"title": {"text": "Costs"}}}]}])",
                R"(@G2@)");
}

TEST(GslidesCompileGolden, DuplicatedSlideIsEditedThroughItsOwnIds) {
  // The copy's group member has its own id, so set_text reaches the copy, not the source; the
  // copy's notes shape is unknown until the deck is read again.
  expect_golden(R"([{"op": "duplicate_slide", "slide": 1,
                     "ops": [{"op": "set_text", "shape": "hv_00000000000000000006", "text": "Copied"}]},
                    {"slide": 2, "ops": [{"op": "set_notes", "text": "New notes"}]},
                    {"slide": 1, "ops": [{"op": "set_notes", "text": "New notes"}]}])",
                R"(@G3@)");
}

TEST(GslidesCompileGolden, FailedOpEndsTheEditAndTheDeckIsPutBack) {
  expect_golden(R"([{"slide": 1, "ops": [{"op": "delete", "shape": "Callout"},
                                         {"op": "set_text", "shape": "Callout", "text": "x"}]},
                    {"slide": 1, "ops": [{"op": "rename", "shape": "Callout", "name": "Box"},
                                         {"op": "set_fill", "shape": "s1_group", "fill": "#FF0000"},
                                         {"op": "rotate", "shape": "Box", "degrees": 45}]},
                    {"slide": 1, "ops": [{"op": "set_fill", "shape": "Callout", "fill": "#1B7A6E"}]}])",
                R"(@G4@)");
}

}  // namespace
}  // namespace pelnor::google::deck::compile_test
