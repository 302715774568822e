// Decks holding a flat uncompressed picture, as programs paste them (a 9 MB white BMP packs at
// a thousand to one), through the assistant's presentation tools on a running Hub: inspected,
// edited and written, and the written deck inspected and edited again.
#include <gtest/gtest.h>

#include "base/fs.h"
#include "base/zip.h"
#include "pptx_file/package.h"
#include "testing/picture_decks.h"
#include "testing/zip_fixtures.h"
#include "tests/app/api/handlers/handlers_fixture.h"
#include "tests/app/api/handlers/tool_calls.h"

namespace pelnor::pptx_file {
namespace {

using base::json::Json;
using namespace std::chrono_literals;

class PptxPackageFlatPictureDecks : public api::handlers::ChartHandlers {
 protected:
  Json call(std::string name, Json arguments) {
    return api::handlers::call_tool_pumping(std::move(name), std::move(arguments), [this] { app_->pump(5ms); });
  }
  static std::string text(const Json& result) { return api::handlers::tool_result_text(result); }
  // How a deck's picture part is packed.
  static testing::ZipFixturePacking picture_packing(const std::string& deck) {
    for (auto& packing : testing::zip_fixture_packings(deck)) {
      if (packing.name == "ppt/media/image1.bmp") return packing;
    }
    ADD_FAILURE() << "no picture";
    return {};
  }
};

TEST_F(PptxPackageFlatPictureDecks, AreInspectedEditedAndReadBack) {
  home_.env().set("HALVESTROM_MCP_NO_AUTOLAUNCH", "1");
  const std::string bmp = testing::flat_bmp_9mb();
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "stored" : "deflated");
    const std::string deck = (home_.home() / (stored ? "stored.pptx" : "deflated.pptx")).string();
    const std::string original = testing::picture_deck({.picture = bmp, .stored = stored});
    ASSERT_TRUE(base::write_file_atomic(deck, original));

    const Json inspected = call("inspect_presentation", Json{{"file_path", deck}});
    ASSERT_EQ(inspected.at("isError"), false) << inspected.dump();
    EXPECT_NE(text(inspected).find("#4 \"Picture 3\""), std::string::npos) << text(inspected);

    const Json edited = call("update_presentation", Json{{"file_path", deck},
                                                         {"edits", Json::parse(R"([{"op":"duplicate_slide","slide":1}])")},
                                                         {"thumbnails", false}});
    ASSERT_EQ(edited.at("isError"), false) << edited.dump();
    EXPECT_NE(text(edited).find("status: written"), std::string::npos) << text(edited);

    // The edit left the picture alone: it is written packed as it was (a stored one stays
    // stored, so that readers refusing entries packed past a hundred to one open the deck),
    // and the Hub reads its own file again: inspected, and edited once more.
    const auto written = read_deck_file(deck);
    ASSERT_TRUE(written) << written.error();
    const auto before = picture_packing(original), after = picture_packing(*written);
    EXPECT_EQ(after.deflated, stored ? false : true);
    EXPECT_EQ(after.packed_crc, before.packed_crc);
    EXPECT_EQ(after.packed_size, before.packed_size);
    const auto package = pptx_package_open(*written);
    ASSERT_TRUE(package) << package.error();
    EXPECT_EQ(pptx_package_bytes(*package, "ppt/media/image1.bmp"), bmp);
    const Json again = call("inspect_presentation", Json{{"file_path", deck}});
    ASSERT_EQ(again.at("isError"), false) << again.dump();
    EXPECT_NE(text(again).find("(2 slides)\nlayouts"), std::string::npos) << text(again);
    const Json edited_again = call("update_presentation", Json{{"file_path", deck},
                                                               {"edits", Json::parse(R"([{"op":"delete_slide","slide":2}])")},
                                                               {"thumbnails", false}});
    ASSERT_EQ(edited_again.at("isError"), false) << edited_again.dump();
    EXPECT_NE(text(edited_again).find("status: written"), std::string::npos) << text(edited_again);
  }
}

}  // namespace
}  // namespace pelnor::pptx_file
