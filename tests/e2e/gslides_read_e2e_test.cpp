// A Google Slides deck read by the real executable: an evaluation Hub signed in to the fake
// account service, which also plays Google. Over the local API, reading a chart's data reads the
// picture and opens nothing; a styling operation opens one hidden renderer window whose page
// answers as a chart page does; closing the chart closes the window. Through the pages, slide
// maps of the deck and of a local file, and a slide picture read back from the Hub's cache by
// its path, which reads nothing outside the cache.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "base/json.h"
#include "hub_process.h"
#include "testing/eventually.h"
#include "testing/fake_account_service.h"
#include "testing/fake_google.h"
#include "testing/pptx_fixtures.h"
#include "testing/shell/fake_chart_page.h"
#include "testing/shell/fake_page.h"
#include "testing/temp_home.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using base::json::Json;
using testing::eventually;
using testing::read_bytes;

// The bytes of a raw reply, which the shell driver passes on as a JSON array of bytes.
std::string reply_bytes(const platform::Reply& reply) {
  std::string out;
  for (const Json& b : reply.value()) out += static_cast<char>(b.get<std::uint8_t>());
  return out;
}

class GslidesReadE2e : public ::testing::Test {
 protected:
  void start_hub() {
    fake_.script("GET", "/api/document-templates", {.body = R"({"data":[]})"});
    google_.grant("deck-e2e");
    const std::string png = testing::fake_chart_png(chart_);
    google_.put_picture("chart.png", {png.begin(), png.end()});
    const Json picture{{"objectId", "img1"},
                       {"title", "Revenue"},
                       {"image", Json{{"contentUrl", fake_.base_url() + "/__pictures/chart.png"}}},
                       {"size", Json{{"width", Json{{"magnitude", 1524000}, {"unit", "EMU"}}},
                                     {"height", Json{{"magnitude", 762000}, {"unit", "EMU"}}}}},
                       {"transform", Json{{"scaleX", 1}, {"scaleY", 1}, {"unit", "EMU"}}}};
    const Json title{{"objectId", "t1"},
                     {"shape", Json{{"shapeType", "TEXT_BOX"},
                                    {"placeholder", Json{{"type", "TITLE"}}},
                                    {"text", Json{{"textElements", Json::array({Json{
                                                                       {"textRun", Json{{"content", "Sales 2026\n"}}}}})}}}}}};
    google_.put_presentation("deck-e2e",
                             Json{{"presentationId", "deck-e2e"},
                                  {"title", "Quarterly"},
                                  {"revisionId", "rev-1"},
                                  {"slides", Json::array({Json{{"objectId", "s1"},
                                                               {"pageElements", Json::array({title, picture})}}})}});
    const auto api = e2e::start_hub(hub_, e2e::google_env(home_.path(), fake_.base_url()), home_.path(),
                                    logs_.path() / "hub-stderr.txt");
    ASSERT_TRUE(api) << hub_->stderr_text();
    api_ = *api;

    auto chart_page = e2e::attach_chart_page(home_.path() / "shell-driver.sock", chart_);
    ASSERT_TRUE(chart_page.has_value()) << chart_page.error();
    page_ = std::move(*chart_page);
    ready_.emplace(*page_);
  }

  e2e::HttpAnswer post(std::string_view path, const Json& body) { return api_.call("POST", path, body.dump()); }

  testing::TempDir home_, logs_, files_;
  testing::FakeAccountService fake_;
  testing::FakeGoogle google_{fake_};
  std::optional<e2e::HubRun> hub_;
  e2e::LocalApi api_;
  std::unique_ptr<testing::RemotePage> page_;
  std::optional<e2e::ReadyReports> ready_;
  const Json chart_{{"chartType", "bar"}, {"title", "Revenue"}};
  const std::string ref_ = "gslides:deck-e2e/s1/img1";
};

TEST_F(GslidesReadE2e, ReadingOpensNothingAndAnEditOpensOneHiddenWindow) {
  ASSERT_NO_FATAL_FAILURE(start_hub());
  const e2e::HttpAnswer read =
      api_.call_when_ready("POST", "/mcp/op", Json{{"window_label", ref_}, {"op", "get_chart_data"}}.dump());
  ASSERT_EQ(read.status, 200) << read.body << hub_->stderr_text();
  const Json data = Json::parse(read.body);
  EXPECT_EQ(data.at("surface"), "gslides");
  EXPECT_EQ(data.at("details").at("source"), "png");
  EXPECT_EQ(data.at("details").at("chart_data"), chart_);
  EXPECT_TRUE(page_->labels().empty());

  const e2e::HttpAnswer styled =
      post("/mcp/op", Json{{"window_label", ref_}, {"op", "set_title"}, {"args", {{"text", "Q3"}}}});
  ASSERT_EQ(styled.status, 200) << styled.body << hub_->stderr_text();
  EXPECT_EQ(Json::parse(styled.body).at("status"), "unwritten");
  ASSERT_TRUE(eventually([&] { return page_->labels().size() == 1; }, 10s));
  EXPECT_TRUE(page_->labels()[0].starts_with("chart-file-"));

  const fs::path exported = fs::canonical(files_.path()) / "revenue.png";
  const e2e::HttpAnswer exporting = post("/mcp/export_png", Json{{"window_label", ref_}, {"file_path", exported.string()}});
  ASSERT_EQ(exporting.status, 200) << exporting.body;
  const Json answer = Json::parse(exporting.body);
  EXPECT_EQ(answer.at("surface"), "gslides");
  EXPECT_EQ(answer.at("note"), "rendered at the image's frame, as update_presentation would write it");
  EXPECT_EQ(read_bytes(exported), testing::fake_chart_png(chart_));
  EXPECT_EQ(page_->labels().size(), 1u);

  const e2e::HttpAnswer closed = post("/mcp/close", Json{{"window_label", ref_}});
  ASSERT_EQ(closed.status, 200) << closed.body;
  EXPECT_TRUE(eventually([&] { return page_->labels().empty(); }, 10s));
}

