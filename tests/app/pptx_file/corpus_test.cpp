// Public decks: every one opens or is refused with a package text; scanning, listing and the
// slide map never crash; a written package opens to the same parts; a chart written onto the
// first picture of a readable deck reads back from both its tags and its PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/encode.h"
#include "office/slide_map.h"
#include "pptx_file/chart_list.h"
#include "pptx_file/chart_picture.h"
#include "testing/temp_home.h"
#include "tests/app/pptx_file/deck_fixture.h"

namespace pelnor::pptx_file {
namespace {

namespace fx = pelnor::pptx_fixture;

// The listed texts must open the message. The last one is searched for anywhere because other text
// comes before it.
bool known_open_error(const std::string& e) {
  for (std::string_view start : {"not a PowerPoint package (.pptx files are zip archives): ", "the package has ",
                                 "unreadable zip entry: ", "could not read "})
    if (e.starts_with(start)) return true;
  return e.find(" unpacks to more than Hub opens") != std::string::npos;
}

TEST(PptxPackageCorpus, PublicDecksOpenScanWriteAndTakeACharts) {
  const auto decks = pelnor::testing::public_decks();
  // Skipping returns from the test, so the closing check that at least one deck opened is not
  // reached without a corpus.
  if (decks.empty()) GTEST_SKIP() << "no ../shared/corpus/pptx-public beside the checkout";
  // The refused count is for chart writes, not for decks that fail to open. A deck that opens but
  // cannot be rewritten adds to opened alone.
  std::size_t opened = 0, written = 0, refused = 0, without_pictures = 0;
  const std::string png = fx::chart_png(fx::chart_json());
  const std::string payload = base::base64_encode(testing_hub::codec1_payload(fx::chart_json()));
  for (const auto& deck : decks) {
    SCOPED_TRACE(deck.filename().string());
    const auto read = read_deck_file(deck);
    ASSERT_TRUE(read) << read.error();
    const std::string& bytes = *read;
    auto package = pptx_package_open(bytes);
    if (!package) {
      EXPECT_TRUE(known_open_error(package.error())) << package.error();
      continue;
    }
    ++opened;
    (void)office::slide_map_read(bytes, "t");
    const auto scan = pptx_scan_slides(*package);
    // A failed scan is no test failure; the deck still goes through the rewrite check and is
    // counted with those without pictures.
    if (scan) {
      // Results are discarded because only returning normally matters here.
      for (const auto& pic : *scan) (void)pptx_list_charts(pic, "id");
      (void)pptx_inspect_chart_infos(*scan, "id");
    }
    // Written before any chart is placed, so the comparison below is against the deck as it was
    // opened.
    const auto rewritten = pptx_package_write(*package);
    if (!rewritten) {
      // Only a duplicated part name stops the writer.
      EXPECT_TRUE(rewritten.error().starts_with("could not write ")) << rewritten.error();
      continue;
    }
    const auto again = pptx_package_open(*rewritten);
    ASSERT_TRUE(again) << again.error();
    // The loop below only looks up the original parts, so the count is what catches an added one.
    ASSERT_EQ(again->parts.size(), package->parts.size());
    for (const auto& part : package->parts)
      EXPECT_EQ(pptx_package_bytes(*again, part.name), part.view()) << part.name;

    if (!scan || scan->empty()) {
      ++without_pictures;
      continue;
    }
    const auto& first = scan->front().picture;
    // The chart goes into a copy, addressed by slide part and shape id, so the picture found by
    // scanning the original package also names the one in the copy.
    auto copy = *package;
    const auto put = pptx_replace_chart_picture(copy, first.slide_part, first.shape_id, png, payload, "corpus");
    if (!put) {
      // A picture the writer cannot take answers with one of its own texts.
      const bool known = std::ranges::any_of(
          std::initializer_list<std::string_view>{"the picture has no image reference (r:embed)",
                                                  " has no relationships part", "the picture's image relationship is missing",
                                                  "the picture has no a:blip element", "could not rewrite the picture's r:embed",
                                                  "the picture has no p:nvPr to attach tags to", "slide relationships are not UTF-8"},
          [&](std::string_view text) { return put.error().find(text) != std::string::npos; });
      // Matching anywhere in the message allows for text around the phrase, such as whatever
      // precedes " has no relationships part".
      EXPECT_TRUE(known) << put.error();
      ++refused;
      continue;
    }
    const auto out = pptx_package_write(copy);
    ASSERT_TRUE(out) << out.error();
    const auto reread = pptx_package_open(*out);
    ASSERT_TRUE(reread) << reread.error();
    // The lookup goes by slide id in the reopened package, so the written presentation must still
    // list the slide under that id.
    const auto pic = pptx_find_picture(*reread, first.slide_id, first.shape_id);
    ASSERT_TRUE(pic) << pic.error();
    EXPECT_EQ(chart_payload_state(*pic), "tags+png");
    ++written;
  }
  RecordProperty("opened", static_cast<int>(opened));
  RecordProperty("charts_written", static_cast<int>(written));
  RecordProperty("chart_writes_refused", static_cast<int>(refused));
  RecordProperty("without_pictures_or_scan", static_cast<int>(without_pictures));
  // Refused decks pass the loop when their text is known, so without this check a reader that
  // refused every deck would pass.
  EXPECT_GT(opened, 0u);
}

}  // namespace
}  // namespace pelnor::pptx_file
