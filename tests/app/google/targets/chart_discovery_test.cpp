// Reading Google Slides decks and finding their charts, against the loopback fake.
#include <algorithm>
#include <atomic>
#include <thread>

#include "base/async.h"
#include "google/gslides_deck_cache.h"
#include "google/targets/chart_discovery.h"
#include "tests/app/chart_png_fixture.h"
#include "tests/app/google/google_fixture.h"

namespace pelnor::google_test {
namespace {

using google::targets::ImageChartData;
using google::targets::ImageChartResult;
using google::targets::ImageNoChartData;
using google::targets::ImageReadFailed;
using Script = testing::FakeAccountService::Script;

// The string_view carries its length, so zero bytes inside picture data are copied too.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

const Json kChart{{"type", "bar"}, {"series", Json::array({Json{{"name", "Sales"}}})}};

std::string chart_png() {
  return testing_hub::png_with(testing::png_chunk("prIv", testing_hub::codec1_payload(kChart.dump())));
}

// Absent addresses and empty titles are left out of the JSON, so these cases test a missing member
// and not an empty string.
Json picture(std::string id, std::optional<std::string> content, std::optional<std::string> source = std::nullopt,
             std::string title = "") {
  Json image = Json::object();
  if (content) image["contentUrl"] = *content;
  if (source) image["sourceUrl"] = *source;
  Json out{{"objectId", std::move(id)}, {"image", std::move(image)}};
  if (!title.empty()) out["title"] = std::move(title);
  return out;
}

// The revision is the same for every deck, even when a test stores a changed deck under the same
// id, so a change of picture has to be noticed by other means.
Json deck_json(const std::string& id, Json slides) {
  return Json{{"presentationId", id}, {"title", "Deck"}, {"revisionId", "rev-1"}, {"slides", std::move(slides)}};
}

class GslidesReadDiscovery : public GoogleFixture {
 protected:
  std::string url(std::string_view name) const { return base() + "/__pictures/" + std::string(name); }
  // Blocks the test's thread until the task has finished on the fixture's runtime.
  template <class T>
  T run(base::Task<T> task) {
    return runtime_.async().block_on(std::move(task));
  }
  // Fetches the deck anew on each call, so a changed deck is seen at once. What a second call can
  // save is the picture downloads. The result is keyed by the element's object id.
  std::map<std::string, ImageChartResult> find(const std::string& id) {
    auto deck = google::gslides_fetch_deck(plain(), id);
    EXPECT_TRUE(deck.has_value());
    auto finding = google::targets::gslides_find_charts(plain(), *deck);
    return run(std::move(finding));
  }
  // Counts the matching lines in the fake's request log. This tells a stored answer from a fresh
  // download, which the results alone cannot show.
  std::size_t downloads(std::string_view name) const {
    const std::string line = "GET /__pictures/" + std::string(name);
    const auto log = google_.log();
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
  }
};

TEST_F(GslidesReadDiscovery, SixDownloadsInFlightAndASecondListingDownloadsNothing) {
  // Twenty pictures answered after 50 ms each; the fake counts the downloads under way.
  std::atomic<int> in_flight{0}, most{0}, served{0};
  fake_.add_handler([&](const testing::FakeAccountService::Request& r) -> std::optional<testing::FakeAccountService::Reply> {
    // Returning no reply leaves other requests, such as the one for the deck itself, to the rest
    // of the fake.
    if (!r.path.starts_with("/__slow/")) return std::nullopt;
    // Counting up and reading the count are one atomic step, so each request learns how many were
    // under way including itself.
    const int now = ++in_flight;
    // Keeps the highest count seen. When another thread changes the value first, the failed
    // exchange loads it into seen, and the loop ends as soon as that value is not lower than now.
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    // Holding each request for a while makes the downloads overlap; with instant answers the
    // highest count could stay at 1.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ++served;
    // Counted down before the reply goes out. The client may start its next download once it has
    // the reply, so counting down later could show seven under way when the limit of six was kept.
    --in_flight;
    // Paths ending in 0 carry a chart, which makes it p0 and p10 of the twenty.
    return testing::FakeAccountService::Reply(200, r.path.ends_with("0") ? chart_png() : testing_hub::png_with(""),
                                              "image/png");
  });
  google_.grant("big");
  Json slides = Json::array();
  for (int s = 0; s < 2; ++s) {
    Json elements = Json::array();
    for (int i = 0; i < 10; ++i) {
      const std::string n = std::to_string(s * 10 + i);
      elements.push_back(picture("img" + n, base() + "/__slow/p" + n + "?sz=1"));
    }
    slides.push_back(Json{{"objectId", "s" + std::to_string(s)}, {"pageElements", std::move(elements)}});
  }
  google_.put_presentation("big", deck_json("big", std::move(slides)));

  const auto found = find("big");
  ASSERT_EQ(found.size(), 20u);
  EXPECT_EQ(served.load(), 20);
  // Six is the limit; the lower bound of 2 shows that downloads really run side by side. The exact
  // number depends on timing, so it is not tested.
  EXPECT_LE(most.load(), 6);
  EXPECT_GE(most.load(), 2);
  EXPECT_EQ(found.at("img10"), ImageChartResult(ImageChartData{kChart}));
  EXPECT_EQ(found.at("img11"), ImageChartResult(ImageNoChartData{true}));

  // The listing is the same and the server has still sent 20 pictures, so answers without a chart
  // are kept as well as those with one.
  EXPECT_EQ(find("big"), found);
  EXPECT_EQ(served.load(), 20);
  auto empty = google::targets::gslides_find_charts(plain(), google::GslidesDeck{});
  EXPECT_TRUE(run(std::move(empty)).empty());
}

TEST_F(GslidesReadDiscovery, WhatEachPictureGives) {
  google_.grant("kinds");
  google_.put_picture("chart.png", bytes_of(chart_png()));
  google_.put_picture("plain.png", bytes_of(testing_hub::png_with("")));
  // The chunk has the right name but a payload that cannot be read. This gives "no chart data",
  // the same as a PNG without the chunk, and not a failed read.
  google_.put_picture("broken.png", bytes_of(testing_hub::png_with(testing::png_chunk("prIv", "\x07junk"))));
  // The length of 10 is given because the data contains a zero byte, at which a plain literal
  // would be cut short.
  google_.put_picture("photo.jpg", bytes_of(std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10)));
  const Json group{{"objectId", "grp"},
                   {"elementGroup", Json{{"children", Json::array({picture("inner", url("chart.png"))})}}}};
  // The object id "twice" stands on both slides with different pictures. The result has one entry
  // for each id, which leaves seven: eight elements here, less the group, with the second "twice"
  // sharing an entry.
  Json slide1{{"objectId", "s1"},
              {"pageElements", Json::array({picture("chart", url("chart.png")), picture("plain", url("plain.png")),
                                            picture("broken", url("broken.png")),
                                            picture("photo", url("photo.jpg"), std::nullopt, "Team photo"), group,
                                            picture("nourl", std::nullopt), picture("gone", url("gone.png")),
                                            picture("twice", url("plain.png"))})}};
  Json slide2{{"objectId", "s2"}, {"pageElements", Json::array({picture("twice", url("chart.png"))})}};
  google_.put_presentation("kinds", deck_json("kinds", Json::array({slide1, slide2})));

