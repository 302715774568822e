// What the Hub finds in a local deck reaches the assistant in the text of its tools, called
// through the tool router as the MCP adapter calls them: damaged pictures beside the
// thumbnails they are missing from (also when the file is cut while it is inspected), a deck
// cut short refused by the preview as by inspection, and a preview_ref the Hub does not know.
#include <gtest/gtest.h>

#include <filesystem>

#include "api/handlers/file_services.h"
#include "base/fs.h"
#include "testing/picture_decks.h"
#include "tests/app/api/handlers/handlers_fixture.h"
#include "tests/app/api/handlers/tool_calls.h"

namespace pelnor::api::handlers {
namespace {

std::size_t g_picture_bytes = 64 << 10;
std::string deck_picture(std::size_t k) { return testing::unpackable_bytes(g_picture_bytes, static_cast<std::uint32_t>(k)); }

class DeckFindings : public ChartHandlers {
 protected:
  void SetUp() override {
    ChartHandlers::SetUp();
    home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
  }
  void TearDown() override {
    if (kept_) file_services_set(std::move(*kept_));
    ChartHandlers::TearDown();
  }
  Json call(std::string name, Json arguments) {
    return call_tool_pumping(std::move(name), std::move(arguments), [this] { app_->pump(5ms); });
  }
  static std::string text(const Json& result) { return tool_result_text(result); }

  // A deck of `slides` slides, each with a stored picture of `picture_bytes` bytes of its own;
  // gives its bytes.
  std::string write_deck(std::size_t slides, std::size_t picture_bytes) {
    g_picture_bytes = picture_bytes;
    const testing::PictureDeck pngs{
        .picture = {}, .part = "ppt/media/image1.png", .content_type = "image/png", .stored = true};
    std::string bytes = testing::picture_deck_of(pngs, slides, deck_picture, true);
    EXPECT_TRUE(base::write_file_atomic(deck_, bytes));
    return bytes;
  }
  // The slide pictures are drawn after `before` has run.
  void before_drawing(std::function<void()> before) {
    kept_ = *file_services();
    FileServices services = *kept_;
    services.pptx_slide_thumbnails = [real = kept_->pptx_slide_thumbnails, before](
                                         std::filesystem::path path, std::string file_id,
                                         std::vector<std::uint32_t> ids, std::stop_token stop) {
      before();
      return real(std::move(path), std::move(file_id), std::move(ids), std::move(stop));
    };
    file_services_set(std::move(services));
  }

  const std::string deck_ = (home_.home() / "pictures.pptx").string();
  std::optional<FileServices> kept_;
};

TEST_F(DeckFindings, ADamagedPictureIsNamedBesideTheThumbnailItIsMissingFrom) {
  std::string bytes = write_deck(3, 1 << 20);
  const std::size_t at = bytes.find(deck_picture(2).substr(0, 4096));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 5000] ^= 0x55;
  ASSERT_TRUE(base::write_file_atomic(deck_, bytes));

  const Json inspected = call("inspect_presentation", Json{{"file_path", deck_}, {"thumbnails", true}});
  ASSERT_EQ(inspected.at("isError"), false) << text(inspected);
  const std::string said = text(inspected);
  const std::size_t slide2 = said.find("\nslide 2 "), slide3 = said.find("\nslide 3 ");
  ASSERT_NE(slide3, std::string::npos) << said;
  const std::size_t named = said.find("  ! damaged in the file, left out of the thumbnail: could not read ppt/media/image2.png: ");
  EXPECT_TRUE(named > slide2 && named < slide3) << said;
  EXPECT_GT(named, said.find("thumbnail_png: ", slide2)) << said;
  EXPECT_EQ(said.find("image1.png"), std::string::npos) << said;
  EXPECT_EQ(said.find("image3.png"), std::string::npos) << said;
}

// Another program cuts the file after the Hub read its directory, while the ten thumbnails are
// drawn: every picture the cut took is named, none says the slide is whole.
TEST_F(DeckFindings, APictureCutFromTheFileWhileItsSlidesAreDrawnIsNamed) {
  const std::string bytes = write_deck(10, 1 << 20);
  ASSERT_GT(bytes.size(), 9u << 20) << "a deck read whole leaves nothing for the cut to take";
  const std::size_t cut = bytes.find(deck_picture(6).substr(0, 4096));
  ASSERT_NE(cut, std::string::npos);
  before_drawing([this, cut] { std::filesystem::resize_file(deck_, cut); });

  const Json inspected = call("inspect_presentation", Json{{"file_path", deck_}, {"thumbnails", true}});
  ASSERT_EQ(inspected.at("isError"), false) << text(inspected);
  const std::string said = text(inspected);
  for (int k = 1; k <= 10; ++k) {
    const bool gone = k >= 6;
    EXPECT_EQ(said.find("could not read ppt/media/image" + std::to_string(k) + ".png: ") != std::string::npos, gone)
        << k << "\n" << said;
  }
}

}  // namespace
}  // namespace pelnor::api::handlers
