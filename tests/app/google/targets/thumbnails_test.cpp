// Slide pictures of Google decks, downloaded once per version of the slide.
#include <filesystem>

#include "base/fs.h"
#include "google/gslides_deck_cache.h"
#include "google/targets/thumbnails.h"
#include "tests/app/command_call.h"
#include "tests/app/google/google_fixture.h"

namespace pelnor::google_test {
namespace {

namespace fs = std::filesystem;
using Script = testing::FakeAccountService::Script;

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
  google_.put_picture("thumb-s1.png", {0x89, 'P', 'N', 'G', 1});
  google_.put_picture("thumb-s1-2.png", {0x89, 'P', 'N', 'G', 2});
  const auto v1 = deck_with("thumbs", Json::array({Json{{"objectId", "s1"}}, Json{{"objectId", "s1-2"}}}));

  const auto first = google::targets::gslides_thumbnail_png(plain(), "thumbs", v1, "s1");
  ASSERT_TRUE(first.has_value()) << google::google_error_message(first.error());
  EXPECT_EQ(first->filename(), "s1-" + v1.slides[0].signature + ".png");
  EXPECT_EQ(*base::read_file(*first, 100), std::string("\x89PNG\x01", 5));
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
  EXPECT_EQ(*read.raw, (platform::Bytes{0x89, 'P', 'N', 'G', 1}));
  const auto refused = testing::call_command(table, app(), "gslides_cached_png",
                                             Json{{"path", (home_.home() / "secret.png").string()}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, Json("That image is no longer cached.").dump());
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
