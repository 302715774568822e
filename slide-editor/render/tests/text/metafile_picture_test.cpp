#include <gtest/gtest.h>

#include <cmath>

#include "slide-editor/render/metafile/metafile_picture.h"
#include "slide-editor/render/tests/support/render_fixtures.h"
#include "slide-editor/render/tests/text/text_support.h"

namespace quarvelin::render {
namespace {

using metafile::CanvasPath;
using metafile::CanvasPathElement;
using testing::count_of;
using testing::ops_of;
using Kind = CanvasOp::Kind;

CanvasPath rect(double x0, double y0, double x1, double y1) {
  using K = CanvasPathElement::Kind;
  return {{K::move_to, {{{x0, y0}}}}, {K::line_to, {{{x1, y0}}}}, {K::line_to, {{{x1, y1}}}},
          {K::line_to, {{{x0, y1}}}}, {K::close, {}}};
}

TEST(MetafilePixelSize, LongerSideFollowsTheSizeClassWithinItsLimits) {
  using Size = std::optional<std::pair<std::uint32_t, std::uint32_t>>;
  struct Case {
    float w, h;
    std::uint32_t n;
    Size want;
  };
  const std::vector<Case> cases = {
      {10, 10, 0, Size{{16, 16}}},       {10, 10, 16, Size{{16, 16}}},   {10, 10, 100000, Size{{8192, 8192}}},
      {200, 100, 64, Size{{64, 32}}},    {1, 10000, 1024, Size{{1, 1024}}}, {0, 10, 64, std::nullopt},
      {10, NAN, 64, std::nullopt},       {-5, 10, 64, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(metafile_pixel_size(c.w, c.h, c.n), c.want) << c.w << "x" << c.h << " @" << c.n;
}

base::Image render_commands(std::vector<metafile::CanvasCommand> commands, float w = 16, float h = 16,
                            metafile::MetafileDrawing drawing = {}) {
  drawing.width = w, drawing.height = h;
  auto image = render_metafile_drawing(std::move(drawing), 16,
                                       [&](const metafile::MetafileDrawing&, const std::array<double, 4>&) {
                                         return commands;
                                       });
  EXPECT_TRUE(image.has_value());
  return image.value_or(base::Image{});
}

std::array<int, 4> px(const base::Image& img, std::uint32_t x, std::uint32_t y) {
  const std::size_t i = (std::size_t{y} * img.width + x) * 4;
  return {img.rgba[i], img.rgba[i + 1], img.rgba[i + 2], img.rgba[i + 3]};
}

TEST(MetafilePicture, HalfTransparentPixelsComeOutStraight) {
  metafile::PathCommand fill;
  fill.path = rect(0, 0, 16, 16);
  fill.fill = metafile::Color{255, 0, 0, 128};
  const base::Image img = render_commands({fill});
  ASSERT_EQ(img.width, 16u);
  EXPECT_EQ(px(img, 8, 8), (std::array<int, 4>{255, 0, 0, 128}));
}

TEST(MetafilePicture, OverlappingClipRectanglesShowTheirUnionAfterAnEvenOddFill) {
  metafile::PathCommand evenodd;
  evenodd.path = rect(0, 0, 1, 1);
  evenodd.fill = metafile::Color{0, 0, 255, 255};
  evenodd.even_odd = true;
  metafile::PathCommand clipped;
  clipped.path = rect(0, 0, 16, 16);
  clipped.fill = metafile::Color{0, 255, 0, 255};
  CanvasPath clip = rect(2, 2, 10, 10);
  const CanvasPath second = rect(6, 6, 14, 14);
  clip.insert(clip.end(), second.begin(), second.end());
  clipped.clip = clip;
  const base::Image img = render_commands({evenodd, clipped});
  EXPECT_EQ(px(img, 8, 8), (std::array<int, 4>{0, 255, 0, 255})) << "where the rectangles overlap";
  EXPECT_EQ(px(img, 3, 3), (std::array<int, 4>{0, 255, 0, 255}));
  EXPECT_EQ(px(img, 12, 3)[3], 0) << "outside both";
}

TEST(MetafileDrawers, ThinPensDrawOnePixelWide) {
  CanvasLog log;
  RenderCanvas canvas(8, 8, &log);
  metafile::PathCommand pen;
  pen.path = rect(1, 1, 5, 5);
  pen.stroke = std::pair{metafile::Color{0, 0, 0, 255}, 0.2};
  draw_metafile_fill_stroke(canvas, pen);
  ASSERT_EQ(count_of(log, Kind::stroke_path), 1u);
  EXPECT_EQ(ops_of(log, Kind::set_stroke)[0]->stroke.width, 1.0);
  EXPECT_EQ(count_of(log, Kind::fill_path), 0u);
}

TEST(MetafileDrawers, SmallBrushesFillWithTheirAverageColour) {
  auto pattern = std::make_shared<metafile::PatternPaint>();
  pattern->width = 2, pattern->height = 1;
  pattern->pixels = {255, 0, 0, 255, 0, 0, 255, 85};  // red opaque, blue a third
  auto clear = std::make_shared<metafile::PatternPaint>(*pattern);
  clear->pixels = {255, 0, 0, 0, 0, 255, 0, 0};
  metafile::MetafileDrawing drawing;
  drawing.items.push_back(metafile::PatternFillItem{{}, pattern, false, {}});
  drawing.items.push_back(metafile::PatternFillItem{{}, clear, false, {}});
  drawing.items.push_back(metafile::TextItem{});
  struct Case {
    std::size_t item;
    double scale;
    bool tiled;
    PaintColor average;
  };
  const std::vector<Case> cases = {
      {0, 1.49, false, {(255 * 255 / 340) / 255.0f, 0, (255 * 85 / 340) / 255.0f, (340 / 2) / 255.0f}},
      {0, 1.5, true, {}},
      {1, 1.0, false, {0, 0, 0, 0}},
  };
  BrushCache cache;
  for (const auto& c : cases) {
    CanvasLog log;
    RenderCanvas canvas(8, 8, &log);
    metafile::PatternFillCommand cmd;
    cmd.path = rect(0, 0, 8, 8);
    cmd.item = c.item;
    cmd.pattern_transform = {c.scale, 0, 0, c.scale, 0, 0};
    fill_metafile_brush(canvas, cmd, drawing, cache);
    const auto& paint = ops_of(log, Kind::set_paint).at(0)->paint;
    EXPECT_EQ(std::holds_alternative<ImagePaint>(paint), c.tiled) << c.scale;
    if (!c.tiled) {
      EXPECT_EQ(std::get<PaintColor>(paint), c.average) << c.scale;
    }
  }
  EXPECT_EQ(cache.size(), 2u);
  CanvasLog none;
  RenderCanvas canvas(8, 8, &none);
  metafile::PatternFillCommand wrong;
  wrong.item = 2;  // a text item, not a brush
  fill_metafile_brush(canvas, wrong, drawing, cache);
  EXPECT_TRUE(none.empty());
}

struct TextDraw {
  CanvasLog log;
};

TextDraw draw_text(metafile::MetafileText text, Affine T = Affine{}) {
  TextDraw out;
  RenderCanvas canvas(64, 64, &out.log);
  draw_metafile_text(canvas, text, T);
  return out;
}

metafile::MetafileText record(std::string text, float height = -20) {
  metafile::MetafileText t;
  t.text = std::move(text);
  t.face = "Layout Test";
  t.height = height;
  t.v_align = 1;  // baseline
  return t;
}

// The x of the first glyph fill's first point, and its scale (font units to pixels).
std::pair<double, double> first_glyph(const TextDraw& d) {
  const auto fills = ops_of(d.log, Kind::fill_path);
  EXPECT_FALSE(fills.empty());
  if (fills.empty()) return {0, 0};
  const Path& p = fills[0]->path;
  // Layout test glyphs are the box (50, 0)-(450, 700): the first point is (50, 0) scaled.
  double minx = 1e300, maxx = -1e300;
  for (const auto& s : p) {
    if (s.kind == geom::SegmentKind::close) continue;
    minx = std::min(minx, s.end().x), maxx = std::max(maxx, s.end().x);
  }
  return {minx, (maxx - minx) / 400};
}

TEST(MetafileText, EmSizeFromTheHeight) {
  struct Case {
    float height;
    double em;
  };
  // Cell height 10 over ascent + descent 1000 (win metrics 800 + 200): em 10.
  for (const auto& c : {Case{-20, 20}, Case{0, 12}, Case{10, 10}}) {
    const auto [x, scale] = first_glyph(draw_text(record("A", c.height)));
    EXPECT_NEAR(scale, c.em / 1000, 1e-9) << c.height;
    EXPECT_NEAR(x, 50 * c.em / 1000, 1e-9) << c.height;
  }
}

TEST(MetafileText, AdvancesStretchAndAlignment) {
  struct Case {
    const char* name;
    std::vector<float> dx;
    float width;
    std::uint8_t align;
    double second_x;  // left edge of the second glyph's box
  };
  // Em 20: glyphs 10 wide with their box 1 in; the font's average character width sets the
  // natural width that a requested width stretches from (x 20 at most, x 0.05 at least).
  const auto face = testing::layout_test_face();
  const double natural = face->raw.avg_char_width.value_or(500) * 0.02;
  const double twice = std::clamp(2 * natural / natural, 0.05, 20.0);
  const std::vector<Case> cases = {
      {"shaped advances", {}, 0, 0, 11},
      {"dx list", {30, 30}, 0, 0, 31},
      {"dx one short is ignored", {30}, 0, 0, 11},
      {"stretch doubled", {}, static_cast<float>(2 * natural), 0, 11 * twice},
      {"stretch clamped at 20", {}, static_cast<float>(1000 * natural), 0, 11 * 20},
      {"shrink clamped at 0.05", {}, static_cast<float>(0.001 * natural), 0, 11 * 0.05},
      {"centred", {}, 0, 1, 11 - 10},
      {"right", {}, 0, 2, 11 - 20},
  };
  for (const auto& c : cases) {
    metafile::MetafileText t = record("AA");
    t.advances = c.dx;
    t.width = c.width;
    t.h_align = c.align;
    const TextDraw d = draw_text(t, Affine{1, 0, 0, 1, 0, 32});
    const auto fills = ops_of(d.log, Kind::fill_path);
    ASSERT_EQ(fills.size(), 2u) << c.name;
    double minx = 1e300;
    for (const auto& s : fills[1]->path) {
      if (s.kind != geom::SegmentKind::close) minx = std::min(minx, s.end().x);
    }
    EXPECT_NEAR(minx, c.second_x, 1e-4) << c.name;
  }
}

TEST(MetafileText, WeightsAndFaces) {
  struct Case {
    std::uint16_t weight;
    std::string_view style;
    double glyph_width;  // em 20
  };
  // The layout test font has no bold face: the regular one found is filled emboldened, its
  // 400-unit box grown by 30 units each side (solid boxes get the largest pen, 6 % of the em).
  for (const auto& c : {Case{599, "Regular", 8}, Case{600, "Bold", 9.2}}) {
    EXPECT_EQ(metafile_text_style(c.weight, false), c.style);
    metafile::MetafileText t = record("A");
    t.weight = c.weight;
    const TextDraw d = draw_text(t);
    EXPECT_EQ(count_of(d.log, Kind::stroke_path), 0u) << c.weight;
    const auto inks = testing::fill_inks(d.log);
    ASSERT_EQ(inks.size(), 1u) << c.weight;
    EXPECT_NEAR(inks[0].width(), c.glyph_width, 1e-9) << c.weight;
  }
  EXPECT_EQ(metafile_text_style(700, true), "Bold Italic");
  metafile::MetafileText unnamed = record("A");
  unnamed.face = "  ";
  EXPECT_EQ(count_of(draw_text(unnamed).log, Kind::fill_path), 1u) << "an empty face name draws in the default face";
}

// A bold record of a family with no bold face draws each glyph as slide text of that family
// and size draws it: the stand-in's regular outline emboldened, the same ink and bounds, and
// no stroke; a regular record draws the outline as it is. Italic leans the same bold glyph.
TEST(MetafileText, BoldOfAFamilyWithoutABoldFaceInksAsPlainTextDoes) {
  fonts::GlyphRun bold = testing::stand_in_bold_run("Bag", 40, 0, 50);
  ASSERT_TRUE(bold.synthetic_bold);
  fonts::GlyphRun regular = bold;
  regular.synthetic_bold = false;
  fonts::GlyphRun leaning = bold;
  leaning.synthetic_italic = true;
  struct Case {
    std::uint16_t weight;
    bool italic;
    const fonts::GlyphRun* plain;
  };
  for (const auto& c : {Case{400, false, &regular}, Case{700, false, &bold}, Case{700, true, &leaning}}) {
    SCOPED_TRACE(::testing::Message() << c.weight << (c.italic ? " italic" : ""));
    metafile::MetafileText t = record("Bag", -40);
    t.face = "Lucida Sans Unicode";
    t.weight = c.weight;
    t.italic = c.italic;
    const TextDraw d = draw_text(t, Affine{1, 0, 0, 1, 0, 50});
    EXPECT_EQ(count_of(d.log, Kind::stroke_path), 0u);
    const auto inks = testing::fill_inks(d.log);
    const auto want = testing::plain_text_inks({*c.plain});
    ASSERT_EQ(inks.size(), 3u);
    ASSERT_EQ(want.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(inks[i].width(), want[i].width(), 1e-6) << i;
      EXPECT_NEAR(inks[i].height(), want[i].height(), 1e-6) << i;
      EXPECT_NEAR(inks[i].area, want[i].area, 1e-6 * want[i].area) << i;
    }
  }
}

// The top and bottom of the one glyph a drawing fills, by its outline's end points.
std::pair<double, double> glyph_top_and_bottom(const TextDraw& d) {
  const auto fills = ops_of(d.log, Kind::fill_path);
  EXPECT_EQ(fills.size(), 1u);
  double top = 1e300, bottom = -1e300;
  for (const auto* f : fills) {
    for (const auto& seg : f->path) {
      if (seg.kind == geom::SegmentKind::close) continue;
      top = std::min(top, seg.end().y), bottom = std::max(bottom, seg.end().y);
    }
  }
  return {top, bottom};
}

// A symbol font's mark drawn by a look-alike is as tall as the symbol font draws it, as a
// bullet's is: Webdings' circle (byte 110) is 0.875 em of ink whatever face stands in for it.
TEST(MetafileText, SymbolFontMarksDrawnByALookAlikeTakeTheMarksSize) {
  const auto ink_height = [](const TextDraw& d) {
    const auto [top, bottom] = glyph_top_and_bottom(d);
    return bottom - top;
  };
  metafile::MetafileText mark = record("n");  // em 20
  mark.face = "Webdings";
  EXPECT_NEAR(ink_height(draw_text(mark, Affine{1, 0, 0, 1, 0, 32})), 0.875 * 20, 0.25);
}

// The mark grows about the middle of the look-alike's ink, not from the baseline: it stands
// where the look-alike at its own size would, at the height of the text around it.
TEST(MetafileText, ALookAlikeDrawnLargerKeepsItsMiddle) {
  const auto ink_middle = [](const TextDraw& d) {
    const auto [top, bottom] = glyph_top_and_bottom(d);
    return (top + bottom) / 2;
  };
  metafile::MetafileText mark = record("n");  // Webdings' circle, drawn larger than its look-alike
  mark.face = "Webdings";
  metafile::MetafileText own = record("\u25CF");  // the look-alike itself, at the text's size
  own.face = "Webdings";
  const Affine at{1, 0, 0, 1, 0, 32};
  EXPECT_NEAR(ink_middle(draw_text(mark, at)), ink_middle(draw_text(own, at)), 0.25);
}

// The end points of the first glyph's outline: which face drew it.
std::vector<std::pair<double, double>> first_outline(const TextDraw& d) {
  std::vector<std::pair<double, double>> out;
  const auto fills = ops_of(d.log, Kind::fill_path);
  if (fills.empty()) return out;
  for (const auto& seg : fills[0]->path) {
    if (seg.kind != geom::SegmentKind::close) out.emplace_back(seg.end().x, seg.end().y);
  }
  return out;
}

// A face name that is not installed draws in a face of the kind that the logical font's pitch
// and family byte names, before the default; a symbol character set names no text face.
TEST(MetafileText, AMissingFaceTakesTheKindItsPitchAndFamilyName) {
  struct Case {
    std::uint8_t pitch_family, charset;
    const char* drawn_as;  // an installed family whose glyph comes out the same
  };
  const Case cases[] = {
      {0x12, 0, "Liberation Serif"},  // roman, variable pitch
      {0x31, 0, "Liberation Mono"},   // modern, fixed pitch
      {0x22, 0, "Calibri"},           // swiss: the default is a face of that kind
      {0x00, 0, "Calibri"},
      {0x12, 2, "Calibri"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.pitch_family) << " " << static_cast<int>(c.charset));
    metafile::MetafileText missing = record("g");
    missing.face = "Old Roman Face";
    missing.pitch_family = c.pitch_family;
    missing.charset = c.charset;
    metafile::MetafileText installed = record("g");
    installed.face = c.drawn_as;
    const auto outline = first_outline(draw_text(missing));
    ASSERT_FALSE(outline.empty());
    EXPECT_EQ(outline, first_outline(draw_text(installed)));
  }
}

TEST(MetafileText, DecorationsNeedText) {
  metafile::MetafileText t = record("");
  t.underline = true;
  t.strike_out = true;
  EXPECT_EQ(count_of(draw_text(t).log, Kind::fill_rect), 0u);
  t.text = "AB";
  const TextDraw d = draw_text(t);
  const auto rects = ops_of(d.log, Kind::fill_rect);
  ASSERT_EQ(rects.size(), 2u);
  // Underline at -100 units, 50 thick, em 20: y from 1.5 to 2.5 below the baseline.
  EXPECT_NEAR(rects[0]->rect[1], 1.5, 1e-9);
  EXPECT_NEAR(rects[0]->rect[3], 2.5, 1e-9);
  EXPECT_NEAR(rects[0]->rect[2], 20, 1e-9);
}

}  // namespace
}  // namespace quarvelin::render
