// Slide pictures of Google decks, downloaded once per version of the slide.
#include <filesystem>

#include "base/fs.h"
#include "base/image.h"
#include "google/gslides_deck_cache.h"
#include "google/targets/target_state.h"
#include "google/targets/thumbnails.h"
#include "tests/app/command_call.h"
#include "tests/app/google/google_fixture.h"

namespace pelnor::google_test {
namespace {

namespace fs = std::filesystem;
using Script = testing::FakeAccountService::Script;

// A small PNG of one colour, as Google's thumbnails are PNGs.
std::vector<std::uint8_t> png_of(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  base::Image image{4, 3, {}};
  for (int i = 0; i < 12; ++i) image.rgba.insert(image.rgba.end(), {red, green, blue, 255});
  return base::encode_png(image).value();
}

// The pixels of a stored picture, or nothing when it does not decode.
std::optional<std::vector<std::uint8_t>> pixels_of(const fs::path& path) {
  const std::string bytes = base::read_file(path, 1 << 20).value_or("");
  auto image = base::decode_png({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  if (!image) return std::nullopt;
  return image->rgba;
}

std::vector<std::uint8_t> pixels_of(const std::vector<std::uint8_t>& png) { return base::decode_png(png).value().rgba; }

class GslidesReadThumbnails : public GoogleFixture {
 protected:
  std::size_t thumbnail_requests(const std::string& deck, const std::string& page) const {
    return requests_to("/v1/presentations/" + deck + "/pages/" + page + "/thumbnail").size();
  }
  google::GslidesDeck deck_with(const std::string& id, const Json& slides) {
    return google::gslides_parse_presentation(Json{{"presentationId", id}, {"slides", slides}});
  }
};

TEST_F(GslidesReadThumbnails, OneDownloadPerSlideVersion) {
  google_.grant("thumbs");
  google_.add_deck("thumbs", "Deck", {"s1", "s1-2"});
  google_.put_picture("thumb-s1.png", png_of(200, 0, 0));
  google_.put_picture("thumb-s1-2.png", png_of(0, 200, 0));
  const auto v1 = deck_with("thumbs", Json::array({Json{{"objectId", "s1"}}, Json{{"objectId", "s1-2"}}}));

  const auto first = google::targets::gslides_thumbnail_png(plain(), "thumbs", v1, "s1");
  ASSERT_TRUE(first.has_value()) << google::google_error_message(first.error());
  EXPECT_EQ(first->filename(), "s1-" + v1.slides[0].signature + ".png");
  EXPECT_EQ(pixels_of(*first), pixels_of(png_of(200, 0, 0)));
  EXPECT_EQ(google::targets::gslides_thumbnail_png(plain(), "thumbs", v1, "s1"), first);
  EXPECT_EQ(thumbnail_requests("thumbs", "s1"), 1u);
  EXPECT_EQ(requests_to("/v1/presentations/thumbs/pages/s1/thumbnail")[0].target,
            "/v1/presentations/thumbs/pages/s1/thumbnail?thumbnailProperties.mimeType=PNG&"
            "thumbnailProperties.thumbnailSize=LARGE");
  const auto other = google::targets::gslides_thumbnail_png(plain(), "thumbs", v1, "s1-2");
  ASSERT_TRUE(other.has_value());

  // Deleted by hand: fetched again.
  fs::remove(*first);
  ASSERT_TRUE(google::targets::gslides_thumbnail_png(plain(), "thumbs", v1, "s1").has_value());
  EXPECT_EQ(thumbnail_requests("thumbs", "s1"), 2u);

  // New content: a new file replaces the old one, and the picture of slide "s1-2" stays.
  const auto v2 = deck_with("thumbs", Json::array({Json{{"objectId", "s1"}, {"pageElements", Json::array({Json{{"objectId", "x"}}})}}}));
  ASSERT_NE(v2.slides[0].signature, v1.slides[0].signature);
  const auto second = google::targets::gslides_thumbnail_png(plain(), "thumbs", v2, "s1");
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*second, *first);
  EXPECT_FALSE(fs::exists(*first));
  EXPECT_TRUE(fs::exists(*second));
  EXPECT_TRUE(fs::exists(*other));
  EXPECT_EQ(thumbnail_requests("thumbs", "s1"), 3u);

  // The page reads the stored picture raw through its command; nothing outside the folder.
  commands::CommandTable table;
  commands::register_slide_preview_commands(table);
  const auto read = testing::call_command(table, app(), "gslides_cached_png", Json{{"path", second->string()}});
  ASSERT_TRUE(read.ok) << read.json;
  ASSERT_TRUE(read.raw.has_value());
  const std::string stored = base::read_file(*second, 1 << 20).value();
  EXPECT_EQ(*read.raw, platform::Bytes(stored.begin(), stored.end()));
  const auto refused = testing::call_command(table, app(), "gslides_cached_png",
                                             Json{{"path", (home_.home() / "secret.png").string()}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, Json("That image is no longer cached.").dump());
}

// Stored pictures that something else changed on disk (cut short, emptied, overwritten, another
// slide's or another deck's put under the name) are fetched again, in this run and the next, and
// each name gives its own slide's picture; a whole one is reused.
TEST_F(GslidesReadThumbnails, DamagedStoredPicturesAreFetchedAgain) {
  const std::vector<std::string> pages = {"p1", "p2", "p3", "p4", "p5", "p6"};
  google_.grant("thumbs-3");
  google_.add_deck("thumbs-3", "Deck", pages);
  google_.grant("thumbs-4");
  google_.add_deck("thumbs-4", "Deck", {"p5"});
  Json slides = Json::array();
  std::vector<std::vector<std::uint8_t>> served;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    served.push_back(png_of(static_cast<std::uint8_t>(40 * i), 100, static_cast<std::uint8_t>(250 - 40 * i)));
    google_.put_picture("thumb-" + pages[i] + ".png", served.back());
    slides.push_back(Json{{"objectId", pages[i]}});
  }
  const auto deck = deck_with("thumbs-3", slides);
  std::vector<fs::path> files;
  std::vector<std::string> whole;
  for (const std::string& page : pages) {
    const auto file = google::targets::gslides_thumbnail_png(plain(), "thumbs-3", deck, page);
    ASSERT_TRUE(file.has_value()) << google::google_error_message(file.error());
    files.push_back(*file);
    whole.push_back(base::read_file(*file, 1 << 20).value());
  }
  // The same slide id of another deck, with the same content.
  google_.put_picture("thumb-p5.png", png_of(1, 2, 3));
  const auto foreign = google::targets::gslides_thumbnail_png(plain(), "thumbs-4", deck_with("thumbs-4", slides), "p5");
  ASSERT_TRUE(foreign.has_value());
  google_.put_picture("thumb-p5.png", served[4]);

  const auto damage = [&] {
    base::write_file_atomic(files[0], whole[0].substr(0, whole[0].size() / 2)).value();  // cut short
    base::write_file_atomic(files[1], "").value();                                       // emptied
    base::write_file_atomic(files[2], std::string(whole[2].size(), 'x')).value();        // overwritten
    base::write_file_atomic(files[3], whole[0]).value();                                 // another slide's
    base::write_file_atomic(files[4], base::read_file(*foreign, 1 << 20).value()).value();  // another deck's
    // files[5] is left whole.
  };
  for (int run = 0; run < 2; ++run) {
    damage();
    // The second time as in a new run, which knows only the folder.
    if (run == 1) google::targets::gslides_target_state().thumbnails.lock_ignoring_poison()->clear();
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const auto again = google::targets::gslides_thumbnail_png(plain(), "thumbs-3", deck, pages[i]);
      ASSERT_TRUE(again.has_value()) << google::google_error_message(again.error());
      EXPECT_EQ(*again, files[i]);
      EXPECT_EQ(pixels_of(*again), pixels_of(served[i])) << pages[i] << " run " << run;
      EXPECT_EQ(thumbnail_requests("thumbs-3", pages[i]), i == 5 ? 1u : 2u + run) << pages[i] << " run " << run;
    }
  }
}

TEST_F(GslidesReadThumbnails, RefusalsAndAnswersWithoutAddress) {
  google_.grant("thumbs-2");
  google_.add_deck("thumbs-2", "Deck", {"s1"});
  const auto deck = deck_with("thumbs-2", Json::array({Json{{"objectId", "s1"}}}));
  // A slide the deck does not have is still asked of Google, whose refusal is the answer.
  fake_.enqueue("GET", "/v1/presentations/thumbs-2/pages/gone/thumbnail",
                Script{404, R"({"error":{"message":"Not found."}})"});
  const auto missing = google::targets::gslides_thumbnail_png(plain(), "thumbs-2", deck, "gone");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().kind, google::GoogleError::Kind::NotFound);
  EXPECT_EQ(thumbnail_requests("thumbs-2", "gone"), 1u);

  fake_.enqueue("GET", "/v1/presentations/thumbs-2/pages/s1/thumbnail", Script{200, R"({"width":800})"});
  EXPECT_EQ(google::targets::gslides_thumbnail_png(plain(), "thumbs-2", deck, "s1").error(),
            google::GoogleError::api(502, "Google sent a thumbnail without a URL"));
}

}  // namespace
}  // namespace pelnor::google_test
