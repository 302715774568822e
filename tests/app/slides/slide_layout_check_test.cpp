// Layout warnings made from a described slide: shapes past the edge, text likely to overflow its
// frame (estimated, or measured by the caller), and overlaps between shapes and with master
// elements.
#include <gtest/gtest.h>

#include "base/json.h"
#include "slides/slide_layout_check.h"

namespace pelnor::slides {
namespace {

using base::json::Json;

// Gives hand-written slide JSON to slide_layout_warnings and compares the texts it adds. That
// function changes the slides in place, so the helper warnings() wraps one slide in an array, runs
// the check and reads "layout_warnings" back, taking a missing key as no warnings. The tests go
// from slide edges and estimated text heights, through text that the caller measured, to overlaps
// between shapes and with master elements. The expected texts hold rounded pixel figures, so a
// change to the estimate or to the wording shows up in several tests.
Json parse(std::string_view text) { return base::json::parse(text).value(); }

// The warnings of one slide given as JSON, on a 960 × 540 slide unless a size is given.
std::vector<std::string> warnings(std::string_view slide, std::string_view size = R"({"width":960,"height":540})") {
  Json slides = Json::array({parse(slide)});
  slide_layout_warnings(slides, parse(size));
  if (!slides[0].contains("layout_warnings")) return {};
  return slides[0]["layout_warnings"].get<std::vector<std::string>>();
}

constexpr std::string_view kLongTitle = "Quarterly results for every region and every product line!!!";

TEST(SlideLayoutWarnings, EdgesAndOverflow) {
  // The estimated heights depend on the length of the title; this stops an edit to the text from
  // quietly shifting the 134px expected below.
  ASSERT_EQ(std::string_view(kLongTitle).size(), 60u);
  const std::string title = fmt::format(
      R"({{"shapes":[{{"shape_id":2,"name":"Title 1","placeholder":{{"type":"title"}},"frame_px":{{"x":10,"y":10,"width":400,"height":50}},"paragraphs":[{{"text":"{}"}}]}}]}})",
      kLongTitle);
  // The paragraph gives no size, so the text speaks of the inherited one and names the 28pt
  // assumed for a title.
  EXPECT_EQ(warnings(title),
            (std::vector<std::string>{"shape 2 (Title 1): text likely overflows its frame at the inherited size (about "
                                      "28pt): about 134px of text in 36px. Shorten it, set size \u2264 14pt, or enlarge "
                                      "the frame."}));
  std::string sized = title;
  // Replaces just the opening brace of the paragraph, which turns {"text":… into
  // {"size_pt":28,"text":… and makes the size explicit.
  sized.replace(sized.find(R"({"text")"), 1, R"({"size_pt":28,)");
  // The first 71 characters end right after "134px": the same height as before, but with the size
  // stated as a fact and not as inherited.
  EXPECT_EQ(warnings(sized)[0].substr(0, 71), "shape 2 (Title 1): text likely overflows its frame at 28pt: about 134px");

  // One pixel over an edge is tolerated: x from -1 to 961 gives nothing, while -1.5 is reported. A
  // name equal to the id is not repeated in the label. Frames with zero width or without a height
  // are skipped, and blank text or text that is no string counts as none.
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {R"({"shapes":[{"shape_id":3,"frame_px":{"x":-1,"y":-1,"width":962,"height":10}}]})", {}},
      {R"({"shapes":[{"shape_id":"s3","name":"s3","frame_px":{"x":-1.5,"y":0,"width":10,"height":10}}]})",
       {"shape s3 extends past the slide edge."}},
      {R"({"shapes":[{"frame_px":{"x":0,"y":0,"width":0,"height":10}},{"shape_id":4,"frame_px":{"x":0,"y":0,"width":5}}]})", {}},
      {R"({"shapes":[{"shape_id":4,"name":"B","frame_px":{"x":0,"y":0,"width":100,"height":20},"paragraphs":[{"text":"   "},{"text":5}]}]})", {}},
      // Without a slide size the slide is 960 × 540.
      {R"({"shapes":[{"shape_id":5,"frame_px":{"x":900,"y":0,"width":70,"height":10}}]})", {"shape 5 extends past the slide edge."}},
  };
  for (const auto& [slide, expected] : cases) EXPECT_EQ(warnings(slide, "null"), expected) << slide;
  // The right edge is 900 + 70 = 970: past the default 960, but well inside 1280. The size may be
  // given as fractions.
  EXPECT_EQ(warnings(R"({"shapes":[{"shape_id":5,"frame_px":{"x":900,"y":0,"width":70,"height":10}}]})",
                     R"({"width":1280.0,"height":720.0})"),
            std::vector<std::string>{});
}

TEST(SlideLayoutWarnings, BoxHeightCountsSpilledText) {
  // The title's text spills to 148.4 px, so a picture 140 px below its top still overlaps it.
  const std::string slide = fmt::format(
      R"({{"shapes":[{{"shape_id":2,"placeholder":{{"type":"ctrTitle"}},"frame_px":{{"x":0,"y":0,"width":400,"height":50}},"paragraphs":[{{"text":"{}"}}]}},)"
      R"({{"shape_id":3,"kind":"picture","frame_px":{{"x":0,"y":140,"width":400,"height":50}}}}]}})",
      kLongTitle);
  const auto found = warnings(slide);
  ASSERT_EQ(found.size(), 2u);
  // The first warning is the overflow itself. The frame ends at 50, far above the picture, but the
  // spill to 148.4 reaches 8.4 px into it, shown as 8.
  EXPECT_EQ(found[1], "shape 2 and shape 3 overlap (400\u00D78px).");
}

TEST(SlideLayoutWarnings, MeasuredTextTakesThePlaceOfTheEstimate) {
  // The long title estimates to 134px of text in 36px; a picture lies 90 px below its top.
  const std::string slide = fmt::format(
      R"({{"slide_id":256,"shapes":[{{"shape_id":2,"name":"Title 1","placeholder":{{"type":"title"}},"frame_px":{{"x":10,"y":10,"width":400,"height":50}},"paragraphs":[{{"text":"{}"}}]}},)"
      R"({{"shape_id":3,"kind":"picture","frame_px":{{"x":10,"y":100,"width":400,"height":50}}}}]}})",
      kLongTitle);
  const std::string estimated =
      "shape 2 (Title 1): text likely overflows its frame at the inherited size (about 28pt): about 134px of text in 36px. "
      "Shorten it, set size \u2264 14pt, or enlarge the frame.";
  const struct {
    // The figures are text height, frame height and size in points: {120, 50, 20} is reported as
    // 120px of text in 50px at 20pt.
    std::optional<TextFit> fit;
    std::vector<std::string> expected;
  } cases[] = {
      // As drawn the title fits its frame: no overflow, and its box is the frame.
      {TextFit{50, 50, 28}, {}},
      // As drawn it spills to 120 px at 20pt: the measure's figures, and the spill meets the picture.
      {TextFit{120, 50, 20},
       {"shape 2 (Title 1): text likely overflows its frame at the inherited size (about 20pt): about 120px of text in "
        "50px. Shorten it, set size \u2264 12pt, or enlarge the frame.",
        "shape 2 (Title 1) and shape 3 overlap (400\u00D730px)."}},
      // Not measured: the estimate stands.
      {std::nullopt, {estimated, "shape 2 (Title 1) and shape 3 overlap (400\u00D750px)."}},
  };
  // The title starts at y 10 and the picture covers 100 to 150. A height of 50 ends at 60 and
  // misses it; 120 ends at 130 and overlaps by 30. The estimated spill passes 150, so the overlap
  // is the picture's full 50.
  for (const auto& c : cases) {
    std::size_t asked = 0;
    const TextFitLookup lookup = [&](const Json& s, const Json& shape) -> std::optional<TextFit> {
      // One measurement has to serve both the overflow and the overlap check, so the count is 1
      // and not 2; the picture has no text to measure.
      ++asked;
      EXPECT_EQ(s["slide_id"], 256);
      EXPECT_EQ(shape["shape_id"], 2);
      return c.fit;
    };
    Json slides = Json::array({parse(slide)});
    slide_layout_warnings(slides, parse(R"({"width":960,"height":540})"), lookup);
    // The key is absent when there is nothing to warn about, so the default stands for an empty
    // list.
    EXPECT_EQ(slides[0].value("layout_warnings", std::vector<std::string>{}), c.expected);
    EXPECT_EQ(asked, 1u) << "only shapes with text are measured";
  }
}

TEST(SlideLayoutWarnings, Overlaps) {
  // Two pictures may overlap freely, even by 100 px. Once one shape has text, an overlap of 100 -
  // 95 = 5 px is reported and one of 100 - 96 = 4 px is not. Against master elements a picture is
  // reported too, with "layout" named when that is the source, but a background that fills the
  // slide is passed over.
  const std::pair<std::string_view, std::vector<std::string>> cases[] = {
      {R"({"shapes":[{"shape_id":1,"kind":"picture","frame_px":{"x":0,"y":0,"width":200,"height":200}},
                     {"shape_id":2,"kind":"picture","frame_px":{"x":100,"y":100,"width":200,"height":200}}]})",
       {}},
      {R"({"shapes":[{"shape_id":1,"kind":"picture","frame_px":{"x":0,"y":0,"width":100,"height":100}},
                     {"shape_id":2,"name":"T","frame_px":{"x":95,"y":95,"width":100,"height":100},"paragraphs":[{"text":"a","size_pt":10}]}]})",
       {"shape 1 and shape 2 (T) overlap (5\u00D75px)."}},
      {R"({"shapes":[{"shape_id":1,"kind":"picture","frame_px":{"x":0,"y":0,"width":100,"height":100}},
                     {"shape_id":2,"frame_px":{"x":96,"y":0,"width":100,"height":100},"paragraphs":[{"text":"a","size_pt":10}]}]})",
       {}},
      {R"({"shapes":[{"shape_id":1,"kind":"picture","frame_px":{"x":0,"y":0,"width":100,"height":100}}],
           "master_elements":[{"name":"Background","frame_px":{"x":0,"y":0,"width":960,"height":540}},
                              {"name":"Logo","frame_px":{"x":50,"y":50,"width":100,"height":100}},
                              {"source":"layout","name":"Footer","frame_px":{"x":50,"y":50,"width":100,"height":100},"paragraphs":[{"text":"f"}]}]})",
       {"shape 1 and master element Logo overlap (50\u00D750px).", "shape 1 and layout element Footer overlap (50\u00D750px)."}},
  };
  for (const auto& [slide, expected] : cases) EXPECT_EQ(warnings(slide), expected) << slide;

  // Input that is not an array of slides is left exactly as it was, and a null size does no harm.
  Json not_slides = parse(R"({"shapes":[]})");
  slide_layout_warnings(not_slides, Json());
  EXPECT_EQ(not_slides, parse(R"({"shapes":[]})"));
}

}  // namespace
}  // namespace pelnor::slides
