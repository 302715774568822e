// EMF+ records inside EMF comments: framing, the Header, object records, saved states and
// transforms; the objects they store; the player services EMF+ drawing uses.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "slide-editor/metafile/emfplus.h"
#include "slide-editor/metafile/le_bytes.h"
#include "slide-editor/metafile/readers.h"
#include "slide-editor/metafile/tests/emfplus_writer.h"

namespace quarvelin::metafile {
namespace emfplus_test {

using namespace testing;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A state with playback on and a player of its own, for direct record calls.
struct Direct {
  PictureTree tree;
  std::unique_ptr<EmfPlusState> st = emfplus_state_new(tree);
  PlayerState s;
  Direct() {
    st->enabled = true;
    s.tree = &tree;
  }
  void play(const Bytes& record) {
    ASSERT_GE(record.size(), 12u);
    const ByteReader r(record);
    emfplus_play_record(*st, s, r.u16(0), r.u16(2), std::span(record).subspan(12, r.u32(8)));
  }
  void play_all(std::initializer_list<Bytes> records) {
    for (const auto& r : records) play(r);
  }
  template <class T>
  const T* slot(std::size_t id) const {
    return st->objects[id] ? std::get_if<T>(&*st->objects[id]) : nullptr;
  }
};

std::vector<DrawCommand> commands_of(const Bytes& emf) {
  auto played = emf_read(emf);
  if (!played) return {};
  return std::move(played->player.commands);
}

TEST(PlusInterpreter, HeaderDecidesWhetherRecordsPlay) {
  const Bytes red = fill_solid_rect(argb(255, 255, 0, 0), 10, 10, 20, 20);
  EXPECT_EQ(commands_of(plus_file({red})).size(), 1u);
  // Dual pictures draw from their EMF records alone.
  EXPECT_TRUE(commands_of(plus_file({red}, true)).empty());
  // Records before any Header are skipped, Object records included.
  const Bytes before = emf_file({plus_comment({plus_object(0, 1, solid_brush(argb(255, 0, 0, 255))), plus_header(),
                                               fill_rects(0, {{0, 0, 5, 5}})})});
  EXPECT_TRUE(commands_of(before).empty());
  // A second Header turns playback off again.
  EXPECT_TRUE(commands_of(plus_file({plus_header(true), red})).empty());
}

TEST(PlusInterpreter, HeaderDpi) {
  for (const auto& [dpi, want] : std::vector<std::pair<std::uint32_t, double>>{
           {0, 96}, {100'000, 96}, {99'999, 99'999}, {1, 1}, {300, 300}}) {
    Direct d;
    d.play(plus_header(false, dpi));
    EXPECT_EQ(d.st->dpi, want) << dpi;
    EXPECT_TRUE(d.st->enabled);
  }
  Direct d;
  d.play(PlusRecord(0x4001).u32(0).u32(0).done());  // too short for the dpi
  EXPECT_EQ(d.st->dpi, 96);
}

TEST(PlusInterpreter, CommentFraming) {
  const Bytes a = fill_solid_rect(argb(255, 1, 2, 3), 0, 0, 5, 5), b = fill_solid_rect(argb(255, 4, 5, 6), 0, 0, 5, 5);
  // The second record's Size 8 breaks the walk after the first record.
  Bytes broken = b;
  put32(broken, 4, 8);
  EXPECT_EQ(commands_of(plus_file({a, broken, a})).size(), 1u);
  // DataSize above Size - 12 breaks it too.
  Bytes too_much = b;
  put32(too_much, 8, 100);
  EXPECT_EQ(commands_of(plus_file({a, too_much})).size(), 1u);
  // Records are played in file order with the EMF records around them.
  const Bytes emf = emf_file({emr_rectangle(0, 0, 10, 10), plus_comment({plus_header(), a}), emr_rectangle(0, 0, 20, 20)});
  const auto c = commands_of(emf);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(std::get<draw::Path>(c[1]).fill, (Color{1, 2, 3, 255}));
}

TEST(PlusInterpreter, ObjectRecords) {
  const Bytes brush = [] {
    Bytes b = solid_brush(argb(255, 9, 8, 7));
    b.resize(100, 0);
    return b;
  }();
  const Bytes p1(brush.begin(), brush.begin() + 40), p2(brush.begin() + 40, brush.begin() + 80),
      p3(brush.begin() + 80, brush.end());
  {
    // Id 70: parsed and discarded.
    Direct d;
    d.play(plus_object(70, 1, solid_brush(1)));
    for (const auto& slot : d.st->objects) EXPECT_FALSE(slot);
  }
  {
    // Three continued pieces of a 100-byte object: parsed when the 100th byte arrives.
    Direct d;
    d.play_all({plus_object_piece(2, 1, 100, p1), plus_object_piece(2, 1, 100, p2)});
    EXPECT_FALSE(d.st->objects[2]);
    ASSERT_TRUE(d.st->pending_object);
    EXPECT_EQ(d.st->pending_object->bytes.size(), 80u);
    d.play(plus_object_piece(2, 1, 100, p3));
    EXPECT_FALSE(d.st->pending_object);
    ASSERT_NE(d.slot<PlusBrush>(2), nullptr);
    EXPECT_EQ(std::get<PlusSolid>(*d.slot<PlusBrush>(2)).colour, (Color{9, 8, 7, 255}));
  }
  {
    // A final piece with the continuation flag clear takes at most the missing bytes.
    Direct d;
    Bytes last = p3;
    last.resize(60, 0xEE);
    d.play_all({plus_object_piece(2, 1, 100, p1), plus_object_piece(2, 1, 100, p2), plus_object(2, 1, last)});
    EXPECT_FALSE(d.st->pending_object);
    EXPECT_NE(d.slot<PlusBrush>(2), nullptr);
  }
  {
    // Id 2 while id 1 is pending drops id 1's bytes.
    Direct d;
    d.play_all({plus_object_piece(1, 1, 100, p1), plus_object_piece(2, 1, 100, p1)});
    ASSERT_TRUE(d.st->pending_object);
    EXPECT_EQ(d.st->pending_object->id, 2);
    EXPECT_EQ(d.st->pending_object->bytes.size(), 40u);
  }
  {
    // TotalObjectSize 0x7FFFFFFF collects at most 64 MiB; a piece under 4 bytes changes nothing.
    Direct d;
    d.play(plus_object_piece(3, 1, 0x7FFFFFFF, p1));
    ASSERT_TRUE(d.st->pending_object);
    EXPECT_EQ(d.st->pending_object->total, 0x4000000u);
    d.play(PlusRecord(0x4008, 0x8103).u16(1).done());
    EXPECT_EQ(d.st->pending_object->bytes.size(), 40u);
  }
  {
    // A rejected object empties its slot.
    Direct d;
    d.play_all({plus_object(5, 1, solid_brush(1)), plus_object(5, 1, Bytes(7, 0))});
    EXPECT_FALSE(d.st->objects[5]);
  }
}

PointD world_point(const EmfPlusState& st, PointD p) { return affine_apply(st.world, p); }

TEST(PlusInterpreter, WorldAndPageTransforms) {
  for (const auto& [flags, want] : std::vector<std::pair<std::uint16_t, PointD>>{{0x2000, {0, 10}}, {0, {10, 0}}}) {
    Direct d;
    d.play_all({floats_record(0x402D, {10, 0}), floats_record(0x402F, {90}, flags)});
    const PointD p = world_point(*d.st, {0, 0});
    EXPECT_NEAR(p.x, want.x, 1e-9) << flags;
    EXPECT_NEAR(p.y, want.y, 1e-9) << flags;
  }
  Direct d;
  d.play_all({floats_record(0x402E, {2, 3}), floats_record(0x402D, {1, 1})});  // translate first, then scale
  EXPECT_EQ(world_point(*d.st, {0, 0}), (PointD{2, 3}));
  d.play(PlusRecord(0x402A).bytes(matrix_bytes({1, 0, 0, 1, 5, 6})).done());
  EXPECT_EQ(world_point(*d.st, {0, 0}), (PointD{5, 6}));
  d.play(PlusRecord(0x402A).bytes(matrix_bytes({1, 0, 0, kNaN, 7, 7})).done());  // not finite: skipped
  EXPECT_EQ(world_point(*d.st, {0, 0}), (PointD{5, 6}));
  d.play(PlusRecord(0x402C, 0x2000).bytes(matrix_bytes({2, 0, 0, 2, 0, 0})).done());
  EXPECT_EQ(world_point(*d.st, {0, 0}), (PointD{10, 12}));
  d.play(PlusRecord(0x402B).done());
  EXPECT_EQ(d.st->world, PlusMatrix{});

  for (const auto& [unit, scale, want] : std::vector<std::tuple<std::uint16_t, float, double>>{
           {3, 1, 96.0 / 72}, {4, 1, 96}, {5, 3, 0.96}, {6, 1, 96 / 25.4}, {2, 2.5, 2.5}, {9, 2, 2},
           {3, 0, 1}, {3, -1, 1}, {4, 1e5, 1}, {4, kNaN, 1}}) {
    Direct p;
    p.play(floats_record(0x4030, {scale}, unit));
    EXPECT_NEAR(p.st->page_scale, want, 1e-12) << unit << " " << scale;
  }
}

TEST(PlusInterpreter, SaveRestoreAndContainers) {
  const Bytes translate = floats_record(0x402D, {10, 0});
  {
    Direct d;
    d.play_all({u32_record(0x4025, 5), translate, u32_record(0x4026, 6)});
    EXPECT_EQ(d.st->world.dx, 10);  // no entry 6: unchanged
    d.play(u32_record(0x4026, 5));
    EXPECT_EQ(d.st->world, PlusMatrix{});
    EXPECT_TRUE(d.st->save_stack.empty());
  }
  {
    // BeginContainer pushes the index at offset 32; EndContainer with it restores.
    Direct d;
    d.play_all({PlusRecord(0x4027).zeros(32).u32(77).done(), translate, set_clip_rect(0, 0, 0, 5, 5)});
    ASSERT_EQ(d.st->save_stack.size(), 1u);
    EXPECT_EQ(d.st->save_stack[0].index, 77u);
    d.play(u32_record(0x4029, 77));
    EXPECT_EQ(d.st->world, PlusMatrix{});
    EXPECT_FALSE(d.st->clip);
    d.play(PlusRecord(0x4027).zeros(32).done());  // 32 bytes: too short
    EXPECT_TRUE(d.st->save_stack.empty());
  }
  {
    // Save 1, Save 2, Restore 1: both entries gone, the first Save's state back.
    Direct d;
    d.play_all({u32_record(0x4025, 1), translate, u32_record(0x4028, 2), translate, u32_record(0x4026, 1)});
    EXPECT_TRUE(d.st->save_stack.empty());
    EXPECT_EQ(d.st->world.dx, 0);
  }
  {
    // 65 Saves: the 65th is lost, so restoring its index does nothing.
    Direct d;
    for (std::uint32_t i = 1; i <= 65; ++i) d.play_all({u32_record(0x4025, i), translate});
    EXPECT_EQ(d.st->save_stack.size(), 64u);
    d.play(u32_record(0x4026, 65));
    EXPECT_EQ(d.st->world.dx, 650);
    d.play(u32_record(0x4026, 64));
    EXPECT_EQ(d.st->world.dx, 630);
  }
}

TEST(PlusInterpreter, MatrixHelpers) {
  const PlusMatrix a{2, 0, 0, 3, 1, 1}, b{0, 1, -1, 0, 5, 0};
  const PointD p = affine_apply(affine_compose(a, b), {1, 1});
  EXPECT_EQ(p, affine_apply(b, affine_apply(a, {1, 1})));
  const auto inv = affine_invert(a);
  ASSERT_TRUE(inv);
  const PointD back = affine_apply(*inv, affine_apply(a, {3, 4}));
  EXPECT_NEAR(back.x, 3, 1e-12);
  EXPECT_NEAR(back.y, 4, 1e-12);
  EXPECT_FALSE(affine_invert({1, 2, 2, 4, 0, 0}));
  EXPECT_FALSE(affine_invert({1e-7, 0, 0, 1e-6, 0, 0}));
  EXPECT_FALSE(affine_invert({1e300, 0, 0, 1e300, 0, 0}));
  EXPECT_FALSE(read_plus_rectf(Bytes(15, 0)));
  EXPECT_FALSE(read_plus_rectf(Fields{}.f32(0).f32(kNaN).f32(1).f32(1).b));
  EXPECT_EQ(read_plus_rectf(Fields{}.f32(1).f32(2).f32(3).f32(4).b), (std::array<double, 4>{1, 2, 3, 4}));
}

// ---- Objects ----

std::optional<EmfPlusObject> parse(std::uint8_t type, const Bytes& b) {
  PictureTree tree;
  return emfplus_parse_object(type, b, tree);
}

TEST(PlusObjects, Brushes) {
  EXPECT_FALSE(parse(1, Fields{}.u32(0).u32(5).u32(0).b));     // type 5
  EXPECT_FALSE(parse(1, Fields{}.u32(0).u32(0).u16(0).u8(0).b));  // a solid colour of 3 bytes
  EXPECT_FALSE(parse(1, Bytes(7, 0)));
  const auto solid = parse(1, Fields{}.u32(0).u32(0).u8(0x10).u8(0x20).u8(0x30).u8(0x40).b);
  ASSERT_TRUE(solid);
  EXPECT_EQ(std::get<PlusSolid>(std::get<PlusBrush>(*solid)).colour, (Color{0x30, 0x20, 0x10, 0x40}));
  const auto hatch = parse(1, hatch_brush(6, argb(255, 255, 0, 0), argb(255, 0, 0, 255)));
  ASSERT_TRUE(hatch);
  EXPECT_EQ(std::get<PlusHatch>(std::get<PlusBrush>(*hatch)).style, 6u);
  Bytes short_hatch = hatch_brush(6, 1, 2);
  short_hatch.pop_back();
  EXPECT_FALSE(parse(1, short_hatch));

  // Preset positions 1, NaN, 0: two stops, sorted.
  const Bytes preset = Fields{}.u32(3).f32(1).f32(kNaN).f32(0).u32(argb(255, 0, 0, 255)).u32(argb(255, 9, 9, 9))
                           .u32(argb(255, 255, 0, 0)).b;
  const auto linear = parse(1, linear_brush({0, 0, 10, 10}, 0, 0, 4, 0, preset));
  ASSERT_TRUE(linear);
  const auto& g = std::get<PlusLinearGradient>(std::get<PlusBrush>(*linear));
  ASSERT_EQ(g.stops.size(), 2u);
  EXPECT_EQ(g.stops[0], (GradientStop{0, {255, 0, 0, 255}}));
  EXPECT_EQ(g.stops[1], (GradientStop{1, {0, 0, 255, 255}}));
  // Blend factors between the start and end colours, halves away from zero.
  const Bytes blend = Fields{}.u32(2).f32(0).f32(0.5f).f32(0.25f).f32(0.5f).b;
  const auto blended = parse(1, linear_brush({0, 0, 10, 10}, argb(255, 0, 0, 0), argb(255, 255, 255, 255), 8, 0, blend));
  ASSERT_TRUE(blended);
  const auto& bg = std::get<PlusLinearGradient>(std::get<PlusBrush>(*blended));
  EXPECT_EQ(bg.stops[0].colour, (Color{64, 64, 64, 255}));
  EXPECT_EQ(bg.stops[1].colour, (Color{128, 128, 128, 255}));
  // A preset list that runs past the bytes, and a non-finite rectangle.
  EXPECT_FALSE(parse(1, linear_brush({0, 0, 10, 10}, 0, 0, 4, 0, Fields{}.u32(3).f32(0).f32(1).b)));
  EXPECT_FALSE(parse(1, linear_brush({0, kNaN, 10, 10}, 0, 0)));

  const auto radial = parse(1, path_gradient_brush(argb(255, 255, 255, 255), {5, 5}, {argb(255, 0, 0, 0)},
                                                   {{0, 0}, {20, 0}, {20, 10}, {0, 10}}));
  ASSERT_TRUE(radial);
  const auto& rg = std::get<PlusPathGradient>(std::get<PlusBrush>(*radial));
  EXPECT_EQ(rg.centre, (PointD{5, 5}));
  EXPECT_EQ(rg.radii, (PointD{10, 5}));
  EXPECT_EQ(rg.stops[1].colour, (Color{0, 0, 0, 255}));

  // A texture brush whose image is a nested metafile is rejected; a bitmap is kept.
  EXPECT_FALSE(parse(1, texture_brush(metafile_image(emf_file({emr_rectangle(0, 0, 10, 10)})))));
  const auto texture = parse(1, texture_brush(raw_image(1, 1, 4, 0x0026200A, {1, 2, 3, 4})));
  ASSERT_TRUE(texture);
  EXPECT_EQ(std::get<PlusTexture>(std::get<PlusBrush>(*texture)).bitmap->pixels, (Bytes{3, 2, 1, 4}));
}

TEST(PlusObjects, Pens) {
  const Bytes red = solid_brush(argb(255, 255, 0, 0));
  // Flags 0x0101 with a dash count of 3: the brush starts at 20 + 24 + 4 + 12 = 60.
  const Bytes optional = Fields{}.zeros(24).u32(3).zeros(12).b;
  const Bytes dashed = plus_pen(2, red, 0x0101, optional);
  ASSERT_EQ(dashed.size(), 60u + red.size());
  const auto pen = parse(2, dashed);
  ASSERT_TRUE(pen);
  EXPECT_EQ(std::get<PlusPen>(*pen).colour, (Color{255, 0, 0, 255}));
  EXPECT_EQ(std::get<PlusPen>(*pen).width, 2);
  for (const auto& [w, want] : std::vector<std::pair<float, double>>{{-2, 0}, {1e6f, 100'000}, {kNaN, 0}, {3.5f, 3.5}}) {
    const auto p = parse(2, plus_pen(w, red));
    ASSERT_TRUE(p);
    EXPECT_EQ(std::get<PlusPen>(*p).width, want) << w;
  }
  // A red-to-blue gradient pen takes the colour at 0.5.
  const auto gradient = parse(2, plus_pen(1, linear_brush({0, 0, 1, 1}, argb(255, 255, 0, 0), argb(255, 0, 0, 255))));
  ASSERT_TRUE(gradient);
  EXPECT_EQ(std::get<PlusPen>(*gradient).colour, (Color{128, 0, 128, 255}));
  // A custom cap size beyond the bytes leaves no brush; a count outside the bytes fails.
  EXPECT_FALSE(parse(2, plus_pen(1, red, 0x0800, Fields{}.u32(2'000'000).b)));
  EXPECT_FALSE(parse(2, plus_pen(1, {}, 0x0100)));
  EXPECT_FALSE(parse(2, Bytes(19, 0)));
}

TEST(PlusObjects, Paths) {
  using K = PathElement::Kind;
  const auto kinds = [](const std::optional<EmfPlusObject>& o) {
    std::vector<K> out;
    for (const auto& e : std::get<PlusPath>(*o).elements) out.push_back(e.kind);
    return out;
  };
  const auto curve = parse(3, plus_path({{0, 0}, {1, 1}, {2, 1}, {3, 0}}, {0, 3, 3, 3 | 0x80}));
  ASSERT_TRUE(curve);
  EXPECT_EQ(kinds(curve), (std::vector<K>{K::move_to, K::curve_to, K::close}));
  const auto short_curve = parse(3, plus_path({{0, 0}, {1, 1}, {2, 1}}, {0, 3, 3}));
  ASSERT_TRUE(short_curve);
  EXPECT_EQ(kinds(short_curve), (std::vector<K>{K::move_to, K::line_to, K::line_to}));
  const auto lines = parse(3, plus_path({{5, 5}, {6, 6}}, {1, 1 | 0x80}));
  ASSERT_TRUE(lines);
  EXPECT_EQ(kinds(lines), (std::vector<K>{K::line_to, K::line_to, K::close}));
  EXPECT_FALSE(parse(3, plus_path({{0, 0}}, {0}, 0x0800)));
  EXPECT_FALSE(parse(3, plus_path({{0, 0}}, {0}, 0x1000)));
  EXPECT_FALSE(parse(3, plus_path({{0, kNaN}}, {0})));
  Bytes no_types = plus_path({{0, 0}, {1, 1}}, {});
  EXPECT_FALSE(parse(3, no_types));
  // Compressed points are signed 16-bit.
  const auto small = parse(3, Fields{}.u32(0).u32(1).u32(0x4000).i16(-1).i16(7).u8(0).b);
  ASSERT_TRUE(small);
  EXPECT_EQ(std::get<PlusPath>(*small).elements[0].points[0], (PointD{-1, 7}));
}

std::optional<ClipPolygon> region_of(const Bytes& root) {
  const auto o = parse(4, plus_region(root));
  if (!o) return ClipPolygon{PointD{-1, -1}};  // marks a rejected region
  return std::get<PlusRegion>(*o).polygon;
}

TEST(PlusObjects, Regions) {
  const Bytes a = region_rect(0, 0, 10, 10), b = region_rect(5, 5, 10, 10), far = region_rect(20, 0, 5, 5);
  const auto both = region_of(region_combine(1, a, b));
  ASSERT_TRUE(both);
  ASSERT_EQ(both->size(), 4u);
  EXPECT_EQ(path_bounds(polyline_path(*both, true)), (ClipRect{5, 5, 10, 10}));
  const auto either = region_of(region_combine(2, a, far));
  ASSERT_TRUE(either);
  EXPECT_EQ(*either, rect_to_polygon(0, 0, 25, 10));
  EXPECT_EQ(*region_of(region_combine(3, a, b)), rect_to_polygon(0, 0, 10, 10));  // Xor: the left one
  EXPECT_EQ(*region_of(region_combine(0, a, b)), rect_to_polygon(5, 5, 15, 15));
  EXPECT_FALSE(region_of(region_combine(2, a, region_infinite())));
  EXPECT_EQ(*region_of(region_combine(1, region_infinite(), a)), rect_to_polygon(0, 0, 10, 10));
  EXPECT_TRUE(region_of(region_empty())->empty());
  // Negative sides are ordered.
  EXPECT_EQ(*region_of(region_rect(10, 10, -10, -5)), rect_to_polygon(0, 5, 10, 10));

  // Depth: the root is 0; a rectangle at depth 32 is accepted, at 33 the region is rejected.
  const auto nested = [](int depth) {
    Bytes node = region_rect(0, 0, 1, 1);
    for (int i = 0; i < depth; ++i) node = region_combine(1, region_infinite(), node);
    return node;
  };
  EXPECT_NE(*region_of(nested(32)), (ClipPolygon{PointD{-1, -1}}));
  EXPECT_EQ(*region_of(nested(33)), (ClipPolygon{PointD{-1, -1}}));
  // A path node whose path does not parse gives an empty polygon; an L-shaped path its box.
  EXPECT_TRUE(region_of(region_path(Fields{}.u32(0).u32(1).u32(0x0800).b))->empty());
  const Bytes l_shape = plus_path({{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}, {0, 1, 1, 1, 1, 1 | 0x80});
  EXPECT_EQ(*region_of(region_path(l_shape)), rect_to_polygon(0, 0, 10, 10));
  EXPECT_EQ(*region_of(Fields{}.u32(0x10000000).f32(0).b), (ClipPolygon{PointD{-1, -1}}));
  EXPECT_EQ(*region_of(Fields{}.u32(0x20000000).b), (ClipPolygon{PointD{-1, -1}}));
}

TEST(PlusObjects, FontsAndStringFormats) {
  const std::u16string long_name(100, u'a');
  const auto font = parse(6, plus_font(12, 3, 1, long_name));
  ASSERT_TRUE(font);
  EXPECT_EQ(std::get<PlusFont>(*font).family, std::string(64, 'a'));
  const auto trailing = parse(6, plus_font(10, 2, 0, std::u16string(u"Arial") + u'\0' + u'\0'));
  ASSERT_TRUE(trailing);
  EXPECT_EQ(std::get<PlusFont>(*trailing).family, "Arial");
  EXPECT_EQ(std::get<PlusFont>(*trailing).size_unit, 2u);
  EXPECT_FALSE(parse(6, plus_font(kNaN, 2, 0, u"Arial")));
  EXPECT_FALSE(parse(6, plus_font(10, 2, 0, u"Ab", 3)));  // a unit missing
  const auto format = parse(7, plus_string_format(0x1000, 2, 1));
  ASSERT_TRUE(format);
  EXPECT_EQ(std::get<PlusStringFormat>(*format).flags, 0x1000u);
  EXPECT_EQ(std::get<PlusStringFormat>(*format).alignment, 2u);
  EXPECT_EQ(std::get<PlusStringFormat>(*format).line_alignment, 1u);
  EXPECT_FALSE(parse(7, Bytes(19, 0)));
  for (std::uint8_t type : {0, 8, 9, 10, 127}) EXPECT_FALSE(parse(type, Bytes(64, 0))) << int(type);
}

TEST(PlusObjects, RecordDataHelpers) {
  const Bytes data = Fields{}.u32(0).u32(argb(1, 2, 3, 4)).u32(argb(5, 6, 7, 8)).u16(0).b;
  EXPECT_EQ(read_argb_list(data, 0, 0, 2), (std::vector<Color>{{2, 3, 4, 1}, {6, 7, 8, 5}}));
  EXPECT_FALSE(read_argb_list(data, 0, 0, 3));  // ends two bytes into the last colour
  EXPECT_EQ(read_argb_list(data, 0, 1, 1), std::vector<Color>{});
  EXPECT_EQ(read_palette_argb(Fields{}.u32(0).u32(1).u32(argb(9, 1, 2, 3)).b, 0, 1), (std::vector<Color>{{1, 2, 3, 9}}));
  const auto kept = drop_nonfinite_stops({{0, {}}, {NAN, {}}, {1, {}}});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].position, 1);
  const std::vector<GradientStop> stops{{0, {0, 0, 0, 255}}, {1, {255, 100, 0, 255}}};
  EXPECT_EQ(gradient_colour_at({}, 0.5), (Color{0, 0, 0, 0}));
  EXPECT_EQ(gradient_colour_at(stops, -1), (Color{0, 0, 0, 255}));
  EXPECT_EQ(gradient_colour_at(stops, 0.5), (Color{128, 50, 0, 255}));
  EXPECT_EQ(gradient_colour_at(stops, 2), (Color{255, 100, 0, 255}));
  EXPECT_EQ(gradient_colour_at(stops, NAN), (Color{255, 100, 0, 255}));
  // 100,000 points at most; short data or a NaN gives none.
  Fields many;
  for (int i = 0; i < 100'001; ++i) many.f32(1).f32(2);
  EXPECT_EQ(read_plus_points(many.b, 0, 200'000, false)->size(), 100'000u);
  EXPECT_FALSE(read_plus_points(Fields{}.f32(1).f32(2).b, 0, 2, false));
  EXPECT_FALSE(read_plus_points(Fields{}.f32(1).f32(kNaN).b, 0, 1, false));
  EXPECT_EQ(read_plus_points({}, 0, 0, false)->size(), 0u);
  EXPECT_EQ(read_plus_rects(Fields{}.i16(1).i16(2).i16(-3).i16(4).b, 0, 1, true),
            (std::vector<std::array<double, 4>>{{1, 2, -2, 6}}));
}

// ---- Player services ----

TEST(PlusPlayerServices, ColourFunctionFill) {
  PlayerState s;
  EXPECT_EQ(mapping_affine(s.mapping), PlusMatrix{});
  int calls = 0;
  const ColourFunction f = [&](double x, double) {
    ++calls;
    return Color{static_cast<std::uint8_t>(x), 0, 0, 255};
  };
  fill_with_colour_function(s, rect_path(0, 0, 256, 64), f);
  ASSERT_EQ(s.commands.size(), 1u);
  const auto& fill = std::get<draw::PatternFill>(s.commands[0]);
  EXPECT_EQ(fill.pattern->cell, 2);
  EXPECT_EQ(fill.pattern->width, 129u);
  EXPECT_EQ(fill.pattern->height, 33u);
  EXPECT_EQ(calls, 129 * 33);
  EXPECT_EQ(fill.pattern->pixels[0], 1);  // the first cell's centre
  // Degenerate fills record nothing.
  fill_with_colour_function(s, {PathElement::move(5, 5), PathElement::line(5, 5), PathElement::line(5, 5)}, f);
  fill_with_colour_function(s, {PathElement::move(5, 5)}, f);
  fill_with_colour_function(s, {}, f);
  EXPECT_EQ(s.commands.size(), 1u);
  // Under a polygon clip of fewer than 3 points nothing is sampled.
  s.clip_polygon = ClipPolygon{};
  fill_with_colour_function(s, rect_path(0, 0, 10, 10), f);
  EXPECT_EQ(calls, 129 * 33);
  // A mapping that scales by 2 maps the path first.
  PlayerState t;
  t.mapping.world = {2, 0, 0, 2, 0, 0};
  EXPECT_EQ(mapping_affine(t.mapping), (PlusMatrix{2, 0, 0, 2, 0, 0}));
  fill_with_pattern(t, rect_path(0, 0, 1, 1), std::make_shared<const PatternImage>());
  fill_with_pattern(t, {PathElement::move(0, 0)}, std::make_shared<const PatternImage>());
  ASSERT_EQ(t.commands.size(), 1u);
  EXPECT_EQ(std::get<draw::PatternFill>(t.commands[0]).path[2], PathElement::line(2, 2));
}

}  // namespace emfplus_test
}  // namespace quarvelin::metafile
