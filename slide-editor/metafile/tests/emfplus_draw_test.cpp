// EMF+ drawing: shape records, the drawing bridge onto the EMF player, text records and clips.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "slide-editor/metafile/emfplus.h"
#include "slide-editor/metafile/le_bytes.h"
#include "slide-editor/metafile/readers.h"
#include "slide-editor/metafile/tests/emfplus_writer.h"

namespace quarvelin::metafile {
namespace emfplus_draw_test {

using namespace testing;
using K = PathElement::Kind;
// Stands in for unusable input: records that carry it in a coordinate, angle, rectangle or matrix
// must be dropped whole, with no command added.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Plays single records without an enclosing metafile. `st` holds the EMF+ side (object slots,
// clip), `s` the EMF player whose `commands` collect what was drawn. `tree` is declared first
// because `st` is built from it, and `s.tree` points at this member, so a fixture has to stay
// where it was constructed. State carries over from one `play` to the next, which is why most
// cases open their own block.
struct Direct {
  PictureTree tree;
  std::unique_ptr<EmfPlusState> st = emfplus_state_new(tree);
  PlayerState s;
  Direct() {
    // Set by hand because no header record is played here to switch EMF+ playback on.
    st->enabled = true;
    s.tree = &tree;
  }
  // Splits off the 12-byte record header: type at offset 0, flags at 2, data length at 8. The
  // handler gets just the data bytes, so the stored length must not exceed what follows the
  // header, or `subspan` is undefined.
  void play(const Bytes& record) {
    const ByteReader r(record);
    emfplus_play_record(*st, s, r.u16(0), r.u16(2), std::span(record).subspan(12, r.u32(8)));
  }
  void play_all(std::initializer_list<Bytes> records) {
    for (const auto& r : records) play(r);
  }
  // `at` and `std::get` both throw, so a missing command or one of another kind fails the test
  // instead of reading something unrelated.
  const draw::Path& path(std::size_t i = 0) const { return std::get<draw::Path>(s.commands.at(i)); }
  const draw::Text& text(std::size_t i = 0) const { return std::get<draw::Text>(s.commands.at(i)); }
};

// Reduces a path to its element kinds so a test can check the structure without fixing
// coordinates.
std::vector<K> kinds(const Path& p) {
  std::vector<K> out;
  for (const auto& e : p) out.push_back(e.kind);
  return out;
}

void expect_near(PointD a, PointD b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

// Object data for an opaque red pen of width 1. It draws nothing until `plus_object` stores it in
// a slot as type 2.
const Bytes kRedPen = plus_pen(1, solid_brush(argb(255, 255, 0, 0)));

TEST(PlusShapes, FillRects) {
  {
    // The inline colour: alpha 128, red 255.
    Direct d;
    // Flag 0x8000 means the brush field is itself an ARGB colour; without it the field is a slot
    // number. The rectangle is x, y, width, height, so {1, 2, 3, 4} becomes the edges 1, 2, 4, 6
    // below.
    d.play(fill_rects(argb(128, 255, 0, 0), {{1, 2, 3, 4}}, 0x8000));
    ASSERT_EQ(d.s.commands.size(), 1u);
    EXPECT_EQ(d.path().fill, (Color{255, 0, 0, 128}));
    EXPECT_FALSE(d.path().stroke);
    EXPECT_EQ(d.path().path, rect_path(1, 2, 4, 6));
  }
  {
    // Brush id 3 naming a pen draws nothing; Count 2 with one rectangle's data draws nothing.
    Direct d;
    // The slot's type is checked as well as its number: 3 exists but holds a pen, and 64 was not
    // stored by any record here.
    d.play_all({plus_object(3, 2, kRedPen), fill_rects(3, {{0, 0, 5, 5}}),
                fill_rects(argb(255, 0, 0, 0), {{0, 0, 5, 5}}, 0x8000, 2), fill_rects(64, {{0, 0, 5, 5}})});
    EXPECT_TRUE(d.s.commands.empty());
  }
  {
    // A brush slot, one context for all rectangles, each its own path.
    Direct d;
    d.play_all({plus_object(1, 1, solid_brush(argb(255, 0, 255, 0))), fill_rects(1, {{0, 0, 5, 5}, {10, 0, 5, 5}})});
    ASSERT_EQ(d.s.commands.size(), 2u);
    EXPECT_EQ(d.path(1).fill, (Color{0, 255, 0, 255}));
  }
}

TEST(PlusShapes, LinesPolygonsAndCounts) {
  Direct d;
  // Flag 0x2000 closes the figure, so the same three points yield a trailing close in the first
  // record and none in the second.
  d.play_all({plus_object(0, 2, kRedPen), points_record(0x400D, 0x2000, {}, {{0, 0}, {5, 0}, {5, 5}}),
              points_record(0x400D, 0, {}, {{0, 0}, {5, 0}, {5, 5}})});
  ASSERT_EQ(d.s.commands.size(), 2u);
  EXPECT_EQ(kinds(d.path(0).path), (std::vector<K>{K::move_to, K::line_to, K::line_to, K::close}));
  EXPECT_EQ(kinds(d.path(1).path), (std::vector<K>{K::move_to, K::line_to, K::line_to}));
  EXPECT_EQ(d.path(1).stroke->first, (Color{255, 0, 0, 255}));
  // A line record strokes with its pen and must leave the fill unset, even when the figure is
  // closed.
  EXPECT_FALSE(d.path(1).fill);

  // A compressed polygon: 16-bit points, 0xFFFF is -1.
  Direct c;
  // 0xC000 combines the inline colour (0x8000) with 16-bit points (0x4000). The coordinates are
  // signed, so the first point is (-1, 0), not (65535, 0).
  c.play(PlusRecord(0x400C, 0xC000).u32(argb(255, 0, 0, 0)).u32(3).u16(0xFFFF).u16(0).u16(10).u16(0).u16(10).u16(10)
             .done());
  ASSERT_EQ(c.s.commands.size(), 1u);
  EXPECT_EQ(c.path().path[0], PathElement::move(-1, 0));

  // Count 200,000 with enough data draws the first 100,000 points.
  Direct big;
  PlusRecord many(0x400D, 0);
  many.u32(200'000);
  // All the promised points really are present, so this exercises the cap on points and not the
  // check for short data.
  for (int i = 0; i < 200'000; ++i) many.f32(float(i)).f32(0);
  big.play_all({plus_object(0, 2, kRedPen), many.done()});
  ASSERT_EQ(big.s.commands.size(), 1u);
  // One move and 99,999 lines: the surplus is cut off and the rest still drawn, unlike short data,
  // which drops the record.
  EXPECT_EQ(big.path().path.size(), 100'000u);
  // A NaN coordinate, or too few points for the count, draws nothing.
  Direct bad;
  bad.play_all({plus_object(0, 2, kRedPen), points_record(0x400D, 0, {}, {{0, 0}, {kNaN, 1}}),
                PlusRecord(0x400D).u32(3).f32(0).f32(0).done()});
  EXPECT_TRUE(bad.s.commands.empty());
}

TEST(PlusShapes, ArcsAndPies) {
  // x, y, width, height, which puts the centre at (50, 25) with radii 50 and 25.
  const std::array<double, 4> box{0, 0, 100, 50};
  const Path quarter = arc_path(box, 0, 90, false);
  ASSERT_EQ(kinds(quarter), (std::vector<K>{K::move_to, K::curve_to}));
  // Angle 0 is the rightmost point. Since y grows downward, a positive sweep runs clockwise on
  // screen and 90 degrees ends at the bottom, (50, 50).
  expect_near(quarter[0].points[0], {100, 25});
  expect_near(quarter[1].points[2], {50, 50});
  // The sweep is limited to one turn: 400 degrees gives a move and four curves, with no fifth
  // curve for the extra 40.
  EXPECT_EQ(kinds(arc_path(box, 0, 400, false)).size(), 5u);  // a full ellipse, four cubics
  const Path back = arc_path(box, 0, -90, false);
  ASSERT_EQ(back.size(), 2u);
  // A negative sweep goes the other way round, so -90 ends at the top of the ellipse.
  expect_near(back[1].points[2], {50, 0});
  const Path pie = arc_path(box, 0, 0, true);
  // A pie starts at the centre, runs out to the arc and closes back. Even a sweep of 0 keeps its
  // curve, which begins and ends at (100, 25).
  EXPECT_EQ(kinds(pie), (std::vector<K>{K::move_to, K::line_to, K::curve_to, K::close}));
  expect_near(pie[0].points[0], {50, 25});
  expect_near(pie[2].points[2], {100, 25});
  // Through records: a non-finite angle draws nothing; a pie fills.
  Direct d;
  // The angles come before the box. In the filled pie the brush field precedes both, so it is
  // written by hand with the inline colour first.
  d.play_all({plus_object(0, 2, kRedPen), floats_record(0x4012, {0, 90, 0, 0, 100, 50}),
              floats_record(0x4012, {kNaN, 90, 0, 0, 100, 50}), floats_record(0x4011, {0, 90, 0, 0, 100, 50}),
              PlusRecord(0x4010, 0x8000).u32(argb(255, 1, 1, 1)).f32(0).f32(180).f32(0).f32(0).f32(10).f32(10).done()});
  ASSERT_EQ(d.s.commands.size(), 3u);
  EXPECT_EQ(d.path(0).path.size(), 2u);
  EXPECT_EQ(kinds(d.path(1).path).back(), K::close);
  EXPECT_TRUE(d.path(2).fill);
}

TEST(PlusShapes, EllipsesCurvesAndBeziers) {
  const Path e = ellipse_path({0, 0, 0, 10});  // width 0: degenerate, still a path
  EXPECT_EQ(kinds(e), (std::vector<K>{K::move_to, K::curve_to, K::curve_to, K::curve_to, K::curve_to, K::close}));
  const Path round = ellipse_path({0, 0, 20, 10});
  // The ellipse has its centre at (10, 5) and starts at (20, 5). The first control point lies
  // 0.55228475 of the vertical radius further down, at y = 7.76142375. The comparison is exact, so
  // a change to the constant shows up here.
  EXPECT_EQ(round[1].points[0], (PointD{20, 5 + 0.55228475 * 5}));

  const std::vector<PointD> five{{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 0}};
  // The last two arguments are the first point and the number of segments. Ten segments are asked
  // for, but from point 1 of five just three remain.
  EXPECT_EQ(cardinal_spline_path(five, 0.5, false, 1, 10).size(), 4u);  // move + 3 segments from P1 to P4
  EXPECT_EQ(cardinal_spline_path(five, 0.5, false, 1, 10)[0], PathElement::move(10, 0));
  EXPECT_EQ(cardinal_spline_path(five, 0.5, false, 7, 10).size(), 1u);  // only the move
  const std::vector<PointD> three{{0, 0}, {10, 0}, {5, 10}};
  const Path closed = cardinal_spline_path(three, 20, true, 0, 0);
  // A closed curve has one segment per point, the last one leading back to the start, and then a
  // close.
  EXPECT_EQ(kinds(closed), (std::vector<K>{K::move_to, K::curve_to, K::curve_to, K::curve_to, K::close}));
  EXPECT_EQ(closed, cardinal_spline_path(three, 10, true, 0, 0));  // tension 20 acts as 10
  const Path chords = cardinal_spline_path(three, -1, true, 0, 0);  // negative: straight chords
  // With no tangents the control points fall on the segment's own ends, (0, 0) and (10, 0), which
  // makes the curve a straight line.
  EXPECT_EQ(chords[1].points[0], (PointD{0, 0}));
  EXPECT_EQ(chords[1].points[1], (PointD{10, 0}));
  // A single point has no segment to draw, so the result is an empty path and not a lone move.
  EXPECT_TRUE(cardinal_spline_path(std::vector<PointD>{{1, 1}}, 1, true, 0, 0).empty());

  Direct d;
  // 0x3F000000 is the bit pattern of the float 0.5, passed as an integer because the leading
  // fields are written as raw 32-bit words. It is the tension; in the second record the first
  // point 1 and segment count 10 follow it.
  d.play_all({plus_object(0, 2, kRedPen),
              points_record(0x4019, 0, {}, {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 4}, {5, 5}}),
              points_record(0x4018, 0, {0x3F000000, 1, 10}, {{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 0}}),
              points_record(0x4017, 0, {0x3F000000}, {{0, 0}, {10, 0}, {5, 10}}),
              points_record(0x4016, 0x8000, {argb(255, 0, 0, 0), 0x3F000000}, {{0, 0}, {10, 0}, {5, 10}}),
              points_record(0x4019, 0, {}, {})});
  ASSERT_EQ(d.s.commands.size(), 4u);
  // A Bezier run uses one start point and then three per curve. Six points make one curve from
  // points 0 to 3.
  EXPECT_EQ(kinds(d.path(0).path), (std::vector<K>{K::move_to, K::curve_to}));  // points 4 and 5 ignored
  EXPECT_EQ(d.path(1).path.size(), 4u);
  EXPECT_EQ(kinds(d.path(2).path).back(), K::close);
  EXPECT_TRUE(d.path(3).fill);
}

TEST(PlusShapes, RegionsPathsAndClear) {
  Direct d;
  // Slots 0 to 3 hold two regions, a path and a pen. Fill records name their region or path in the
  // low byte of the flags. The stroke record names its path there and its pen in the data, so the
  // last one asks for path 3 and pen 2, both of the wrong type.
  d.play_all({plus_object(0, 4, plus_region(region_infinite())), plus_object(1, 4, plus_region(region_rect(0, 0, 5, 5))),
              plus_object(2, 3, plus_path({{0, 0}, {5, 0}, {5, 5}}, {0, 1, 1 | 0x80})), plus_object(3, 2, kRedPen),
              u32_record(0x4013, argb(255, 0, 0, 0), 0x8000), u32_record(0x4013, argb(255, 0, 0, 0), 0x8001),
              u32_record(0x4014, argb(255, 0, 0, 0), 0x8002), u32_record(0x4015, 3, 2), u32_record(0x4015, 2, 3)});
  ASSERT_EQ(d.s.commands.size(), 3u);  // the infinite region and the path-as-pen draw nothing
  EXPECT_EQ(kinds(d.path(0).path), (std::vector<K>{K::move_to, K::line_to, K::line_to, K::line_to, K::close}));
  EXPECT_TRUE(d.path(1).fill);
  EXPECT_TRUE(d.path(2).stroke);

  // Clear fills the picture rectangle in device space whatever the transforms; alpha 0 or no
  // rectangle draws nothing.
  Direct c;
  // A world transform that would visibly move and scale the rectangle if clearing went through it.
  c.s.mapping.world = {2, 0, 0, 2, 5, 0};
  c.play_all({floats_record(0x402E, {3, 3}), u32_record(0x4009, argb(255, 1, 2, 3))});
  EXPECT_TRUE(c.s.commands.empty());
  // x, y, width, height, so the far corner checked below is (40, 60). Until this is set there is
  // no area to clear.
  c.st->picture_rect = {{10, 20, 30, 40}};
  c.play_all({u32_record(0x4009, argb(0, 1, 2, 3)), u32_record(0x4009, argb(200, 1, 2, 3))});
  ASSERT_EQ(c.s.commands.size(), 1u);
  const auto& cleared = c.path();
  EXPECT_EQ(cleared.fill, (Color{1, 2, 3, 200}));
  expect_near(cleared.path[0].points[0], {10, 20});
  expect_near(cleared.path[2].points[0], {40, 60});
  // Clearing may replace the player's mapping while it draws, but has to put it back and leave no
  // saved state behind, or later records would be displaced.
  EXPECT_EQ(c.s.mapping.world, (WorldTransform{2, 0, 0, 2, 5, 0}));  // left as it was
  EXPECT_TRUE(c.s.saved_dcs.empty());
}

// ---- Bridge ----

TEST(PlusBridge, TransformsPensAndHatches) {
  {
    // EMF+ scale 2 inside an EMF world translation by (100, 0).
    Direct d;
    d.s.mapping.world = {1, 0, 0, 1, 100, 0};
    d.play_all({floats_record(0x402E, {2, 2}), fill_solid_rect(argb(255, 0, 0, 0), 1, 1, 2, 2)});
    ASSERT_EQ(d.s.commands.size(), 1u);
    // The EMF+ transform applies first: (1, 1) scales to (2, 2) and then moves to (102, 2). In the
    // opposite order x would be 202.
    expect_near(d.path().path[0].points[0], {102, 2});
    expect_near(d.path().path[2].points[0], {106, 6});
  }
  {
    // A pen of width 3 under page scale 2 strokes 6 units wide.
    Direct d;
    // The page record takes its scale from the data and its unit from the flags. Unit 2 adds no
    // conversion of its own, so the total scale is 2.
    d.play_all({floats_record(0x4030, {2}, 2), plus_object(0, 2, plus_pen(3, solid_brush(argb(255, 0, 0, 0)))),
                points_record(0x400D, 0, {}, {{0, 0}, {5, 5}})});
    ASSERT_EQ(d.s.commands.size(), 1u);
    EXPECT_NEAR(d.path().stroke->second, 6, 1e-12);
  }
  {
    // HatchStyle 6 has no pattern: the solid midpoint; style 2 fills with the 8 x 8 pattern.
    Direct d;
    d.play_all({plus_object(0, 1, hatch_brush(6, argb(255, 255, 0, 0), argb(255, 0, 0, 255))),
                plus_object(1, 1, hatch_brush(2, argb(255, 255, 0, 0), argb(255, 0, 0, 255))),
                fill_rects(0, {{0, 0, 5, 5}}), fill_rects(1, {{0, 0, 5, 5}})});
    ASSERT_EQ(d.s.commands.size(), 2u);
    // Each channel is the rounded mean of the two hatch colours: (255 + 0) / 2 = 127.5 gives 128.
    EXPECT_EQ(d.path().fill, (Color{128, 0, 128, 255}));
    const auto& pattern = std::get<draw::PatternFill>(d.s.commands[1]);
    EXPECT_EQ(pattern.pattern->width, 8u);
    // The pattern takes its cell size from the player, so hatches keep the same scale as patterns
    // played from EMF records.
    EXPECT_EQ(pattern.pattern->cell, d.s.pattern_cell);
  }
}

TEST(PlusBridge, BrushColours) {
  const PlusBrush zero_width = PlusLinearGradient{{{0, {10, 0, 0, 255}}, {1, {250, 0, 0, 255}}}, {5, 0, 0, 10}, 0, {}};
  // A rectangle of width 0 gives no position along the gradient. The first stop is used, which
  // avoids a division by zero.
  EXPECT_EQ(brush_colour_at({&zero_width, {}}, 50, 3), (Color{10, 0, 0, 255}));
  // Red channel at x for a gradient from 0 to 200 across x = 0 to 100, so the result is twice the
  // position within the tile.
  const auto at = [](std::uint32_t wrap, double x) {
    const PlusBrush b = PlusLinearGradient{{{0, {0, 0, 0, 255}}, {1, {200, 0, 0, 255}}}, {0, 0, 100, 10}, wrap, {}};
    return brush_colour_at({&b, {}}, x, 0)[0];
  };
  // Modes 1 and 3 mirror alternate tiles in x, so 125 reads as 75, giving 150. Modes 0 and 2
  // repeat in x, so 125 reads as 25, giving 50. Mode 4 holds the end colours on both sides.
  EXPECT_EQ(at(1, 125), at(1, 75));
  EXPECT_EQ(at(3, 125), 150);
  EXPECT_EQ(at(0, 125), 50);
  EXPECT_EQ(at(2, 125), 50);
  EXPECT_EQ(at(4, 125), 200);
  EXPECT_EQ(at(4, -30), 0);

  auto bitmap = std::make_shared<const DecodedBitmap>(DecodedBitmap{2, 1, {1, 1, 1, 255, 2, 2, 2, 255}, false});
  const PlusBrush clamp = PlusTexture{bitmap, {}, 4}, tile = PlusTexture{bitmap, {}, 0};
  EXPECT_EQ(brush_colour_at({&clamp, {}}, 1.5, 0.5), (Color{2, 2, 2, 255}));
  // Wrap mode 4 differs by brush: outside its bitmap a texture is transparent, whereas a linear
  // gradient extends its end colour.
  EXPECT_EQ(brush_colour_at({&clamp, {}}, 2.5, 0.5), (Color{0, 0, 0, 0}));
  EXPECT_EQ(brush_colour_at({&tile, {}}, 2.5, 0.5), (Color{1, 1, 1, 255}));
  // Negative coordinates wrap upward: x = -0.5 lands in the last column, not in column 0.
  EXPECT_EQ(brush_colour_at({&tile, {}}, -0.5, -7.5), (Color{2, 2, 2, 255}));
  // Huge and non-finite coordinates must still resolve to a pixel inside the bitmap. Both pixels
  // have alpha 255, so the test doesn't fix which one is chosen.
  EXPECT_EQ(brush_colour_at({&tile, {}}, 1e300, NAN)[3], 255);

  const PlusBrush radial = PlusPathGradient{{{0, {255, 255, 255, 255}}, {1, {0, 0, 0, 255}}}, {10, 10}, {10, 5}, {}};
  EXPECT_EQ(brush_colour_at({&radial, {}}, 10, 10), (Color{255, 255, 255, 255}));
  // Centre (10, 10) with radii 10 and 5: (20, 10) lies exactly on the rim and gets the last stop,
  // which also covers everything beyond it.
  EXPECT_EQ(brush_colour_at({&radial, {}}, 20, 10), (Color{0, 0, 0, 255}));
  EXPECT_EQ(brush_colour_at({&radial, {}}, 10, 50), (Color{0, 0, 0, 255}));

  // Gradient fills through records; a brush transform of determinant 0 draws nothing.
  Direct d;
  d.play_all({plus_object(0, 1, linear_brush({0, 0, 10, 10}, argb(255, 0, 0, 0), argb(255, 255, 255, 255))),
              plus_object(1, 1, linear_brush({0, 0, 10, 10}, 0, 0, 2, 0, matrix_bytes({1, 2, 2, 4, 0, 0}))),
              fill_rects(0, {{0, 0, 10, 10}}), fill_rects(1, {{0, 0, 10, 10}})});
  ASSERT_EQ(d.s.commands.size(), 1u);
  const auto& fill = std::get<draw::PatternFill>(d.s.commands[0]);
  EXPECT_EQ(fill.pattern->width, 129u);
  // Four bytes per pixel, so this compares the first channel of pixels 0 and 100 of the top row:
  // black to white has to rise from left to right.
  EXPECT_LT(fill.pattern->pixels[0], fill.pattern->pixels[4 * 100]);
  // Painting the pattern needs a temporary clip to the shape. Both the saved state and that clip
  // must be gone afterwards.
  EXPECT_TRUE(d.s.saved_dcs.empty());
  EXPECT_FALSE(d.s.clip_polygon);
}

// ---- Text ----

std::vector<std::u16string> lines_of(const std::u16string& text, bool wrap, double w, double em) {
  std::vector<std::u16string> out;
  for (const auto& l : wrap_string_lines(std::vector<std::uint16_t>(text.begin(), text.end()), wrap, w, em)) {
    out.emplace_back(l.begin(), l.end());
  }
  return out;
}

TEST(PlusText, LineBreaking) {
  using L = std::vector<std::u16string>;
  // Widths are estimated as factor times em size. The four letters alone take 4 * 0.52 * 10 =
  // 20.8, over the limit of 20, so the line breaks at the space.
  EXPECT_EQ(lines_of(u"aa bb", true, 20, 10), (L{u"aa", u"bb"}));
  // A word with no space is cut where it stops fitting: nine letters take 46.8 of 50 and a tenth
  // would make 52.
  EXPECT_EQ(lines_of(std::u16string(30, u'a'), true, 50, 10),
            (L{std::u16string(9, u'a'), std::u16string(9, u'a'), std::u16string(9, u'a'), std::u16string(3, u'a')}));
  // A carriage return and line feed together count as one break. A trailing break opens an empty
  // last line, and empty text is still one line.
  EXPECT_EQ(lines_of(u"a\r\nb", true, 100, 10), (L{u"a", u"b"}));
  EXPECT_EQ(lines_of(u"a\n", true, 100, 10), (L{u"a", u""}));
  EXPECT_EQ(lines_of(u"", true, 100, 10), (L{u""}));
  EXPECT_EQ(lines_of(u"aa bb cc", false, 1, 10), (L{u"aa bb cc"}));
  // An infinite width or an em size of 0 turns wrapping off rather than breaking after each unit.
  EXPECT_EQ(lines_of(u"aa bb", true, INFINITY, 10), (L{u"aa bb"}));
  EXPECT_EQ(lines_of(u"aa bb", true, 20, 0), (L{u"aa bb"}));
  // The spaces before a break are dropped; inside an over-long word the line keeps its units.
  EXPECT_EQ(lines_of(u"aa   bb", true, 20, 10), (L{u"aa", u"bb"}));
  EXPECT_EQ(lines_of(u"a aaaaaaaaaa", true, 50, 10), (L{u"a", u"aaaaaaaaa", u"a"}));
  EXPECT_EQ(char_width_factor(u'i'), 0.3);
  EXPECT_EQ(char_width_factor(u'W'), 0.85);
  EXPECT_EQ(char_width_factor(u'7'), 0.62);
  EXPECT_EQ(char_width_factor(u'Q'), 0.62);
  EXPECT_EQ(char_width_factor(u'q'), 0.52);
  // One half of a surrogate pair. Units are measured singly, so a pair takes 1.04 em, close to one
  // full-width character.
  EXPECT_EQ(char_width_factor(0xD83D), 0.52);
  EXPECT_EQ(char_width_factor(0x4E00), 1.0);
  // Advances are differences in x alone, one fewer than the positions: 3 - 0 and 10 - 3. The y of
  // 9 has no effect.
  EXPECT_EQ(advances_from_positions(std::vector<PointD>{{0, 0}, {3, 9}, {10, 0}}), (std::vector<float>{3, 7}));
}

TEST(PlusText, FontStyle) {
  float em = 0;
  // 12 points at 96 dpi are 12 * 96 / 72 = 16 units. Style bits 1, 2 and 8 are bold, italic and
  // strikeout; underline, 4, is left out. The negative height denotes the em size, as in a Windows
  // LOGFONT.
  const FontSpec f = plus_font_style(96, 1, PlusFont{"Arial", 12, 3, 1 | 2 | 8}, &em);
  EXPECT_EQ(em, 16);
  EXPECT_EQ(f.height, -16);
  EXPECT_EQ(f.weight, 700);
  EXPECT_TRUE(f.italic && f.strike_out && !f.underline);
  // The em size comes out before page scaling, so physical units and pixels are divided by the
  // page scale: inches give 12 * 96 / 2 = 576, pixels 12 / 2 = 6. Unit 0 is already in world units
  // and ignores it. The last row would reach 1.6e10 and is capped at 1e6.
  for (const auto& [unit, page, want] : std::vector<std::tuple<std::uint32_t, double, float>>{
           {0, 2, 12}, {4, 2, 576}, {5, 1, 3.84f}, {6, 1, 12 * 96 / 25.4f}, {2, 2, 6}, {3, 1e-9, 1e6f}}) {
    plus_font_style(96, page, PlusFont{"A", 12, unit, 0}, &em);
    EXPECT_FLOAT_EQ(em, want) << unit;
  }
}

// Adds a font of em size 10 in slot 0 and a string format in slot 1, which the text cases refer to
// by number.
struct TextFixture : Direct {
  explicit TextFixture(std::uint32_t format_flags = 0, std::uint32_t align = 0, std::uint32_t line_align = 0) {
    play_all({plus_object(0, 6, plus_font(10, 2, 0, u"Arial")),
              plus_object(1, 7, plus_string_format(format_flags, align, line_align))});
  }
};

TEST(PlusText, DrawString) {
  {
    TextFixture d;
    d.play(draw_string(0, argb(255, 1, 2, 3), 1, {10, 20, 20, 100}, u"aa bb"));
    ASSERT_EQ(d.s.commands.size(), 2u);
    EXPECT_EQ(d.text(0).text.text, "aa");
    EXPECT_EQ(d.text(1).text.text, "bb");
    // Line spacing is 1.2 times the em size, 12 here, so the second line starts at 20 + 12.
    EXPECT_EQ(d.text(1).text.origin[1], 32);  // 1.2 E below
    EXPECT_EQ(d.text(0).text.text_colour, (Color{1, 2, 3, 255}));
    EXPECT_EQ(d.text(0).text.height, -10);
    ASSERT_TRUE(d.text(0).text.rect);
    // The clip rectangle is given as edges: 10 + 20 and 20 + 100.
    EXPECT_EQ(*d.text(0).text.rect, (ClipRectF{10, 20, 30, 120}));
    EXPECT_FALSE(d.text(0).text.background_opaque);
    EXPECT_TRUE(d.s.saved_dcs.empty());
  }
  {
    // Width 0: no wrapping and no clip; far alignment anchors at x.
    TextFixture d(0, 2);
    d.play(draw_string(0, argb(255, 0, 0, 0), 1, {10, 20, 0, 100}, u"aa bb"));
    ASSERT_EQ(d.s.commands.size(), 1u);
    EXPECT_EQ(d.text().text.origin[0], 10);
    EXPECT_EQ(d.text().text.h_align, 2);
    EXPECT_FALSE(d.text().text.rect);
  }
  {
    // NoWrap keeps each paragraph on one line; NoClip drops the clip.
    TextFixture d(0x1000 | 0x4000, 1);
    d.play(draw_string(0, argb(255, 0, 0, 0), 1, {0, 0, 10, 100}, u"aa bb cc"));
    ASSERT_EQ(d.s.commands.size(), 1u);
    EXPECT_EQ(d.text().text.h_align, 1);
    // Centred text is anchored at the middle of the layout rectangle, 0 + 10 / 2, even when the
    // line is wider than the rectangle.
    EXPECT_EQ(d.text().text.origin[0], 5);
    EXPECT_FALSE(d.text().text.rect);
  }
  {
    // V = 2: one line sits on the bottom; two lines start at y + h - 2.4 E.
    TextFixture one(0, 0, 2);
    one.play(draw_string(0, argb(255, 0, 0, 0), 1, {0, 0, 100, 50}, u"a"));
    EXPECT_EQ(one.text().text.origin[1], 50);
    EXPECT_EQ(one.text().text.v_align, 2);
    TextFixture two(0, 0, 2);
    two.play(draw_string(0, argb(255, 0, 0, 0), 1, {0, 0, 100, 50}, u"a\nb"));
    ASSERT_EQ(two.s.commands.size(), 2u);
    // The block is 2 * 12 = 24 high, so it starts at 50 - 24 = 26. With several lines the block is
    // placed first and each line is then anchored at its top, hence the vertical alignment 0.
    EXPECT_EQ(two.text().text.origin[1], 26);
    EXPECT_EQ(two.text().text.v_align, 0);
    // Centred: an empty last line counts for the placement but draws nothing.
    TextFixture centred(0, 0, 1);
    centred.play(draw_string(0, argb(255, 0, 0, 0), 1, {0, 0, 100, 50}, u"a\n"));
    ASSERT_EQ(centred.s.commands.size(), 1u);
    // (50 - 24) / 2 = 13. Leaving out the empty line would give 19.
    EXPECT_EQ(centred.text().text.origin[1], 13);
  }
  {
    // Failures: Length beyond the data, no font, a non-finite rectangle, an unknown brush.
    TextFixture d;
    // In order: a length of 3 for two units, font slot 5 that holds nothing, a NaN width, and
    // brush slot 9 that holds nothing.
    d.play_all({draw_string(0, argb(255, 0, 0, 0), 1, {0, 0, 10, 10}, u"ab", 0x8000, 3),
                draw_string(5, argb(255, 0, 0, 0), 1, {0, 0, 10, 10}, u"ab"),
                draw_string(0, argb(255, 0, 0, 0), 1, {0, 0, kNaN, 10}, u"ab"),
                draw_string(0, 9, 1, {0, 0, 10, 10}, u"ab", 0)});
    EXPECT_TRUE(d.s.commands.empty());
    // A format id that is not a format plays with the defaults.
    d.play(draw_string(0, argb(255, 0, 0, 0), 0, {0, 0, 100, 10}, u"ab"));
    EXPECT_EQ(d.s.commands.size(), 1u);
  }
  {
    // A texture brush colours text with its top-left pixel.
    TextFixture d;
    d.play_all({plus_object(2, 1, texture_brush(raw_image(2, 1, 8, 0x0026200A, {10, 20, 30, 40, 0, 0, 0, 0}))),
                draw_string(0, 2, 1, {0, 0, 100, 10}, u"ab", 0)});
    ASSERT_EQ(d.s.commands.size(), 1u);
    // The pixel is stored as blue, green, red, alpha, so 10, 20, 30, 40 reads as red 30, green 20,
    // blue 10 with alpha 40.
    EXPECT_EQ(d.text().text.text_colour, (Color{30, 20, 10, 40}));
  }
}

TEST(PlusText, DrawDriverString) {
  {
    TextFixture d;
    // Option 1 marks the units as characters. Option 4 leaves spacing to the font, so no advances
    // are recorded. The empty string adds no command, which leaves three.
    d.play_all({draw_driver_string(0, argb(255, 0, 0, 0), 1, u"A", {{5, 7}}),
                draw_driver_string(0, argb(255, 0, 0, 0), 1 | 4, u"AB", {{5, 7}, {9, 7}}),
                draw_driver_string(0, argb(255, 0, 0, 0), 1, u"AB", {{5, 7}, {9, 70}}),
                draw_driver_string(0, argb(255, 0, 0, 0), 1, u"", {})});
    ASSERT_EQ(d.s.commands.size(), 3u);
    EXPECT_EQ(d.text(0).text.advances, (std::vector<float>{5}));  // half the em size
    EXPECT_EQ(d.text(0).text.origin, (std::array<double, 2>{5, 7}));
    EXPECT_EQ(d.text(0).text.v_align, 1);  // baseline
    EXPECT_TRUE(d.text(1).text.advances.empty());
    // 9 - 5 = 4 for the first unit. The last has no successor and gets 4 as well, not the half em
    // of 5 a single unit gets. The differing y of 70 is ignored.
    EXPECT_EQ(d.text(2).text.advances, (std::vector<float>{4, 4}));
  }
  {
    // A matrix applies before the EMF+ transform; glyph data short or a bad matrix: nothing.
    TextFixture d;
    d.play_all({draw_driver_string(0, argb(255, 0, 0, 0), 1, u"A", {{1, 1}}, std::array<float, 6>{2, 0, 0, 2, 10, 0}),
                draw_driver_string(0, argb(255, 0, 0, 0), 1, u"A", {{1, 1}}, std::array<float, 6>{kNaN, 0, 0, 2, 0, 0}),
                PlusRecord(0x4036, 0x8000).u32(argb(255, 0, 0, 0)).u32(1).u32(0).u32(2).u16(65).done()});
    // The last record promises two units but carries one, and the second has a NaN in its matrix;
    // both are dropped.
    ASSERT_EQ(d.s.commands.size(), 1u);
    // The matrix maps (1, 1) to (2 + 10, 2). Its linear part also reaches the text axes, so the
    // glyphs are scaled and not just moved.
    EXPECT_EQ(d.text().text.origin, (std::array<double, 2>{12, 2}));
    EXPECT_EQ(d.text().text.x_axis, (std::array<double, 2>{2, 0}));
  }
}

// ---- Clipping ----

ClipRect box_of(const ClipPolygon& p) { return *path_bounds(polyline_path(p, true)); }

TEST(PlusClip, Records) {
  {
    Direct d;
    d.play(set_clip_rect(0, 10, 20, 30, 40));
    ASSERT_TRUE(d.st->clip);
    EXPECT_EQ(d.st->clip->size(), 4u);
    EXPECT_EQ(box_of(*d.st->clip), (ClipRect{10, 20, 40, 60}));
    d.play(set_clip_rect(1, 30, 50, 100, 100));  // intersect
    EXPECT_EQ(box_of(*d.st->clip), (ClipRect{30, 50, 40, 60}));
    // The gap between the two areas becomes visible too, because a clip is held as a single
    // polygon.
    d.play(set_clip_rect(2, 200, 200, 10, 10));  // union: the box of both
    EXPECT_EQ(box_of(*d.st->clip), (ClipRect{30, 50, 210, 210}));
    d.play(set_clip_rect(4, 0, 0, 1000, 1000));  // exclude: not played
    EXPECT_EQ(box_of(*d.st->clip), (ClipRect{30, 50, 210, 210}));
    d.play(PlusRecord(0x4031).done());
    EXPECT_FALSE(d.st->clip);
    d.play(set_clip_rect(2, 0, 0, 5, 5));  // union with unbounded stays unbounded
    EXPECT_FALSE(d.st->clip);
  }
  {
    // Width 0: the empty polygon hides every later drawing until a restore.
    Direct d;
    d.play_all({u32_record(0x4025, 1), set_clip_rect(0, 0, 0, 0, 10), fill_solid_rect(argb(255, 0, 0, 0), 0, 0, 5, 5)});
    EXPECT_TRUE(d.s.commands.empty());
    ASSERT_TRUE(d.st->clip);
    // An empty polygon and a missing one are opposites: empty hides everything, missing means no
    // clipping. Code that tests just for the optional's presence can't tell a normal clip from one
    // that hides all.
    EXPECT_TRUE(d.st->clip->empty());
    // Restoring state 1 brings back the unbounded clip that was in force at the save, so the same
    // rectangle now draws.
    d.play_all({u32_record(0x4026, 1), fill_solid_rect(argb(255, 0, 0, 0), 0, 0, 5, 5)});
    EXPECT_EQ(d.s.commands.size(), 1u);
  }
  {
    // Paths: an L shape clips to its box, an ellipse to its flattened outline.
    Direct d;
    d.play_all({plus_object(0, 3, plus_path({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}, {0, 1, 1, 1, 1, 0x81})),
                PlusRecord(0x4033, 0).done()});
    EXPECT_EQ(*d.st->clip, rect_to_polygon(0, 0, 10, 10));
    Fields ellipse;
    // Thirteen points: one start and three for each of the four curves. The close element carries
    // no point; it becomes the 0x80 bit on the last type byte.
    ellipse.u32(0).u32(13).u32(0);
    const Path e = ellipse_path({0, 0, 20, 20});
    for (const auto& el : e) {
      const int n = el.kind == K::curve_to ? 3 : el.kind == K::move_to ? 1 : 0;
      for (int i = 0; i < n; ++i) ellipse.f32(float(el.points[i].x)).f32(float(el.points[i].y));
    }
    ellipse.u8(0);
    for (int i = 0; i < 11; ++i) ellipse.u8(3);
    ellipse.u8(3 | 0x80);
    d.play_all({plus_object(1, 3, ellipse.b), PlusRecord(0x4033, 1).done()});
    ASSERT_TRUE(d.st->clip);
    // The bounds require a real curve, with more than eight points per quarter, and limit the
    // polygon to 16 per quarter plus one.
    EXPECT_GT(d.st->clip->size(), 32u);
    EXPECT_LE(d.st->clip->size(), 65u);
    EXPECT_NEAR(box_of(*d.st->clip).x1, 20, 1e-6);
  }
  {
    // The infinite region: mode 0 removes the clip, mode 1 leaves it.
    Direct d;
    d.play_all({plus_object(0, 4, plus_region(region_infinite())), set_clip_rect(0, 0, 0, 5, 5),
                PlusRecord(0x4034, 0x0100).done()});
    EXPECT_TRUE(d.st->clip);
    d.play(PlusRecord(0x4034, 0).done());
    EXPECT_FALSE(d.st->clip);
    d.play(PlusRecord(0x4034, 7).done());  // an empty slot
    EXPECT_FALSE(d.st->clip);
  }
  {
    // OffsetClip uses the linear part of the transform; a clip keeps its place after later
    // world transforms.
    Direct d;
    d.play_all({set_clip_rect(0, 0, 0, 10, 10), floats_record(0x402E, {2, 2}), floats_record(0x4035, {10, 0})});
    // The clip was fixed before the scale of 2, so it keeps its width of 10. The offset is scaled:
    // 10 * 2 = 20.
    EXPECT_EQ(box_of(*d.st->clip), (ClipRect{20, 0, 30, 10}));
    d.play(fill_solid_rect(argb(255, 0, 0, 0), 0, 0, 100, 100));
    ASSERT_EQ(d.s.commands.size(), 1u);
    // The rectangle scales to 200 by 200. The drawn path itself is cut to the clip, so its bounds
    // equal the clip box.
    EXPECT_EQ(*path_bounds(d.path().path), (ClipRect{20, 0, 30, 10}));
  }
  // Two points enclose no area, so the result is the empty polygon that hides everything. A
  // missing clip has to stay missing through the transform.
  EXPECT_EQ(transform_clip_polygon(ClipPolygon{{0, 0}, {1, 1}}, {}), ClipPolygon{});
  EXPECT_FALSE(transform_clip_polygon(std::nullopt, {}));
}

}  // namespace emfplus_draw_test
}  // namespace quarvelin::metafile
