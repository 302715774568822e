// Every public deck: its inspection never fails hard, and a fixed edit list (a new slide with a
// text box that is then moved) applies to each deck that opens and has layouts; the result
// is written, reopens and has one slide more.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/json.h"
#include "office/deck_overview.h"
#include "office/slide_edits.h"
#include "office/slide_lookup.h"
#include "pptx_file/package.h"
#include "testing/temp_home.h"

namespace pelnor::office {
namespace {

using base::json::Json;

TEST(EditorCorpus, InspectsAndEditsEveryPublicDeck) {
  const auto decks = pelnor::testing::public_decks();
  if (decks.empty()) GTEST_SKIP() << "the shared corpus (../shared/corpus/pptx-public) is not on this machine";
  const std::vector<Json> edits = {base::json::parse(R"({"op":"add_slide","ops":[
      {"op":"add_text_box","name":"Corpus note","text":"checked"},
      {"op":"move","shape":"Corpus note","x":"1in","y":"1in"}]})")
                                       .value()};
  std::size_t edited = 0;
  for (const auto& path : decks) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = pptx_file::read_deck_file(path);
    ASSERT_TRUE(bytes);
    auto package = pptx_file::pptx_package_open(*bytes);
    if (!package) continue;
    const auto inspection = pptx_inspect_presentation(*package, "corpus", {});
    if (inspection) {
      EXPECT_TRUE((*inspection)["slides"].is_array());
    }

    const auto slides = pptx_file::pptx_slide_id_list(*package);
    if (!slides || pptx_list_layouts(*package).empty()) continue;
    const auto outcome = pptx_apply_slide_edits(*package, edits);
    ASSERT_EQ(outcome.failed, 0u) << base::json::write(outcome.results[0]);
    const auto written = pptx_file::pptx_package_write(*package);
    ASSERT_TRUE(written) << written.error();
    const auto reopened = pptx_file::pptx_package_open(*written);
    ASSERT_TRUE(reopened) << reopened.error();
    EXPECT_EQ(pptx_file::pptx_slide_id_list(*reopened).value().size(), slides->size() + 1);
    ++edited;
  }
  EXPECT_GT(edited, 0u);
}

}  // namespace
}  // namespace pelnor::office
