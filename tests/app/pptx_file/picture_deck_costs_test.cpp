// Decks of many large pictures through the assistant's presentation tools on a running Hub: a
// one-text edit costs what the same deck with small pictures costs, the written deck is never
// held whole, and an inspection reads the pictures of none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "base/fs.h"
#include "base/test/cost_samples.h"
#include "pptx_file/package.h"
#include "slides/slide_render.h"
#include "testing/picture_decks.h"
#include "testing/zip_fixtures.h"
#include "tests/app/api/handlers/handlers_fixture.h"
#include "tests/app/api/handlers/tool_calls.h"

namespace pelnor::pptx_file {
namespace {

using base::json::Json;
using namespace std::chrono_literals;

// 70 MiB of pictures: more than a quarter of the slide store's budget.
constexpr std::size_t kSlides = 70;

// A sanitizer's allocator holds freed memory back, so there a process's peak says nothing of
// what a call held.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kPeakTells = false;
#else
constexpr bool kPeakTells = true;
#endif

// A picture of 1 MiB or 1 KiB for slide k, each its own bytes.
std::string large_picture(std::size_t k) { return testing::unpackable_bytes(1 << 20, static_cast<std::uint32_t>(k)); }
std::string small_picture(std::size_t k) { return testing::unpackable_bytes(1 << 10, static_cast<std::uint32_t>(k)); }

class PptxPackagePictureDeckCosts : public api::handlers::ChartHandlers {
 protected:
  Json call(std::string name, Json arguments) {
    return api::handlers::call_tool_pumping(std::move(name), std::move(arguments), [this] { app_->pump(5ms); });
  }
  static std::string text(const Json& result) { return api::handlers::tool_result_text(result); }
  // A tool call that must succeed.
  void call_ok(const std::string& tool, const Json& arguments) {
    const Json result = call(tool, arguments);
    EXPECT_EQ(result.at("isError"), false) << text(result);
  }
  // Writes the deck of large pictures and the one of small pictures; gives the large one's size.
  std::size_t write_decks() {
    home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
    const testing::PictureDeck pngs{.picture = {}, .part = "ppt/media/image1.png", .content_type = "image/png"};
    const std::string large_deck = testing::picture_deck_of(pngs, kSlides, &large_picture, true);
    EXPECT_TRUE(base::write_file_atomic(large, large_deck));
    EXPECT_TRUE(base::write_file_atomic(small, testing::picture_deck_of(pngs, kSlides, &small_picture, true)));
    return large_deck.size();
  }
  const std::string large = (home_.home() / "large.pptx").string(), small = (home_.home() / "small.pptx").string();
};

TEST_F(PptxPackagePictureDeckCosts, AOneTextEditCostsWhatItsSlideCosts) {
  const std::size_t large_size = write_decks();
  const auto edit = [](const std::string& deck) {
    return [deck](int run) {
      return Json{{"file_path", deck},
                  {"edits", Json::array({Json{{"slide", 1},
                                              {"ops", Json::array({Json{{"op", "set_text"},
                                                                        {"shape", "Text 2"},
                                                                        {"text", "Edited " + std::to_string(run)}}})}}})},
                  {"thumbnails", false}};
    };
  };

  // Each MB of pictures cost an edit some 17 ms of processor time while every picture was
  // inflated, checked, held and packed again: sixty of them made the edit a second slower than
  // the small deck's. Copying them from the file costs a tenth of that, which the margin leaves
  // room for. Processor time, not the clock's: the copy's write waits on the disk, which other
  // tests' writes share.
  int run = 0;
  const auto [small_edit, large_edit] = base::best_cpu_seconds_in_turn(
      4, [&] { call_ok("update_presentation", edit(small)(run++)); },
      [&] { call_ok("update_presentation", edit(large)(run++)); });
  EXPECT_LT(large_edit, 3 * small_edit + 0.3) << "large " << large_edit << " s, small " << small_edit << " s";

  // One more edit of the large deck: the written deck goes to its file as it is made, where it
  // was held whole (and before that, its pictures several times over).
  const testing::PeakMemoryGrowth memory;
  const Json edited = call("update_presentation", edit(large)(run++));
  ASSERT_EQ(edited.at("isError"), false) << text(edited);
  EXPECT_NE(text(edited).find("status: written"), std::string::npos) << text(edited);
  if (kPeakTells) {
    EXPECT_LT(memory.bytes(), large_size / 4) << memory.bytes() << " bytes for a " << large_size << "-byte file";
  }
}

// A deck whose pictures pass a quarter of the slide store's budget is measured for its text on a
// read of its file that leaves every picture in it, its thumbnails are drawn from reads of their
// own slides, and it is not kept; a deck of small pictures is loaded whole and kept for the
// calls that follow.
TEST_F(PptxPackagePictureDeckCosts, ADeckOfManyLargePicturesIsInspectedWithoutReadingThem) {
  const std::size_t large_size = write_decks();
  // Whether the process's store holds the deck's revision, whatever else earlier calls left there.
  const auto held = [](const std::string& deck) {
    auto source = pptx_deck_source(deck);
    return source && slides::slide_store().find(slides::revision_id(**source)) != nullptr;
  };
  const auto pictures = [](const Json& result) {
    return std::ranges::count_if(result.at("content"), [](const Json& c) { return c.value("type", "") == "image"; });
  };
  for (const bool thumbnails : {false, true}) {
    SCOPED_TRACE(thumbnails ? "with thumbnails" : "without thumbnails");
    const testing::PeakMemoryGrowth memory;
    Json arguments{{"file_path", large}, {"format", "json"}, {"thumbnails", thumbnails}};
    if (thumbnails) arguments["slides"] = Json::array({1, kSlides});
    const Json inspected = call("inspect_presentation", arguments);
    ASSERT_EQ(inspected.at("isError"), false) << text(inspected);
    EXPECT_NE(text(inspected).find("\"slide_count\":" + std::to_string(kSlides)), std::string::npos) << text(inspected);
    EXPECT_EQ(pictures(inspected), thumbnails ? 2 : 0);
    // Read whole, the deck alone would take its file's size.
    if (kPeakTells) {
      EXPECT_LT(memory.bytes(), large_size / 2) << memory.bytes() << " bytes for a " << large_size << "-byte file";
    }
    EXPECT_FALSE(held(large));
  }
  call_ok("inspect_presentation", Json{{"file_path", small}});
  EXPECT_TRUE(held(small));
}

}  // namespace
}  // namespace pelnor::pptx_file
