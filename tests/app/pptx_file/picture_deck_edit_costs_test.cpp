// Edits of many slides of a deck of many large pictures, and their dry runs, through the
// assistant's presentation tools on a running Hub: the report of the changed slides reads none of
// the pictures, the deck that a dry run would write is never held whole, and nothing is kept.
#include <gtest/gtest.h>

#include <chrono>

#include "base/fs.h"
#include "base/test/cost_samples.h"
#include "pptx_file/package.h"
#include "slides/slide_render.h"
#include "testing/picture_decks.h"
#include "testing/zip_fixtures.h"
#include "tests/app/pptx_file/picture_deck_tools.h"

// Its own namespace: the unity build puts this file beside the other picture-deck tests.
namespace pelnor::pptx_file::picture_deck_edits {
namespace {

using base::json::Json;
using namespace std::chrono_literals;

// 70 MiB of pictures: more than a quarter of the slide store's budget.
constexpr std::size_t kSlides = 70;

// A picture of 1 MiB or 1 KiB for slide k, each its own bytes.
std::string large_picture(std::size_t k) { return testing::unpackable_bytes(1 << 20, static_cast<std::uint32_t>(k)); }
std::string small_picture(std::size_t k) { return testing::unpackable_bytes(1 << 10, static_cast<std::uint32_t>(k)); }

class PptxPackagePictureDeckEditCosts : public PictureDeckToolCalls {
 protected:
  // Writes the deck of large pictures and its twin of small pictures; gives the large one's size.
  std::size_t write_decks() {
    const testing::PictureDeck pngs{.picture = {}, .part = "ppt/media/image1.png", .content_type = "image/png"};
    return PictureDeckToolCalls::write_decks(pngs, kSlides, &large_picture, &small_picture).size();
  }
};

// An edit of a quarter of the slides (a footer on each) reports them from a read of the written
// deck's text, which leaves the pictures in the file, where it loaded the whole deck and kept
// it; its dry run writes the deck it would write into a file for that report, where it built it
// whole in memory first.
TEST_F(PptxPackagePictureDeckEditCosts, AnEditOfManySlidesAndItsDryRunReadNoPictures) {
  const std::size_t large_size = write_decks();
  slides::SlideStore& store = slides::slide_store();
  const auto edit = [](const std::string& deck, bool dry_run) {
    return [deck, dry_run](int run) {
      Json edits = Json::array();
      for (std::size_t slide = 1; slide <= kSlides; slide += 4) {
        edits.push_back(Json{{"slide", slide},
                             {"ops", Json::array({Json{{"op", "add_text_box"},
                                                       {"name", "Footer " + std::to_string(run)},
                                                       {"text", "Footer " + std::to_string(run)}}})}});
      }
      return Json{{"file_path", deck}, {"edits", std::move(edits)}, {"thumbnails", false}, {"dry_run", dry_run}};
    };
  };

  int run = 0;
  const auto [small_edit, large_edit] = base::best_cpu_seconds_in_turn(
      3, [&] { call_ok("update_presentation", edit(small, false)(run++)); },
      [&] { call_ok("update_presentation", edit(large, false)(run++)); });
  EXPECT_LT(large_edit, 3 * small_edit + 0.3) << "large " << large_edit << " s, small " << small_edit << " s";

  for (const bool dry_run : {false, true}) {
    SCOPED_TRACE(dry_run ? "dry run" : "written");
    const std::size_t kept = store.revision_count();
    const testing::PeakMemoryGrowth memory;
    const Json edited = call("update_presentation", edit(large, dry_run)(run++));
    ASSERT_EQ(edited.at("isError"), false) << text(edited);
    EXPECT_NE(text(edited).find(dry_run ? "status: dry run" : "status: written"), std::string::npos) << text(edited);
    // The report still names what the edit added on its last slide.
    EXPECT_NE(text(edited).find("Footer " + std::to_string(run - 1)), std::string::npos) << text(edited);
    if (kPeakTells) {
      EXPECT_LT(memory.bytes(), large_size / 4) << memory.bytes() << " bytes for a " << large_size << "-byte file";
    }
    EXPECT_EQ(store.revision_count(), kept);
  }
  // Nor is the deck as written kept.
  const auto source = pptx_deck_source(large);
  ASSERT_TRUE(source) << source.error();
  EXPECT_TRUE(store.find(slides::revision_id(**source)) == nullptr) << "the written deck is kept";
}

}  // namespace
}  // namespace pelnor::pptx_file::picture_deck_edits
