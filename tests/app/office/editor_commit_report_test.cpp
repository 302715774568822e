// The inspection that reports a commit's changed slides: their text measured as the slide
// renderer lays it out, from reads of those slides alone.
#include <gtest/gtest.h>

#include <numeric>
#include <span>

#include "base/json.h"
#include "office/deck_overview.h"
#include "pptx_file/target/office_slide_editor.h"
#include "slide-editor/pptx/read_entry.h"
#include "slides/slide_render.h"
#include "testing/zip_fixtures.h"
#include "tests/app/office/editor_deck_fixture.h"

namespace pelnor::office {
namespace {

using base::json::Json;
using editor_fixture::xfrm;
using pptx_fixture::package_of;

// A text box 300 × 40 px at (40, y) holding four 18pt lines, with the body properties given.
std::string text_box_of_four_lines(std::uint32_t id, std::string_view name, std::int64_t y, std::string_view body_pr) {
  std::string paragraphs;
  for (int i = 1; i <= 4; ++i)
    paragraphs += fmt::format("<a:p><a:r><a:rPr lang=\"en-US\" sz=\"1800\"/><a:t>Line {}</a:t></a:r></a:p>", i);
  return fmt::format(
      "<p:sp><p:nvSpPr><p:cNvPr id=\"{}\" name=\"{}\"/><p:cNvSpPr txBox=\"1\"/><p:nvPr/></p:nvSpPr><p:spPr>{}"
      "<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></p:spPr><p:txBody>{}<a:lstStyle/>{}</p:txBody></p:sp>",
      id, name, xfrm(381000, y * 9525, 2857500, 381000), body_pr, paragraphs);
}

// The report of a commit measures the text of the changed slides from reads of those slides
// alone: for a few changed slides the deck is neither read whole nor kept, and the warnings are
// those the whole deck measured gives. When most slides changed it is read once and stays
// loaded for the pictures asked for next.
TEST(EditorInspect, TheCommitsReportMeasuresTheChangedSlidesFromTheirOwnReads) {
  constexpr std::size_t kSlides = 64;
  const std::string boxes =
      text_box_of_four_lines(5, "Spilling box", 100, "<a:bodyPr/>") +
      text_box_of_four_lines(6, "Shrunk box", 300, "<a:bodyPr><a:normAutofit fontScale=\"25000\" lnSpcReduction=\"20000\"/></a:bodyPr>");
  const auto parts = editor_fixture::deck(editor_fixture::spec(kSlides), {{"ppt/slides/slide7.xml", pptx_fixture::slide(boxes)},
                                                                        {"ppt/slides/slide40.xml", pptx_fixture::slide(boxes)}});
  const std::string bytes = testing::zip_from_parts(parts);
  const auto drawn =
      quarvelin::pptx::pptx_read_presentation(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  ASSERT_TRUE(drawn.has_value());
  const auto package = package_of(parts);
  const auto inspect = pptx_file::target::office_slide_editor().inspect;
  slides::SlideStore& store = slides::slide_store();

  const std::vector<std::uint64_t> changed = {7, 9, 40};
  const auto report = inspect(package, "f1", changed, bytes);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ(report->dump(), pptx_inspect_presentation(package, "f1", changed, &*drawn).value().dump());
  for (const std::size_t at : {0, 2}) {
    const Json& warnings = (*report)["slides"][at]["layout_warnings"];
    ASSERT_EQ(warnings.size(), 1u) << warnings;  // measured: the shrunk box fits
    EXPECT_TRUE(warnings[0].get<std::string>().starts_with("shape 5 (Spilling box): text likely overflows")) << warnings;
  }
  EXPECT_FALSE(store.find(slides::revision_id(bytes)));

  std::vector<std::uint64_t> every(kSlides);
  std::iota(every.begin(), every.end(), 1);
  const auto whole = inspect(package, "f1", every, bytes);
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->dump(), pptx_inspect_presentation(package, "f1", every, &*drawn).value().dump());
  EXPECT_TRUE(store.find(slides::revision_id(bytes)));
}

}  // namespace
}  // namespace pelnor::office
