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

  // The preview's picture of that slide says the same.
  const Json previewed = call("open_presentation_preview", Json{{"file_path", deck_}, {"slide", 2}});
  ASSERT_EQ(previewed.at("isError"), false) << previewed.dump().substr(0, 2000);
  std::string preview_text;
  for (const Json& part : previewed.at("content")) preview_text += part.value("text", "");
  EXPECT_NE(preview_text.find("\n! damaged in the file, left out of the picture: could not read ppt/media/image2.png: "),
            std::string::npos)
      << preview_text;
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

// A deck cut short is refused by the preview in inspection's words, where its quick slide count
// found none and the preview answered that it was registered.
TEST_F(DeckFindings, TheSameCutDeckIsRefusedByThePreviewAsByInspection) {
  const std::string bytes = write_deck(2, 1 << 10);
  ASSERT_TRUE(base::write_file_atomic(deck_, bytes.substr(0, bytes.size() / 2)));
  const Json inspected = call("inspect_presentation", Json{{"file_path", deck_}});
  const Json previewed = call("open_presentation_preview", Json{{"file_path", deck_}});
  EXPECT_EQ(inspected.at("isError"), true) << text(inspected);
  EXPECT_EQ(previewed.at("isError"), true) << text(previewed);
  const auto first_line = [](const std::string& t) { return t.substr(0, t.find('\n')); };
  EXPECT_TRUE(text(previewed).starts_with("refused: ")) << text(previewed);
  EXPECT_EQ(first_line(text(previewed)), first_line(text(inspected)));
  EXPECT_EQ(text(previewed).find("registered"), std::string::npos) << text(previewed);

  // A file past what the Hub opens (sparse, so that it costs no disk), likewise.
  std::filesystem::resize_file(deck_, 5ull << 30);
  const Json large = call("open_presentation_preview", Json{{"file_path", deck_}});
  EXPECT_EQ(large.at("isError"), true) << text(large);
  EXPECT_EQ(first_line(text(large)), first_line(text(call("inspect_presentation", Json{{"file_path", deck_}}))));

  // The whole deck is shown as before.
  write_deck(2, 1 << 10);
  const Json shown = call("open_presentation_preview", Json{{"file_path", deck_}});
  EXPECT_EQ(shown.at("isError"), false) << text(shown);
  std::string shown_text;
  for (const Json& part : shown.at("content")) shown_text += part.value("text", "");
  EXPECT_NE(shown_text.find("\nslides: 2\n"), std::string::npos) << shown_text;
}

TEST_F(DeckFindings, AnUnknownPreviewRefIsNamedAsUnknown) {
  // Every route that takes a preview_ref answers one status for it, and every tool names it.
  const std::string refusal =
      "unknown preview_ref \"pptx-file:01\\x00x\": Hub knows no presentation by it (a preview_ref names a deck "
      "that inspect_presentation, list_charts or open_presentation_preview read in this Hub). Pass file_path, the "
      "deck's absolute path, instead.";
  const Json unknown{{"preview_ref", std::string("pptx-file:01\0x", 14)}};
  for (const char* route : {"/mcp/file/inspect", "/mcp/file/charts", "/mcp/file/commit"}) {
    Json body = unknown;
    if (std::string_view(route) == "/mcp/file/commit") body["dry_run"] = true;
    const Answer a = post(route, body.dump());
    EXPECT_EQ(a.status, 404) << route;
    EXPECT_EQ(a.body, Json({{"refused", refusal}}).dump()) << route;
  }
  const struct {
    const char* tool;
    Json arguments;
  } tools[] = {
      {"inspect_presentation", Json{{"preview_ref", "pptx-file:0123abc"}, {"thumbnails", true}}},
      {"list_charts", Json{{"preview_ref", "pptx-file:0123abc"}}},
      {"update_presentation",
       Json{{"preview_ref", "pptx-file:0123abc"},
            {"edits", Json::array({Json{{"op", "set_text"}, {"slide", 1}, {"shape", "Title 1"}, {"text", "x"}}})}}},
  };
  for (const auto& t : tools) {
    const Json answered = call(t.tool, t.arguments);
    EXPECT_EQ(answered.at("isError"), true) << t.tool << ": " << text(answered);
    EXPECT_NE(text(answered).find("refused: unknown preview_ref \"pptx-file:0123abc\": "), std::string::npos)
        << t.tool << ": " << text(answered);
    EXPECT_EQ(text(answered).find("HTTP"), std::string::npos) << t.tool << ": " << text(answered);
  }
  // Named by its path, the deck is known by the preview_ref it is given.
  write_deck(1, 1 << 10);
  const Json by_path = call("inspect_presentation", Json{{"file_path", deck_}});
  const std::string said = text(by_path);
  const std::size_t at = said.find("\npreview_ref: ");
  ASSERT_NE(at, std::string::npos) << said;
  const std::string ref = said.substr(at + 14, said.find('\n', at + 1) - at - 14);
  EXPECT_EQ(call("inspect_presentation", Json{{"preview_ref", ref}}).at("isError"), false);
}

}  // namespace
}  // namespace pelnor::api::handlers