  const auto found = find("kinds");
  EXPECT_EQ(found.size(), 7u);
  EXPECT_FALSE(found.contains("inner"));
  // Neither the group nor the picture inside it is listed, although that picture has a chart.
  EXPECT_FALSE(found.contains("grp"));
  EXPECT_EQ(found.at("chart"), ImageChartResult(ImageChartData{kChart}));
  EXPECT_EQ(found.at("plain"), ImageChartResult(ImageNoChartData{true}));
  EXPECT_EQ(found.at("broken"), ImageChartResult(ImageNoChartData{true}));
  // The flag tells whether the picture was a PNG at all, and it selects the wording of the message
  // further down.
  EXPECT_EQ(found.at("photo"), ImageChartResult(ImageNoChartData{false}));
  EXPECT_EQ(found.at("nourl"), ImageChartResult(ImageReadFailed{"Google reports no content URL for this image"}));
  ASSERT_TRUE(std::holds_alternative<ImageReadFailed>(found.at("gone")));
  // Both pictures share this id, and the test does not fix which answer is kept, so either one
  // passes.
  EXPECT_TRUE(std::holds_alternative<ImageChartData>(found.at("twice")) ||
              std::holds_alternative<ImageNoChartData>(found.at("twice")));

  // Answers with chart data or none are kept; a failed read is tried again.
  // ("chart" and "twice" on slide 2 are two pictures with the same address: two keys.)
  EXPECT_EQ(downloads("chart.png"), 2u);
  google_.put_picture("gone.png", bytes_of(chart_png()));
  const auto again = find("kinds");
  EXPECT_EQ(downloads("chart.png"), 2u);
  EXPECT_EQ(downloads("photo.jpg"), 1u);
  // One download that failed and one that succeeded once the picture was there.
  EXPECT_EQ(downloads("gone.png"), 2u);
  EXPECT_EQ(again.at("gone"), ImageChartResult(ImageChartData{kChart}));

