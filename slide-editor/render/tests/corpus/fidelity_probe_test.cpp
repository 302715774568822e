// Pixel probes on public decks that once drew wrong: tables taller than the file says, cell
// text centred where it starts at the top, turned cells drawn level, a chart's picture
// background left out, a metafile clipped away after its clip was reset. Each probe looks at
// a few places of the slide at 1280 pixels, drawn in process on the fixture fonts (set for
// the whole binary by font_environment.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>
#include <string>

#include "slide-editor/render/render.h"
#include "slide-editor/render/tools/render_deck.h"
#include "testing/temp_home.h"

namespace quarvelin::render {
namespace fidelity_probe_test {

namespace fs = std::filesystem;

struct ProbeSlide {
  RenderedSlide pixels;
  double scale = 0;  // pixels per point
};

// Rectangle in slide points.
struct PtBox {
  double x0, y0, x1, y1;
};

class FidelityProbes : public ::testing::Test {
 protected:
  // Slide `number` (1-based) of a public deck at 1280 pixels; none (the test skips) when the
  // corpus is absent.
  std::optional<ProbeSlide> render(std::string_view deck, std::uint64_t number) {
    const auto corpus = pelnor::testing::shared_corpus_dir();
    if (!corpus || !fs::is_directory(*corpus / "pptx-public")) return std::nullopt;
    std::ifstream in(*corpus / "pptx-public" / deck, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    auto presentation = package_deck_reader()(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    EXPECT_TRUE(presentation) << deck << ": " << (presentation ? "" : presentation.error());
    if (!presentation || number == 0 || number > presentation->slides.size()) return std::nullopt;
    SlideRenderOptions options;
    options.scale = 1280.0 / presentation->slide_width;
    return ProbeSlide{render_slide_rgba(*presentation, number - 1, options), options.scale};
  }
};

std::uint32_t rgb_at(const ProbeSlide& s, double x_pt, double y_pt) {
  const auto px = static_cast<std::uint32_t>(std::clamp(x_pt * s.scale, 0.0, s.pixels.width - 1.0));
  const auto py = static_cast<std::uint32_t>(std::clamp(y_pt * s.scale, 0.0, s.pixels.height - 1.0));
  const std::size_t i = (std::size_t{py} * s.pixels.width + px) * 4;
  return std::uint32_t{s.pixels.pixels[i]} | std::uint32_t{s.pixels.pixels[i + 1]} << 8 |
         std::uint32_t{s.pixels.pixels[i + 2]} << 16;
}

int rgb_distance(std::uint32_t a, std::uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return d;
}

// The pixels of a box that stand apart from its most common colour: their count and extent.
struct Ink {
  std::size_t pixels = 0;
  PtBox extent{0, 0, 0, 0};
};
Ink ink_in(const ProbeSlide& s, const PtBox& b) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> at;
  std::unordered_map<std::uint32_t, std::size_t> counts;
  const auto x0 = static_cast<std::uint32_t>(b.x0 * s.scale), x1 = static_cast<std::uint32_t>(b.x1 * s.scale);
  const auto y0 = static_cast<std::uint32_t>(b.y0 * s.scale), y1 = static_cast<std::uint32_t>(b.y1 * s.scale);
  for (std::uint32_t y = y0; y < y1 && y < s.pixels.height; ++y) {
    for (std::uint32_t x = x0; x < x1 && x < s.pixels.width; ++x) ++counts[rgb_at(s, (x + 0.5) / s.scale, (y + 0.5) / s.scale)];
  }
  if (counts.empty()) return {};
  const std::uint32_t background =
      std::max_element(counts.begin(), counts.end(), [](auto& l, auto& r) { return l.second < r.second; })->first;
  Ink ink;
  for (std::uint32_t y = y0; y < y1 && y < s.pixels.height; ++y) {
    for (std::uint32_t x = x0; x < x1 && x < s.pixels.width; ++x) {
      if (rgb_distance(rgb_at(s, (x + 0.5) / s.scale, (y + 0.5) / s.scale), background) <= 64) continue;
      const PtBox p{x / s.scale, y / s.scale, (x + 1) / s.scale, (y + 1) / s.scale};
      if (ink.pixels++ == 0) ink.extent = p;
      ink.extent = {std::min(ink.extent.x0, p.x0), std::min(ink.extent.y0, p.y0), std::max(ink.extent.x1, p.x1),
                    std::max(ink.extent.y1, p.y1)};
    }
  }
  return ink;
}

#define RENDER_OR_SKIP(slide, deck, number)                                          \
  const auto slide = render(deck, number);                                           \
  if (!slide) {                                                                       \
    GTEST_SKIP() << "shared corpus deck " << deck << " is absent; nothing to probe"; \
  }                                                                                  \
  static_assert(true)

TEST_F(FidelityProbes, TablesEndWhereTheFileSaysWhenTheirTextFits) {
  // The table's last row just above its stored bottom, and the slide just below it: they
  // differ, so the rows kept their stored heights (a table 20 % taller ran on past it).
  struct Case {
    const char* deck;
    std::uint64_t slide;
    double x, bottom;  // a point of the last row's fill or border column; frame top + stored rows
    std::optional<std::uint32_t> below;  // the slide's colour under the table, where known
  };
  const Case cases[] = {
      {"customGeo.pptx", 28, 42.5, 48.0 + 402.0, std::nullopt},
      // The value columns are coloured, the slide white.
      {"aascu.org_workarea_downloadasset.aspx_id=5864.pptx", 23, 24 + 30.5 + 85.5 / 2, 36.0 + 473.7, 0xFFFFFF},
      {"bug68703.pptx", 1, 133.4 + 20, 230.7 + 251.75, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deck);
    RENDER_OR_SKIP(slide, c.deck, c.slide);
    EXPECT_GT(rgb_distance(rgb_at(*slide, c.x, c.bottom - 3), rgb_at(*slide, c.x, c.bottom + 3)), 48);
    if (c.below) {
      EXPECT_LE(rgb_distance(rgb_at(*slide, c.x, c.bottom + 3), *c.below), 24);
    }
  }
}

TEST_F(FidelityProbes, CellTextStartsAtTheTopAndTurnedCellsAreDrawnTurned) {
  {
    // bug68703: the first column's cells set no anchor; their one line of white 11-point text
    // sits in the top 16 points of the 22.7-point row (marT 0).
    RENDER_OR_SKIP(slide, "bug68703.pptx", 1);
    const double top = 230.7 + 2 * 22.7;
    const Ink ink = ink_in(*slide, {133.4 + 4, top + 1, 133.4 + 200, top + 22.7 - 1});
    ASSERT_GT(ink.pixels, 30u);
    EXPECT_LT(ink.extent.y0, top + 4.5);
    EXPECT_LT(ink.extent.y1, top + 16);
  }
  {
    // customGeo 28: "Grade Five" spans nine rows of a 37-point column, turned (vert270).
    RENDER_OR_SKIP(slide, "customGeo.pptx", 28);
    const Ink ink = ink_in(*slide, {42 + 2, 48 + 15.6 + 2, 42 + 37.1 - 2, 48 + 402 - 2});
    ASSERT_GT(ink.pixels, 30u);
    EXPECT_LT(ink.extent.x1 - ink.extent.x0, 16);
    EXPECT_GT(ink.extent.y1 - ink.extent.y0, 40);
  }
}

TEST_F(FidelityProbes, ChartAreaPictureFillIsDrawn) {
  // The chart area is filled with a dark photograph; its corner is far from the slide's white.
  RENDER_OR_SKIP(slide, "chart-picture-bg.pptx", 1);
  EXPECT_GT(rgb_distance(rgb_at(*slide, 160 + 6, 56.7 + 6), 0xFFFFFF), 48);
}

TEST_F(FidelityProbes, SeriesValueLabelsOfAThreeDColumnChartAreDrawn) {
  // aascu 5864 slide 5: the series asks for its values (the chart group does not); the grey
  // label text stands above the coloured columns in the frame's upper part, where nothing else
  // is dark grey (the value axis is deleted, the gridlines are light).
  RENDER_OR_SKIP(slide, "aascu.org_workarea_downloadasset.aspx_id=5864.pptx", 5);
  std::size_t grey = 0;
  for (double y = 72; y < 72 + 168; y += 0.5) {
    for (double x = 18; x < 18 + 672; x += 0.5) {
      const std::uint32_t c = rgb_at(*slide, x, y);
      const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      if (std::max({r, g, b}) < 150 && std::max({r, g, b}) - std::min({r, g, b}) < 20) ++grey;
    }
  }
  EXPECT_GT(grey, 400u);
}

TEST_F(FidelityProbes, MetafileDrawingShowsAfterItsClipIsReset) {
  // GeomLec1 slide 10: a WMF of lines, arcs and labels that empties its clip and selects the
  // null region again before drawing each group; once only its first arc was kept.
  RENDER_OR_SKIP(slide, "ae.ac.uaeu.faculty_nafaachbili_GeomLec1.pptx", 10);
  const Ink ink = ink_in(*slide, {65.2, 162.3, 65.2 + 601.0, 162.3 + 294.8});
  EXPECT_GT(ink.pixels, 3000u);
  EXPECT_GT(ink.extent.x1 - ink.extent.x0, 400);
}

TEST_F(FidelityProbes, EmbeddedObjectsFoundThroughTheirLegacyDrawingShowTheirPreview) {
  // The drawing's shapes are named "Object_x0020_2" and numbered by o:spid, which the objects name.
  const std::pair<std::string_view, std::uint64_t> slides[] = {
      {"aascu.org_workarea_downloadasset.aspx_id=5864.pptx", 10},
      {"at.ecodesign.www_downloads_Vertiefungsvortrag_elektronik.pptx", 21},
      {"at.ecodesign.www_downloads_Vertiefungsvortrag_elektronik.pptx", 25},
  };
  for (const auto& [deck, number] : slides) {
    SCOPED_TRACE(number);
    RENDER_OR_SKIP(slide, deck, number);
    EXPECT_EQ(slide->pixels.objects_without_preview, 0u);
  }
}

TEST_F(FidelityProbes, ASlideDrawsTheSameWhateverWasDrawnBeforeIt) {
  // aascu slide 6's bullets stand in for a symbol font by a face of the fallback list; once they
  // took whichever loaded face mapped them, so slides 1 and 27 drawn first changed their width.
  constexpr std::string_view deck = "aascu.org_workarea_downloadasset.aspx_id=5864.pptx";
  RENDER_OR_SKIP(first, deck, 6);
  RENDER_OR_SKIP(one, deck, 1);
  RENDER_OR_SKIP(other, deck, 27);
  RENDER_OR_SKIP(again, deck, 6);
  ASSERT_EQ(first->pixels.pixels.size(), again->pixels.pixels.size());
  EXPECT_TRUE(first->pixels.pixels == again->pixels.pixels);
}

}  // namespace fidelity_probe_test
}  // namespace quarvelin::render
