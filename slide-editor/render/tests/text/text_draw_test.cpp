/*
 * Feeds hand-built text layouts to draw_text_layout and checks the canvas ops it records: their
 * order, colours, layers, stroke widths and glyph transforms. The draw helper records one layout
 * at a time and also checks that no layer stays open. Glyph paths are stored in glyph units and
 * the transform scales them by size / 1000 for the test font, so many expected numbers convert
 * between the two. The last tests render without a log and read pixels, to check glyph positions
 * and the weight of synthetic bold. The glyph path cache is shared by the whole process, so its
 * test has to allow for entries left by others.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "slide-editor/render/tests/support/render_fixtures.h"
#include "slide-editor/render/tests/text/text_support.h"
#include "slide-editor/render/text/text_draw.h"

namespace quarvelin::render {
namespace {

using testing::box_run;
using testing::count_of;
using testing::ops_of;
using Kind = CanvasOp::Kind;

const Box kBox{0, 0, 200, 100};

CanvasLog draw(const fonts::TextLayout& layout, std::vector<TextAnimationState> states = {},
               const Affine& transform = {}) {
  CanvasLog log;
  RenderCanvas canvas(200, 100, &log);
  draw_text_layout(canvas, layout, kBox, transform, states);
  // A layer left open would swallow whatever is drawn next, so each layout drawn through this
  // helper must pop all that it pushed.
  EXPECT_EQ(canvas.open_layers(), 0u);
  return log;
}

fonts::TextLayout layout_of(std::vector<fonts::GlyphRun> runs) {
  fonts::TextLayout layout;
  layout.runs = std::move(runs);
  return layout;
}

// A green band 50 wide and 2 high. The behind flag decides whether it is drawn before or after the
// glyphs, and the paragraph ties it to the animation states.
fonts::TextDecoration band(bool behind, std::uint64_t paragraph = 0) {
  fonts::TextDecoration d;
  d.x0 = 0, d.y0 = 40, d.x1 = 50, d.y1 = 42;
  d.color = 0xFF00FF00u;
  d.paragraph = paragraph;
  d.behind_text = behind;
  return d;
}

TEST(DrawTextLayout, AnimationStatesHideOrFadeWholeParagraphs) {
  auto run = box_run(10, 50, 2);
  run.shadow = fonts::TextShadow{4, 2, 2, 0xFF000000u};
  run.glow = fonts::TextGlow{0xFF00FFFFu, 5};
  fonts::TextLayout layout = layout_of({run});
  layout.decorations = {band(true), band(false)};
  struct Case {
    const char* name;
    std::vector<TextAnimationState> states;
    // Two glyphs in three passes make 6 when the paragraph is visible.
    std::size_t fills;  // glyph fills in shadow, glow and glyph passes
    std::size_t rects;
    float layer_opacity;
  };
  // A state starts with its paragraph and opacity and ends with its visible flag. The flag wins
  // over the opacity: a state with opacity 1.0 and the flag off draws nothing. The state of
  // paragraph 7 has no effect, since the run and both bands belong to paragraph 0.
  const std::vector<Case> cases = {
      {"no states: drawn in full", {}, 6, 2, 1.0f},
      {"a state of another paragraph changes nothing", {{7, 0.0, 0, 0, false}}, 6, 2, 1.0f},
      {"invisible paragraph", {{0, 1.0, 0, 0, false}}, 0, 0, 0},
      {"opacity 0.001 counts as gone", {{0, 0.001, 0, 0, true}}, 0, 0, 0},
      {"half opacity", {{0, 0.5, 0, 0, true}}, 6, 2, 0.5f},
  };
  for (const auto& c : cases) {
    const CanvasLog log = draw(layout, c.states);
    EXPECT_EQ(count_of(log, Kind::fill_path), c.fills) << c.name;
    EXPECT_EQ(count_of(log, Kind::fill_rect), c.rects) << c.name;
    for (const auto* push : ops_of(log, Kind::push_layer)) {
      ASSERT_TRUE(push->opacity.has_value()) << c.name;
      EXPECT_FLOAT_EQ(*push->opacity, c.layer_opacity) << c.name;
    }
    if (c.layer_opacity == 0.5f) {
      // Decoration colours and glyph fills carry the halved alpha too.
      for (const auto* paint : ops_of(log, Kind::set_paint)) {
        const auto* color = std::get_if<PaintColor>(&paint->paint);
        ASSERT_NE(color, nullptr);
        const bool red = color->r == 1 && color->g == 0 && color->b == 0;
        const bool green = color->r == 0 && color->g == 1 && color->b == 0;
        if (red || green) {
          EXPECT_NEAR(color->a, 128 / 255.0, 1e-6) << c.name;
        }
      }
    }
  }
}

TEST(DrawTextLayout, HighlightsGoUnderEverythingAndUnderlinesOver) {
  auto run = box_run(10, 50);
  run.shadow = fonts::TextShadow{0, 1, 1, 0xFF000000u};
  fonts::TextLayout layout = layout_of({run});
  // The band over the text is listed first, so the expected order must come from behind_text and
  // not from the position in the list.
  layout.decorations = {band(false), band(true)};
  const CanvasLog log = draw(layout);
  std::vector<Kind> order;
  for (const auto& op : log) {
    if (op.kind == Kind::fill_rect || op.kind == Kind::fill_path || op.kind == Kind::push_layer) order.push_back(op.kind);
  }
  // In turn: the highlight, the shadow's layer, the shadow's glyph, the glyph itself and the
  // underline.
  EXPECT_EQ(order, (std::vector<Kind>{Kind::fill_rect, Kind::push_layer, Kind::fill_path, Kind::fill_path,
                                      Kind::fill_rect}));
}

TEST(DrawTextLayout, GlowWithoutFillDrawsOnlyTheGlow) {
  auto run = box_run(10, 50);
  // A fill alpha of 0 drops the glyph's own fill but must not take the glow with it.
  run.fill_alpha = 0;
  run.glow = fonts::TextGlow{0x80FF0000u, 10};
  const CanvasLog log = draw(layout_of({run}));
  ASSERT_EQ(count_of(log, Kind::push_layer), 1u);
  const auto* push = ops_of(log, Kind::push_layer)[0];
  // The glow's alpha of 0x80 becomes the opacity of its layer.
  EXPECT_NEAR(*push->opacity, 128 / 255.0, 1e-6);
  EXPECT_NEAR(*push->blur_sigma, 10 * 0.15, 1e-9);
  EXPECT_EQ(count_of(log, Kind::fill_path), 1u);    // the glow's fill, inside its layer
  EXPECT_EQ(count_of(log, Kind::stroke_path), 1u);  // and its stroke
  // Glyph units: 0.68 x radius over s = 20 / 1000.
  EXPECT_NEAR(ops_of(log, Kind::set_stroke)[0]->stroke.width, 10 * 0.68 / 0.02, 1e-9);
}

TEST(DrawTextLayout, OutlineWithoutFillIsItsWidthInTextUnitsAtAnySize) {
  for (const double size : {10.0, 40.0}) {
    auto run = box_run(10, 50);
    run.size = size;
    run.fill_alpha = 0;
    run.outline = fonts::TextOutline{0xFF000000u, 1.5};
    const CanvasLog log = draw(layout_of({run}));
    EXPECT_EQ(count_of(log, Kind::fill_path), 0u);
    ASSERT_EQ(count_of(log, Kind::stroke_path), 1u);
    const double s = size / 1000;
    // The stroke is set in glyph units, so the width is divided by the scale: 1.5 becomes 150 at
    // size 10 and 37.5 at size 40, and both are 1.5 once drawn.
    EXPECT_NEAR(ops_of(log, Kind::set_stroke)[0]->stroke.width * s, 1.5, 1e-9);
  }
}

TEST(DrawTextLayout, SyntheticStylesShapeTheGlyphTransform) {
  auto run = box_run(10, 50);
  run.synthetic_italic = true;
  run.synthetic_bold = true;
  const CanvasLog log = draw(layout_of({run}));
  // The last transform set is the one the glyph itself is drawn with.
  const Affine m = ops_of(log, Kind::set_transform).back()->affine;
  const double s = 0.02;
  // A point 10 glyph units above the baseline leans 2 x s to the right.
  const Point base = m.apply({0, 0}), up = m.apply({0, -10});
  EXPECT_NEAR(up.x - base.x, 2 * s, 1e-12);
  EXPECT_NEAR(base.x, 10, 1e-12);
  EXPECT_NEAR(base.y, 50, 1e-12);
  // Bold fills the outline grown by half the face's pen each way, without a stroke.
  EXPECT_EQ(count_of(log, Kind::stroke_path), 0u);
  // Unlike a box of end points alone, this takes in control points too. The result is ordered x0,
  // y0, x1, y1, which the comparison below relies on.
  const auto extent = [](const Path& path) {
    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
    for (const auto& seg : path) {
      const int points = seg.kind == geom::SegmentKind::close       ? 0
                         : seg.kind == geom::SegmentKind::cubic     ? 3
                         : seg.kind == geom::SegmentKind::quadratic ? 2
                                                                    : 1;
      for (int i = 0; i < points; ++i) {
        const Point p = seg.p[static_cast<std::size_t>(i)];
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      }
    }
    return std::array<double, 4>{x0, y0, x1, y1};
  };
  // The log above already holds the bold drawing, so the run can be changed and drawn again. The
  // slant stays on, but it lies in the transform and does not alter the recorded path.
  run.synthetic_bold = false;
  const auto plain = extent(ops_of(draw(layout_of({run})), Kind::fill_path)[0]->path);
  const auto bold = extent(ops_of(log, Kind::fill_path)[0]->path);
  // The full pen is 6 % of the 1000-unit em, or 60 units, which puts 30 on each side.
  const double half = face_embolden_width(*run.face) / 2;
  EXPECT_NEAR(half, 30, 1e-9) << "the test font's solid boxes would ask for more than 6 % of the em";
  // The first two values are minimums and move out by -30, the last two are maximums and move out
  // by +30.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(bold[i], plain[i] + (i < 2 ? -half : half), 1.0 / 64) << i;
  // A condensed run narrows the glyph about its origin and keeps its height and lean.
  run.width_scale = 0.5;
  const Affine narrow = ops_of(draw(layout_of({run})), Kind::set_transform).back()->affine;
  // 100 glyph units come to 2 at full width and to 1 here. The lean below stays at 0.04, so the
  // slant must not be multiplied by the width scale.
  EXPECT_NEAR(narrow.apply({100, 0}).x - narrow.apply({0, 0}).x, 100 * s * 0.5, 1e-12);
  EXPECT_NEAR(narrow.apply({0, -10}).y - narrow.apply({0, 0}).y, -10 * s, 1e-12);
  EXPECT_NEAR(narrow.apply({0, -10}).x - narrow.apply({0, 0}).x, 2 * s, 1e-12);
}

TEST(DrawTextLayout, UprightGlyphsTurnAQuarterAboutTheirAnchor) {
  auto run = box_run(10, 50);
  run.upright = true;
  const CanvasLog log = draw(layout_of({run}));
  const Affine m = ops_of(log, Kind::set_transform).back()->affine;
  const double s = 0.02;
  // Anchor: (x + 500 x s / 2, y - 0.38 x size) = (15, 42.4); the glyph's x axis points up.
  const Point anchor{15, 50 - 0.38 * 20};
  const Point origin = m.apply({0, 0});
  // The offset from anchor to glyph origin is (-5, 7.6). A quarter turn maps (x, y) to (y, -x),
  // giving (7.6, 5), so the origin lands at (22.6, 47.4).
  const Point rel{10 - anchor.x, 50 - anchor.y};
  EXPECT_NEAR(origin.x, rel.y + anchor.x, 1e-9);
  EXPECT_NEAR(origin.y, -rel.x + anchor.y, 1e-9);
  // The glyph's x axis points up the screen; cos 90 degrees is the double's, not 0.
  EXPECT_EQ(m.a, 6.123233995736766e-17 * s);
  EXPECT_EQ(m.b, -s);
}

TEST(DrawTextLayout, AGradientRunSpanningTwoLinesGetsOnePaintPerLine) {
  auto run = box_run(10, 30, 1);
  // A glyph holds its x, its id and its baseline y. This one sits at y 70, so a single run covers
  // the baselines of both lines below.
  run.glyphs.push_back({10, run.glyphs[0].glyph_id, 70});
  model::GradientFill g;
  g.stops = {{0, model::Color::srgb(0xFF0000FFu)}, {1, model::Color::srgb(0xFFFF0000u)}};
  g.shade = model::LinearShade{0, false};
  run.gradient = g;
  fonts::TextLayout layout = layout_of({run});
  fonts::TextLine a, b;
  // The gradient spans the carets of the line and not the glyphs: 10 to 60 on the first line, 10
  // to 110 on the second. One paint for the whole run would give both lines the same ends.
  a.caret_x = {10, 60}, a.top = 10, a.baseline = 30, a.bottom = 40;
  b.caret_x = {10, 110}, b.top = 50, b.baseline = 70, b.bottom = 80;
  layout.lines = {a, b};
  const CanvasLog log = draw(layout);
  std::vector<GradientPaint> paints;
  for (const auto* p : ops_of(log, Kind::set_paint)) {
    if (const auto* g2 = std::get_if<GradientPaint>(&p->paint)) paints.push_back(*g2);
  }
  ASSERT_EQ(paints.size(), 2u);
  EXPECT_NEAR(paints[0].start.x, 10, 1e-9);
  EXPECT_NEAR(paints[0].end.x, 60, 1e-9);
  EXPECT_NEAR(paints[1].end.x, 110, 1e-9);
}

TEST(DrawTextLayout, GradientWithoutStopsFallsBackToTheFillColour) {
  auto run = box_run(10, 30);
  // The gradient is present but has no stops, so there is nothing to blend and the run's plain
  // colour has to be used.
  run.gradient = model::GradientFill{};
  const CanvasLog log = draw(layout_of({run}));
  for (const auto* p : ops_of(log, Kind::set_paint)) EXPECT_TRUE(std::holds_alternative<PaintColor>(p->paint));
}

TEST(DrawDecorationLine, WavyLinesStepByHalfTheirWaveLength) {
  struct Case {
    double wave;
    std::size_t points;
  };
  for (const auto& c : {Case{4, 6}, Case{0, 101}}) {
    fonts::TextDecoration d;
    d.kind = 2;
    d.x0 = 0, d.x1 = 10, d.y0 = 0, d.y1 = 1;
    d.wave_length = c.wave;
    d.stroke_width = 0;
    CanvasLog log;
    RenderCanvas canvas(20, 20, &log);
    draw_decoration_line(canvas, d);
    ASSERT_EQ(count_of(log, Kind::stroke_path), 1u);
    EXPECT_EQ(ops_of(log, Kind::stroke_path)[0]->path.size(), c.points) << c.wave;
    // A stroke width of 0 is raised to 0.01, so the line is still stroked.
    EXPECT_EQ(ops_of(log, Kind::set_stroke)[0]->stroke.width, 0.01);
  }
}

TEST(GlyphPathCache, IsEmptiedOnceItHoldsMoreThanTheLimit) {
  const auto path = std::make_shared<const Path>();
  const std::uint32_t face = 0xFFFF0001u;
  // Other tests may have left entries: fill up to just past the limit.
  for (std::uint32_t g = 0; glyph_path_cache_size() <= kGlyphPathCacheLimit; ++g) glyph_path_cache_put(face, g, path);
  // The size is tested before an entry is added, so the cache can hold one more than the limit.
  // The next put finds it over the limit, drops every entry and then stores its own, which leaves
  // 1.
  EXPECT_EQ(glyph_path_cache_size(), kGlyphPathCacheLimit + 1);
  EXPECT_NE(glyph_path_cache_get(face, 5), nullptr);
  glyph_path_cache_put(face, 900'000, path);
  EXPECT_EQ(glyph_path_cache_size(), 1u);
  EXPECT_EQ(glyph_path_cache_get(face, 5), nullptr);
  EXPECT_EQ(glyph_path_cache_get(face, 900'000), path);
}

TEST(DrawTextLayout, GlyphsLandOnThePixelsOfTheirBoxes) {
  // At 2 px per point the 20 pt glyph box spans x 11..19 pt and y 36..50 pt (baseline 50).
  CanvasLog log;
  RenderCanvas canvas(200, 200);
  draw_text_layout(canvas, layout_of({box_run(10, 50)}), kBox, Affine{2, 0, 0, 2, 0, 0}, {});
  const CanvasPixels px = canvas.finish();
  // Pixel (30, 86) is the point (15, 43), inside the glyph box. The two checks below read the
  // points (15, 52) and (22.5, 43), just outside it.
  EXPECT_TRUE(testing::near(testing::pixel_at(px, 30, 86), {255, 0, 0, 255})) << "inside the glyph";
  EXPECT_TRUE(testing::near(testing::pixel_at(px, 30, 104), {0, 0, 0, 0})) << "below the baseline";
  EXPECT_TRUE(testing::near(testing::pixel_at(px, 45, 86), {0, 0, 0, 0})) << "right of the glyph";
}

// The ink of a line of text in `face` at `px` pixels to the em, drawn as slide text is.
double line_ink(const fonts::FaceHandle& face, double px, bool synthetic_bold) {
  fonts::GlyphRun run;
  run.face = face;
  run.size = px;
  run.color = 0xFF000000u;
  run.synthetic_bold = synthetic_bold;
  // The pen starts 4 pixels in, the canvas ends 8 past the last advance, and the baseline at 1.4
  // em of a 2 em height leaves room above and below, so that edges made bold are not cut off.
  double x = 4;
  const double s = px / std::max(face->units_per_em, 1.0);
  for (const char c : std::string_view("The quick brown fox jumps over the lazy dog 0123456789")) {
    const std::uint32_t glyph = fonts::font_face_glyph_for_char(*face, static_cast<unsigned char>(c));
    run.glyphs.push_back({x, glyph, px * 1.4});
    // Advances come from the face and ignore the bold flag, so regular and bold lines have the
    // same positions and canvas size and their sums can be compared.
    x += fonts::font_face_glyph_advance(*face, glyph) * s;
  }
  const auto width = static_cast<std::uint32_t>(x + 8), height = static_cast<std::uint32_t>(px * 2);
  RenderCanvas canvas(width, height);
  draw_text_layout(canvas, layout_of({run}), Box{0, 0, static_cast<double>(width), static_cast<double>(height)},
                   Affine{}, {});
  const CanvasPixels pixels = canvas.finish();
  double sum = 0;
  // Every fourth byte from index 3 is alpha. Summing it counts partly covered edge pixels by their
  // share, which matters for stems only a few pixels wide.
  for (std::size_t i = 3; i < pixels.rgba.size(); i += 4) sum += pixels.rgba[i];
  return sum;
}

// Synthetic bold adds about what a family's own bold face adds (+45 to +73 % for the installed
// families), whatever the face's stems: thin serifs and wide sans faces alike.
TEST(DrawTextLayout, SyntheticBoldAddsHalfAgainOfTheInkOfAnyFace) {
  fonts::FontDatabase& db = fonts::font_database();
  int measured = 0;
  for (const char* family : {"DejaVu Sans", "Liberation Sans", "Liberation Serif", "Carlito"}) {
    const fonts::FaceHandle face = fonts::font_resolve_family(db, family, "Regular");
    // The lookup can answer with another family, which would be measured under the wrong name.
    if (!face || face->family != family) continue;  // not installed here
    ++measured;
    for (const double pt : {12.0, 20.0, 32.0}) {
      const double px = pt * 1280 / 720;  // on a 1280-pixel slide 10 inches wide
      // The gain is the added share of ink: bold with 1.5 times the regular sum gives 0.5.
      const double gain = line_ink(face, px, true) / line_ink(face, px, false) - 1;
      EXPECT_GE(gain, 0.42) << family << " at " << pt << " pt";
      EXPECT_LE(gain, 0.58) << family << " at " << pt << " pt";
    }
  }
  if (measured == 0) GTEST_SKIP() << "none of the families measured is installed";
  // A family without a bold face, bold at 20 pt: its stand-in's regular face made bold.
  const fonts::GlyphRun bold = testing::stand_in_bold_run("x", 20, 0, 0);
  ASSERT_TRUE(bold.face);
  if (bold.synthetic_bold) {
    const double px = 20 * 1280 / 720.0;
    EXPECT_GE(line_ink(bold.face, px, true) / line_ink(bold.face, px, false) - 1, 0.4);
  }
}

}  // namespace
}  // namespace quarvelin::render