TEST_F(GslidesReadE2e, SlideMapsAndCachedSlidePicturesThroughThePages) {
  ASSERT_NO_FATAL_FAILURE(start_hub());
  const std::string thumb = testing::fake_chart_png(Json{{"chartType", "line"}});
  google_.put_picture("thumb-s1.png", {thumb.begin(), thumb.end()});
  auto page = e2e::attach_page(home_.path() / "shell-driver.sock", {"popover-control-panel-*", ""}, 15s);
  ASSERT_TRUE(page) << hub_->stderr_text();

  const platform::Reply deck_map = page->call("deck_slide_map", Json{{"reference", "gslides:deck-e2e"}});
  ASSERT_TRUE(deck_map.ok) << deck_map.json << hub_->stderr_text();
  const Json map = deck_map.value();
  EXPECT_EQ(map.at("presentation_id"), "deck-e2e");
  EXPECT_EQ(map.at("title"), "Quarterly");
  ASSERT_EQ(map.at("slides").size(), 1u);
  const Json& slide = map.at("slides")[0];
  EXPECT_EQ(slide.at("key"), "s1");
  EXPECT_EQ(slide.at("title"), "Sales 2026");
  EXPECT_EQ(slide.at("images_and_charts"), 1);

  // A local file outside every project, named as it resolves: titled by its stem.
  const fs::path local = fs::canonical(files_.path()) / "Plan.final.pptx";
  std::ofstream(local, std::ios::binary) << testing::pptx_fixture({.slides = 2});
  const platform::Reply local_map = page->call("deck_slide_map", Json{{"reference", local.string()}});
  ASSERT_TRUE(local_map.ok) << local_map.json;
  EXPECT_EQ(local_map.value().at("title"), "Plan.final");
  EXPECT_EQ(local_map.value().at("slides").size(), 2u);

  // The slide's picture is fetched once and stored in the cache, where a page reads it by path:
  // Google's bytes with the text chunk that names the slide after their header.
  // Its name chunk said apart: the deck's name after "slide", cut out, leaves Google's picture.
  const auto without_key = [](std::string png) {
    constexpr std::size_t head = 8 + 25;  // signature and header
    if (png.size() < head + 12 || png.compare(head + 4, 19, std::string("tEXtslide\0deck-e2e ", 19)) != 0) return png;
    const std::size_t length = (std::size_t{static_cast<unsigned char>(png[head + 2])} << 8) |
                               static_cast<unsigned char>(png[head + 3]);
    return png.erase(head, length + 12);
  };
  const platform::Reply slide_png = page->call("gslides_slide_png", Json{{"previewRef", "gslides:deck-e2e"}, {"slideId", "s1"}});
  ASSERT_TRUE(slide_png.ok) << slide_png.json << hub_->stderr_text();
  EXPECT_EQ(without_key(reply_bytes(slide_png)), thumb);
  EXPECT_NE(reply_bytes(slide_png), thumb);
  std::vector<fs::path> cached;
  for (const auto& entry : fs::recursive_directory_iterator(home_.path()))
    if (entry.path().extension() == ".png" && entry.path().parent_path().filename() == "deck-e2e") cached.push_back(entry.path());
  ASSERT_EQ(cached.size(), 1u);
  EXPECT_TRUE(cached[0].parent_path().parent_path().parent_path().filename() == "google-thumbs") << cached[0];
  const platform::Reply read_back = page->call("gslides_cached_png", Json{{"path", cached[0].string()}});
  ASSERT_TRUE(read_back.ok) << read_back.json;
  EXPECT_EQ(reply_bytes(read_back), reply_bytes(slide_png));

  // Outside the cache: a file elsewhere, a link in the cache to it, a sibling folder's picture;
  // then the cached file once gone.
  const fs::path cache = cached[0].parent_path().parent_path().parent_path();
  const fs::path elsewhere = fs::canonical(files_.path()) / "elsewhere.png";
  std::ofstream(elsewhere, std::ios::binary) << thumb;
  fs::create_symlink(elsewhere, cached[0].parent_path() / "link.png");
  fs::create_directories(cache.parent_path() / "google-thumbs-x");
  std::ofstream(cache.parent_path() / "google-thumbs-x" / "s1.png", std::ios::binary) << thumb;
  for (const fs::path& refused : {elsewhere, cached[0].parent_path() / "link.png",
                                  cache.parent_path() / "google-thumbs-x" / "s1.png", cache / ".." / "google-thumbs-x" / "s1.png"}) {
    const platform::Reply answer = page->call("gslides_cached_png", Json{{"path", refused.string()}});
    EXPECT_FALSE(answer.ok) << refused;
    EXPECT_EQ(answer.value(), "Only images in Hub's thumbnail cache can be read here.") << refused;
  }
  fs::remove(cached[0]);
  EXPECT_EQ(page->call("gslides_cached_png", Json{{"path", cached[0].string()}}).value(), "That image is no longer cached.");
  page.reset();
}

}  // namespace
}  // namespace pelnor
