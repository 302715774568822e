// The inspection that reports a commit's changed slides: their text measured as the slide
// renderer lays it out, from reads of those slides alone.
#include <gtest/gtest.h>

#include <numeric>
#include <span>

#include "base/fs.h"
#include "base/json.h"
#include "base/zip.h"
#include "office/deck_overview.h"
#include "pptx_file/target/office_slide_editor.h"
#include "slide-editor/pptx/read_entry.h"
#include "slides/slide_render.h"
#include "testing/temp_home.h"
#include "testing/zip_fixtures.h"
#include "tests/app/office/editor_deck_fixture.h"

namespace pelnor::office {
namespace {

using base::json::Json;
using pptx_fixture::package_of;

// The report of a commit measures the text of the changed slides from reads of those slides
// alone: for a few changed slides the deck is neither read whole nor kept, and the warnings,
// those of its charts among them, are those the whole deck measured gives. When most slides changed it is read once and stays
// loaded for the pictures asked for next.
TEST(EditorInspect, TheCommitsReportMeasuresTheChangedSlidesFromTheirOwnReads) {
  constexpr std::size_t kSlides = 64;
  const std::string boxes =
      editor_fixture::four_line_box(5, "Spilling box", 100, "<a:bodyPr/>") +
      editor_fixture::four_line_box(6, "Shrunk box", 300, "<a:bodyPr><a:normAutofit fontScale=\"25000\" lnSpcReduction=\"20000\"/></a:bodyPr>");
  // Slide 9's chart draws only some of its category labels.
  pptx_fixture::Parts changed_parts = editor_fixture::bar_chart_slide(9, 80);
  changed_parts.emplace_back("ppt/slides/slide7.xml", pptx_fixture::slide(boxes));
  changed_parts.emplace_back("ppt/slides/slide40.xml", pptx_fixture::slide(boxes));
  const auto parts = editor_fixture::deck(editor_fixture::spec(kSlides), changed_parts);
  const std::string bytes = testing::zip_from_parts(parts);
  const auto drawn =
      quarvelin::pptx::pptx_read_presentation(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(drawn.has_value());
  const auto package = package_of(parts);
  const auto inspect = pptx_file::target::office_slide_editor().inspect;
  slides::SlideStore& store = slides::slide_store();

  // The deck as written: its bytes in memory, or its file, which is read only where the changed
  // slides need it.
  testing::TempDir dir;
  const std::filesystem::path file = dir.path() / "deck.pptx";
  ASSERT_TRUE(base::write_file_atomic(file, bytes));
  const auto in_file = *base::ZipSource::of_file(base::open_regular_file(file)->release());
  const auto in_memory = base::ZipSource::of_bytes(std::make_shared<const std::string>(bytes));
  EXPECT_EQ(slides::revision_id(*in_file), slides::revision_id(bytes));

  const std::vector<std::uint64_t> changed = {7, 9, 40};
  for (const auto& written : {in_memory, in_file}) {
    SCOPED_TRACE(written->bytes() ? "in memory" : "in its file");
    const auto report = inspect(package, "f1", changed, written);
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->dump(), pptx_inspect_presentation(package, "f1", changed, &*drawn).value().dump());
    for (const std::size_t at : {0, 2}) {
      const Json& warnings = (*report)["slides"][at]["layout_warnings"];
      ASSERT_EQ(warnings.size(), 1u) << warnings;  // measured: the shrunk box fits
      EXPECT_TRUE(warnings[0].get<std::string>().starts_with("shape 5 (Spilling box): text likely overflows")) << warnings;
    }
    // The chart's warning too, as the inspection gives it.
    const Json chart_warnings = (*report)["slides"][1].value("layout_warnings", Json::array());
    ASSERT_EQ(chart_warnings.size(), 1u) << (*report)["slides"][1];
    EXPECT_TRUE(chart_warnings[0].get<std::string>().starts_with("shape 4 (Regions): only every ")) << chart_warnings;
    EXPECT_FALSE(store.find(slides::revision_id(bytes)));
  }

  std::vector<std::uint64_t> every(kSlides);
  std::iota(every.begin(), every.end(), 1);
  const auto whole = inspect(package, "f1", every, in_file);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->dump(), pptx_inspect_presentation(package, "f1", every, &*drawn).value().dump());
  EXPECT_TRUE(store.find(slides::revision_id(bytes)));
}

}  // namespace
}  // namespace pelnor::office