  // The assistant's texts for references that are no chart.
  const auto deck = google::gslides_cached_deck("kinds").value();
  const auto& photo = deck.slides[0].elements[3];
  const auto& plain_picture = deck.slides[0].elements[1];
  struct Case {
    const google::GslidesElement* element;
    ImageChartResult result;
    std::string message;
  };
  // The name in brackets is the title, or the object id when there is no title, as for "plain". A
  // failed read puts its reason into the text.
  const std::vector<Case> cases = {
      {&photo, ImageNoChartData{false},
       "gslides:kinds/s1/photo (\"Team photo\"): it is not a PNG, so it carries no Halvestrom chart data. Rebuild it "
       "with update_presentation: insert_chart with replace set to this shape."},
      {&plain_picture, ImageNoChartData{true},
       "gslides:kinds/s1/plain (\"plain\"): its image carries no Halvestrom chart data. Rebuild it with "
       "update_presentation: insert_chart with replace set to this shape."},
      {&plain_picture, ImageReadFailed{"boom"},
       "gslides:kinds/s1/plain (\"plain\"): its image could not be read (boom). Rebuild it with update_presentation: "
       "insert_chart with replace set to this shape."},
  };
  for (const Case& c : cases) {
    const auto [status, message] = google::targets::gslides_chart_unreadable_error(
        "kinds", "s1", c.element->object_id, *c.element, c.result);
    EXPECT_EQ(status, 422);
    EXPECT_EQ(message, c.message);
  }
}

TEST_F(GslidesReadDiscovery, PictureKeysAndReplacedPictures) {
  google::GslidesElement e;
  e.object_id = "img";
  EXPECT_EQ(google::targets::gslides_image_key("p", e), "p/img");
  // Without a source address the key takes the content address up to its query, so the same
  // picture served with other parameters keeps its key. A source address replaces the content
  // address and is used whole, query included.
  e.image_content_url = "https://lh3.googleusercontent.com/abc?key=1&sz=2";
  EXPECT_EQ(google::targets::gslides_image_key("p", e), "p/img#https://lh3.googleusercontent.com/abc");
  e.image_content_url = "https://lh3.googleusercontent.com/abc";
  EXPECT_EQ(google::targets::gslides_image_key("p", e), "p/img#https://lh3.googleusercontent.com/abc");
  e.image_source_url = "https://bucket/x.png?sig=1";
  EXPECT_EQ(google::targets::gslides_image_key("p", e), "p/img#https://bucket/x.png?sig=1");

  // A chart whose picture was replaced: the new source address is read afresh.
  google_.grant("swap");
  google_.put_picture("old.png", bytes_of(testing_hub::png_with("")));
  google_.put_picture("new.png", bytes_of(chart_png()));
  // The object id stays "c" while the file and the source address change. The picture is
  // downloaded from the file's address; the source address only goes into the key.
  auto slide = [&](const std::string& file, const std::string& source) {
    return Json::array({Json{{"objectId", "s1"}, {"pageElements", Json::array({picture("c", url(file), source)})}}});
  };
  google_.put_presentation("swap", deck_json("swap", slide("old.png", "https://up/1")));
  EXPECT_EQ(find("swap").at("c"), ImageChartResult(ImageNoChartData{true}));
  google_.put_presentation("swap", deck_json("swap", slide("new.png", "https://up/2")));
  EXPECT_EQ(find("swap").at("c"), ImageChartResult(ImageChartData{kChart}));
  EXPECT_EQ(downloads("new.png"), 1u);
}

TEST_F(GslidesReadDiscovery, FetchKeepsTheLastGoodDeck) {
  // Before the first fetch there is no stored deck.
  EXPECT_FALSE(google::gslides_cached_deck("cached").has_value());
  google_.grant("cached");
  google_.add_deck("cached", "First", {"s1", "s2"});
  auto first = google::gslides_fetch_deck(plain(), "cached");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(google::gslides_cached_deck("cached"), *first);

  // A scripted reply for the next fetch; after it the fake answers from its stored decks again.
  fake_.enqueue("GET", "/v1/presentations/cached", Script{400, R"({"error":{"message":"Bad request."}})"});
  const auto failed = google::gslides_fetch_deck(plain(), "cached");
  ASSERT_FALSE(failed.has_value());
  // A 400 from Google is reported as 502, with Google's own message carried in the text.
  EXPECT_EQ(failed.error().first, 502);
  EXPECT_EQ(failed.error().second, google::google_error_message(google::GoogleError::api(400, "Bad request.")));
  // The failed fetch must neither clear nor replace the stored deck.
  EXPECT_EQ(google::gslides_cached_deck("cached"), *first);

  google_.add_deck("cached", "Second", {"s1"});
  ASSERT_TRUE(google::gslides_fetch_deck(plain(), "cached").has_value());
  EXPECT_EQ(google::gslides_cached_deck("cached")->title, "Second");

  // Unlike the other decks here, this id was never granted, so the fetch is refused with 403 and
  // not with the 502 of the failure above.
  const auto missing = google::gslides_fetch_deck(plain(), "nobody");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().first, 403);
}

}  // namespace
}  // namespace pelnor::google_test
