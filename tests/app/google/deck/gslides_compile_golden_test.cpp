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

}  // namespace
}  // namespace pelnor::google::deck::compile_test
