// Decks of many large pictures through the assistant's presentation tools on a running Hub: a
// one-text edit costs what the same deck with small pictures costs, the written deck is never
// held whole, and an inspection reads the pictures of none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <tuple>

#include "base/fs.h"
#include "base/zip.h"
#include "base/test/cost_samples.h"
#include "pptx_file/package.h"
#include "slides/slide_render.h"
#include "testing/picture_decks.h"
#include "testing/zip_fixtures.h"
#include "tests/app/pptx_file/picture_deck_tools.h"

namespace pelnor::pptx_file {
namespace {

using base::json::Json;
using namespace std::chrono_literals;

// Decks of 70 MiB of pictures, more than a quarter of the slide store's budget, written the ways
// decks are written: pictures of 1 MiB stored, as office programs store photographs, and deflated,
// as scripts and zip libraries write every part, and many smaller stored pictures.
// The deflated pictures pack to about half, as photographs' pixels do in other formats than
// JPEG: their inflating costs what real ones' costs, where bytes that do not pack at all are
// inflated at the speed of a copy.
struct PictureDeckKind {
  const char* name;
  std::size_t slides;
  std::size_t picture_bytes;
  bool stored;
};
constexpr PictureDeckKind kDeckKinds[] = {
    {"70 stored pictures of 1 MiB", 70, 1 << 20, true},
    {"70 deflated pictures of 2 MiB", 70, 2 << 20, false},
    {"280 stored pictures of 256,000 bytes", 280, 256'000, true},
};

// How each entry of an archive is packed, by name: stored or deflated, its CRC, and its packed
// bytes' size and CRC.
std::map<std::string, std::tuple<bool, std::uint32_t, std::uint64_t, std::uint32_t>> entry_packings(std::string zip) {
  std::map<std::string, std::tuple<bool, std::uint32_t, std::uint64_t, std::uint32_t>> out;
  auto archive = base::ZipArchive::open_source(base::ZipSource::of_bytes(std::make_shared<const std::string>(std::move(zip))));
  EXPECT_TRUE(archive) << archive.error();
  for (std::uint64_t i = 0; archive && i < archive->entry_count(); ++i) {
    const auto place = archive->place(i);
    if (!place) continue;
    out[archive->entry_name(i).value_or("")] = {place->deflated, place->crc, place->packed_size,
                                               base::zip_packed_crc(*place).value_or(0)};
  }
  return out;
}

// The large deck's pictures being written (a picture function takes no state).
std::size_t g_picture_bytes = 1 << 20;
bool g_pictures_pack = false;

// A large picture or one of 1 KiB for slide k, each its own bytes.
std::string large_picture(std::size_t k) {
  std::string bytes = testing::unpackable_bytes(g_picture_bytes, static_cast<std::uint32_t>(k));
  if (g_pictures_pack) {
    for (char& c : bytes) c = static_cast<char>(c & 0x0f);
  }
  return bytes;
}
std::string small_picture(std::size_t k) { return testing::unpackable_bytes(1 << 10, static_cast<std::uint32_t>(k)); }

class PptxPackagePictureDeckCosts : public PictureDeckToolCalls {
 protected:
  // Writes the deck of large pictures and its twin of small pictures; gives the large one's size.
  std::size_t write_decks(const PictureDeckKind& kind = kDeckKinds[0]) {
    const testing::PictureDeck pngs{
        .picture = {}, .part = "ppt/media/image1.png", .content_type = "image/png", .stored = kind.stored};
    g_picture_bytes = kind.picture_bytes;
    g_pictures_pack = !kind.stored;
    large_deck_ = PictureDeckToolCalls::write_decks(pngs, kind.slides, &large_picture, &small_picture);
    return large_deck_.size();
  }
  std::string large_deck_;
};

TEST_F(PptxPackagePictureDeckCosts, AOneTextEditCostsWhatItsSlideCosts) {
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
  for (const PictureDeckKind& kind : kDeckKinds) {
    SCOPED_TRACE(kind.name);
    const std::size_t large_size = write_decks(kind);

    // Each MB of pictures cost an edit some 17 ms of processor time while every picture was
    // inflated, checked, held and packed again: sixty of them made the edit a second slower than
    // the small deck's. Copying them from the file costs a tenth of that, which the margin leaves
    // room for, and so does the one inflate that checks a deflated picture the first time its
    // file is copied. Processor time, not the clock's: the copy's write waits on the disk, which
    // other tests' writes share.
    int run = 0;
    const auto [small_edit, large_edit] = base::best_cpu_seconds_in_turn(
        4, [&] { call_ok("update_presentation", edit(small)(run++)); },
        [&] { call_ok("update_presentation", edit(large)(run++)); });
    EXPECT_LT(large_edit, 3 * small_edit + 0.3) << "large " << large_edit << " s, small " << small_edit << " s";

    // One more edit of the large deck: the written deck goes to its file as it is made, where it
    // was held whole (and before that, its pictures several times over), and no picture is read.
    const testing::PeakMemoryGrowth memory;
    const Json edited = call("update_presentation", edit(large)(run++));
    ASSERT_EQ(edited.at("isError"), false) << text(edited);
    EXPECT_NE(text(edited).find("status: written"), std::string::npos) << text(edited);
    if (kPeakTells) {
      EXPECT_LT(memory.bytes(), large_size / 4) << memory.bytes() << " bytes for a " << large_size << "-byte file";
    }
    // Every picture is still packed as it was.
    const auto written = base::read_file(large, 1ull << 30);
    ASSERT_TRUE(written) << written.error();
    const auto before = entry_packings(large_deck_), after = entry_packings(*written);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, packing] : before) {
      if (name.starts_with("ppt/media/")) {
        EXPECT_EQ(after.at(name), packing) << name;
      }
    }
  }
}

// A deck whose pictures pass a quarter of the slide store's budget is measured for its text on a
// read of its file that leaves every picture in it, its thumbnails are drawn from reads of their
// own slides, and it is not kept; a deck of small pictures is loaded whole and kept for the
// calls that follow.
TEST_F(PptxPackagePictureDeckCosts, ADeckOfManyLargePicturesIsInspectedWithoutReadingThem) {
  slides::SlideStore& store = slides::slide_store();
  // Whether the store keeps the deck as its file is now (other tests of the process may have
  // filled the store with decks of their own, so its count says nothing).
  const auto kept = [&](const std::string& path) {
    auto source = pptx_deck_source(path);
    return source && store.find(slides::revision_id(**source)) != nullptr;
  };
  const auto pictures = [](const Json& result) {
    return std::ranges::count_if(result.at("content"), [](const Json& c) { return c.value("type", "") == "image"; });
  };
  for (const PictureDeckKind& kind : kDeckKinds) {
    SCOPED_TRACE(kind.name);
    const std::size_t large_size = write_decks(kind);
    for (const bool thumbnails : {false, true}) {
      SCOPED_TRACE(thumbnails ? "with thumbnails" : "without thumbnails");
      const testing::PeakMemoryGrowth memory;
      Json arguments{{"file_path", large}, {"format", "json"}, {"thumbnails", thumbnails}};
      if (thumbnails) arguments["slides"] = Json::array({1, kind.slides});
      const Json inspected = call("inspect_presentation", arguments);
      ASSERT_EQ(inspected.at("isError"), false) << text(inspected);
      EXPECT_NE(text(inspected).find("\"slide_count\":" + std::to_string(kind.slides)), std::string::npos)
          << text(inspected);
      EXPECT_EQ(pictures(inspected), thumbnails ? 2 : 0);
      EXPECT_EQ(text(inspected).find("damaged_parts"), std::string::npos);
      // Read whole, the deck alone would take its file's size.
      if (kPeakTells) {
        EXPECT_LT(memory.bytes(), large_size / 2) << memory.bytes() << " bytes for a " << large_size << "-byte file";
      }
      EXPECT_FALSE(kept(large));
    }
    const testing::PeakMemoryGrowth memory;
    const Json listed = call("list_charts", Json{{"file_path", large}});
    EXPECT_EQ(listed.at("isError"), false) << text(listed);
    if (kPeakTells) {
      EXPECT_LT(memory.bytes(), large_size / 4) << memory.bytes() << " bytes for a " << large_size << "-byte file";
    }
    call_ok("inspect_presentation", Json{{"file_path", small}});
    EXPECT_TRUE(kept(small));
  }
}

// A deck whose large picture is damaged in its file: its thumbnail says so, and an edit of
// another slide is refused naming the picture, with the deck left as it was.
TEST_F(PptxPackagePictureDeckCosts, ADamagedPictureIsSaidWhereItIsReadAndRefusesTheWrite) {
  for (const PictureDeckKind& kind : {kDeckKinds[0], kDeckKinds[1]}) {
    SCOPED_TRACE(kind.name);
    write_decks(kind);
    // A byte of slide 3's picture poked in the file.
    const std::string picture = large_picture(3);
    const std::size_t at = kind.stored ? large_deck_.find(picture.substr(0, 4096)) : std::string::npos;
    std::string damaged = large_deck_;
    if (kind.stored) {
      ASSERT_NE(at, std::string::npos);
      damaged[at + 5000] ^= 0x55;
    } else {
      // The third picture's deflate stream is the deck's third large stretch of unpackable bytes:
      // poke it where its local header says its bytes lie.
      const auto archive = base::ZipArchive::open_source(base::ZipSource::of_bytes(std::make_shared<const std::string>(damaged)));
      ASSERT_TRUE(archive) << archive.error();
      const auto index = archive->find("ppt/media/image3.png");
      ASSERT_TRUE(index);
      const auto place = archive->place(*index);
      ASSERT_TRUE(place && place->deflated);
      damaged[static_cast<std::size_t>(place->offset + place->packed_size / 2)] ^= 0x55;
    }
    ASSERT_TRUE(base::write_file_atomic(large, damaged));

    const Json inspected = call("inspect_presentation", Json{{"file_path", large}, {"format", "json"},
                                                             {"thumbnails", true}, {"slides", Json::array({2, 3})}});
    ASSERT_EQ(inspected.at("isError"), false) << text(inspected);
    const std::string said = text(inspected);
    EXPECT_NE(said.find("damaged_parts"), std::string::npos) << said;
    EXPECT_NE(said.find("could not read ppt/media/image3.png"), std::string::npos) << said;
    EXPECT_EQ(said.find("image2.png"), std::string::npos) << said;

    const Json edited = call(
        "update_presentation",
        Json{{"file_path", large},
             {"edits", Json::array({Json{{"slide", 1},
                                         {"ops", Json::array({Json{{"op", "set_text"}, {"shape", "Text 2"}, {"text", "x"}}})}}})},
             {"thumbnails", false}});
    EXPECT_EQ(edited.at("isError"), true) << text(edited);
    const std::string refused = text(edited);
    EXPECT_TRUE(refused.starts_with("refused:")) << refused;
    EXPECT_NE(refused.find("ppt/media/image3.png"), std::string::npos) << refused;
    EXPECT_NE(refused.find("nothing was written"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("HTTP 500"), std::string::npos) << refused;
    const auto after = base::read_file(large, 1ull << 30);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, damaged);
  }
}

}  // namespace
}  // namespace pelnor::pptx_file
