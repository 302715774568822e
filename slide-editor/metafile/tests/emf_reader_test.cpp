/*
 * Builds small EMF files in memory from single records and checks what emf_read makes of them:
 * either an error, or a picture holding the frame, the drawing commands and the player state left
 * at the end of the walk. Records act in file order on one player state, so an object has to be
 * created before it is selected, and selected before the record that draws with it. The tests
 * start with the header and the record walk, go on to the limits on points, commands, slots and
 * saved states, and end with pens, brushes, fonts, texts, bitmaps and clip regions.
 */
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "slide-editor/metafile/le_bytes.h"
#include "slide-editor/metafile/readers.h"
#include "slide-editor/metafile/tests/record_writer.h"

namespace quarvelin::metafile {
namespace {

using namespace testing;

// ADD_FAILURE marks the test as failed but does not end it, so the caller goes on with an empty
// picture and later checks may fail as well. Tests that expect an error call emf_read themselves.
PlayedPicture play(const Bytes& b) {
  auto r = emf_read(b);
  if (!r) {
    ADD_FAILURE() << "emf_read failed with " << static_cast<int>(r.error());
    return PlayedPicture{};
  }
  return std::move(*r);
}

std::size_t count_paths(const PlayerState& s) {
  std::size_t n = 0;
  for (const auto& c : s.commands) n += std::holds_alternative<draw::Path>(c) || std::holds_alternative<draw::PatternFill>(c);
  return n;
}

// The pointer goes into the commands of s. In first_text(play(...).player) the picture is a
// temporary, so the pointer is good only within that one expression; tests that look twice keep
// the picture in a variable.
const MetafileText* first_text(const PlayerState& s) {
  for (const auto& c : s.commands) {
    if (const auto* t = std::get_if<draw::Text>(&c)) return &t->text;
  }
  return nullptr;
}

const DecodedBitmap* first_bitmap(const PlayerState& s) {
  for (const auto& c : s.commands) {
    if (const auto* b = std::get_if<draw::Bitmap>(&c)) return &b->bitmap;
  }
  return nullptr;
}

TEST(EmfReader, HeaderChecks) {
  EXPECT_EQ(emf_read(Bytes(43, 0)).error(), MetafileError::BadHeader);
  Bytes not_emf(100, 0);
  not_emf[0] = 1;
  EXPECT_EQ(emf_read(not_emf).error(), MetafileError::BadHeader);
  EXPECT_EQ(emf_read(EmfHeader{}.bytes()).error(), MetafileError::NoRecords);
  EXPECT_EQ(emf_read(emf_file({})).error(), MetafileError::NoRecords);
  // A broken first record processes nothing.
  EXPECT_EQ(emf_read(emf_file(EmfHeader{}, {EmfRecord(9).i32(1).i32(1).done(10)}, false)).error(),
            MetafileError::NoRecords);
}

TEST(EmfReader, FirstRecordFollowsTheHeaderSize) {
  EmfHeader small;
  small.size = 80;
  EXPECT_TRUE(play(emf_file(small, {emr_two(9, 7, 7)})).player.window_ext_set);

  EmfHeader large;
  large.size = 108;
  large.written = 108;
  EXPECT_TRUE(play(emf_file(large, {emr_two(9, 7, 7)})).player.window_ext_set);
  // With Size 108 a record placed at 88 is skipped over.
  Bytes skipped = EmfHeader{}.bytes();
  // Raises the header's Size field to 108 while the buffer is still 88 bytes long, so the 20-byte
  // window record added next falls inside the claimed header. The walk has to begin at 108 with
  // the viewport record; had it begun at 88, window_ext_set would be true.
  put32(skipped, 4, 108);
  const Bytes inside = EmfRecord(9).i32(7).i32(7).u32(0).done();  // 20 bytes: 88 to 108
  skipped.insert(skipped.end(), inside.begin(), inside.end());
  const Bytes after = emr_two(12, 3, 4), eof = emf_eof();
  skipped.insert(skipped.end(), after.begin(), after.end());
  skipped.insert(skipped.end(), eof.begin(), eof.end());
  const auto played = play(skipped);
  EXPECT_FALSE(played.player.window_ext_set);
  EXPECT_EQ(played.player.mapping.viewport_org, (PointD{3, 4}));
}

TEST(EmfReader, WalkEndsAtBrokenRecordsAndKeepsWhatCame) {
  // The middle record claims a Size of 10, which is not a multiple of 4. The walk ends there
  // without an error: the first rectangle is kept and the second is never reached, hence one path.
  const auto played = play(emf_file(EmfHeader{}, {emr_rectangle(0, 0, 10, 10), EmfRecord(43).i32(0).done(10),
                                                  emr_rectangle(0, 0, 20, 20)}, false));
  EXPECT_EQ(count_paths(played.player), 1u);
  // Size not a multiple of 4, and past the end.
  EXPECT_EQ(count_paths(play(emf_file(EmfHeader{}, {emr_rectangle(0, 0, 1, 1), EmfRecord(43).done(26)}, false)).player), 1u);
  EXPECT_EQ(count_paths(play(emf_file(EmfHeader{}, {emr_rectangle(0, 0, 1, 1), EmfRecord(43).done(400)}, false)).player), 1u);
  // A too-short record and unknown types have no effect but count.
  const auto counted = emf_read(emf_file({EmfRecord(9).i32(5).done()}));
  // The record before this has room for one of its two coordinates. It changes nothing, yet it
  // counts as a record, so the result is a picture and not NoRecords.
  ASSERT_TRUE(counted);
  EXPECT_FALSE(counted->player.window_ext_set);
  EXPECT_TRUE(emf_read(emf_file({EmfRecord(70).u32(4).done()})));
  EXPECT_TRUE(emf_read(emf_file({EmfRecord(70).u32(8).u32(0x2B464D45).u32(0).u32(0).done()})));
  EXPECT_TRUE(emf_read(emf_file({EmfRecord(1234).done(), EmfRecord(1).done()})));
}

TEST(EmfReader, PictureFrames) {
  struct Case {
    const char* name;
    EmfHeader header;
    FrameKind kind;
    PointD origin, size, natural, px_per_mm;
    bool has_bounds;
  };
  // The scale expected when the header gives no device size in millimetres: 96 pixels an inch over
  // 25.4 mm, about 3.78 pixels per mm.
  const double d = 96 / 25.4;
  // Each header gives bounds, frame in hundredths of a millimetre, device size in pixels and
  // device size in millimetres. For "physical offset" the scale is 1000 / 250 = 4 and 500 / 250 =
  // 2 pixels per mm, so a frame of 25.4 by 12.7 mm at (1, 2) mm becomes 101.6 by 25.4 pixels at
  // (4, 4), or 72 by 36 points. A frame without width falls back to the bounds, and if those have
  // no width either the result is NoFrame.
  const std::vector<Case> cases = {
      {"physical 2540", {{0, 0, 10, 10}, {0, 0, 2540, 2540}, {1000, 1000}, {250, 250}}, FrameKind::Physical,
       {0, 0}, {101.6, 101.6}, {72, 72}, {4, 4}, true},
      {"physical offset", {{0, 0, 10, 10}, {100, 200, 2640, 1470}, {1000, 500}, {250, 250}}, FrameKind::Physical,
       {4, 4}, {101.6, 25.4}, {72, 36}, {4, 2}, true},
      {"device without scale", {{10, 20, 110, 70}, {0, 0, 2540, 2540}, {1000, 1000}, {0, 0}}, FrameKind::Device,
       {10, 20}, {100, 50}, {0, 0}, {d, d}, true},
      {"degenerate frame keeps its scale", {{10, 20, 110, 70}, {0, 0, 0, 2540}, {1000, 1000}, {250, 250}},
       FrameKind::Device, {10, 20}, {100, 50}, {0, 0}, {4, 4}, true},
      {"nothing", {{5, 5, 5, 9}, {0, 0, 0, 0}, {1000, 1000}, {250, 250}}, FrameKind::NoFrame, {0, 0}, {0, 0}, {0, 0},
       {4, 4}, false},
  };
  for (const auto& c : cases) {
    const auto p = play(emf_file(c.header, {emr_two(9, 1, 1)}));
    EXPECT_EQ(p.frame.kind, c.kind) << c.name;
    EXPECT_EQ(p.player.bounds.has_value(), c.has_bounds) << c.name;
    EXPECT_NEAR(p.player.mapping.px_per_mm.x, c.px_per_mm.x, 1e-9) << c.name;
    EXPECT_NEAR(p.player.mapping.px_per_mm.y, c.px_per_mm.y, 1e-9) << c.name;
    if (c.kind == FrameKind::NoFrame) continue;
    EXPECT_NEAR(p.frame.origin.x, c.origin.x, 1e-9) << c.name;
    EXPECT_NEAR(p.frame.origin.y, c.origin.y, 1e-9) << c.name;
    EXPECT_NEAR(p.frame.size.x, c.size.x, 1e-9) << c.name;
    EXPECT_NEAR(p.frame.size.y, c.size.y, 1e-9) << c.name;
    if (c.kind == FrameKind::Physical) {
      EXPECT_NEAR(p.frame.natural_size_pt.x, c.natural.x, 1e-9) << c.name;
      EXPECT_NEAR(p.frame.natural_size_pt.y, c.natural.y, 1e-9) << c.name;
    }
  }
}

TEST(EmfReader, PointListLimits) {
  struct Case {
    const char* name;
    Bytes record;
    std::size_t paths;
  };
  Bytes huge_count = emr_points(4, {{0, 0}, {1, 1}}, 2'000'001);
  // Three points need 28 + 3 * 8 = 52 bytes. Cutting the record to 48 leaves 20 bytes, two and a
  // half points, and its Size field is rewritten to match, so the record is well formed and just
  // the point count is wrong. No part of such a list is drawn.
  Bytes two_and_half = emr_points(4, {{0, 0}, {5, 5}, {9, 9}});
  two_and_half.resize(48);
  put32(two_and_half, 4, 48);
  // A poly-polygon becomes one path however many polygons it holds. Its limit applies to the sum
  // of the counts: 1,000,000 and 1,000,001 are each within 2,000,000, but together they are over
  // it.
  const std::vector<Case> cases = {
      {"polyline", emr_points(4, {{0, 0}, {10, 10}}), 1},
      {"polyline16", emr_points(87, {{0, 0}, {10, -10}}), 1},
      {"count 2,000,001", huge_count, 0},
      {"count 3 in room for 2.5", two_and_half, 0},
      {"no points", emr_points(3, {}), 0},
      {"polygon", emr_points(3, {{0, 0}, {10, 0}, {10, 10}}), 1},
      {"polybezier", emr_points(2, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}), 1},
      {"polypolygon", emr_poly_poly(8, {3, 3}, {{0, 0}, {1, 0}, {1, 1}, {5, 5}, {6, 5}, {6, 6}}), 1},
      {"polypolyline16", emr_poly_poly(90, {2, 2}, {{0, 0}, {1, 0}, {5, 5}, {6, 5}}), 1},
      {"polypolygon over 2,000,000 in total", emr_poly_poly(8, {1'000'000, 1'000'001}, {{0, 0}, {1, 1}}), 0},
      {"polypolygon points missing", emr_poly_poly(8, {3, 3}, {{0, 0}, {1, 0}, {1, 1}}), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(count_paths(play(emf_file({c.record})).player), c.paths) << c.name;
}

TEST(EmfReader, SimpleRecords) {
  struct Case {
    const char* name;
    Bytes record;
    std::function<bool(const PlayerState&)> holds;
  };
  // Each record is played alone, and its predicate looks at the state left behind. Colours are
  // stored with red in the lowest byte, so 0xFF332211 reads as (0x11, 0x22, 0x33) with alpha fixed
  // at 255. Modifying the world transform with mode 1 resets it to the identity and ignores the
  // six numbers given.
  const std::vector<Case> cases = {
      {"window ext", emr_two(9, 300, -200),
       [](const PlayerState& s) { return s.window_ext_set && s.mapping.window_ext == PointD{300, -200}; }},
      {"window org", emr_two(10, 5, 6), [](const PlayerState& s) { return s.mapping.window_org == PointD{5, 6}; }},
      {"viewport ext", emr_two(11, 7, 8),
       [](const PlayerState& s) { return s.viewport_ext_set && s.mapping.viewport_ext == PointD{7, 8}; }},
      {"viewport org", emr_two(12, 9, 10), [](const PlayerState& s) { return s.mapping.viewport_org == PointD{9, 10}; }},
      {"map mode stored whatever it is", emr_one(17, 99), [](const PlayerState& s) { return s.mapping.map_mode == 99; }},
      {"bk mode opaque", emr_one(18, 2), [](const PlayerState& s) { return s.bk_opaque; }},
      {"bk mode transparent", emr_one(18, 1), [](const PlayerState& s) { return !s.bk_opaque; }},
      {"winding", emr_one(19, 2), [](const PlayerState& s) { return !s.even_odd; }},
      {"alternate", emr_one(19, 1), [](const PlayerState& s) { return s.even_odd; }},
      {"rop2", emr_one(20, 11), [](const PlayerState& s) { return s.rop2 == 11; }},
      {"text align", emr_one(22, 24), [](const PlayerState& s) { return s.text_align == 24; }},
      {"text colour ignores the fourth byte", emr_one(24, 0xFF332211),
       [](const PlayerState& s) { return s.text_colour == Color{0x11, 0x22, 0x33, 255}; }},
      {"bk colour", emr_one(25, 0x00030201), [](const PlayerState& s) { return s.bk_colour == Color{1, 2, 3, 255}; }},
      {"move to", emr_two(27, 40, 50), [](const PlayerState& s) { return s.current_position == PointD{40, 50}; }},
      {"save dc", EmfRecord(33).done(), [](const PlayerState& s) { return s.saved_dcs.size() == 1; }},
      {"intersect clip", emr_box(30, 0, 0, 10, 10), [](const PlayerState& s) { return s.clip.rects().size() == 1; }},
      {"set world transform",
       EmfRecord(35).f32(2).f32(0).f32(0).f32(3).f32(4).f32(5).done(),
       [](const PlayerState& s) { return s.mapping.world == WorldTransform{2, 0, 0, 3, 4, 5}; }},
      {"modify world transform identity", EmfRecord(36).f32(2).f32(0).f32(0).f32(3).f32(4).f32(5).u32(1).done(),
       [](const PlayerState& s) { return s.mapping.world == WorldTransform{}; }},
      {"begin path", EmfRecord(59).done(), [](const PlayerState& s) { return s.in_path; }},
      {"pen object", emr_create_pen(3, 0, 2, 0xFF),
       [](const PlayerState& s) { return s.objects.size() > 3 && std::holds_alternative<PenState>(s.objects[3]); }},
  };
  for (const auto& c : cases) EXPECT_TRUE(c.holds(play(emf_file({c.record})).player)) << c.name;

  // Shapes: each draws one filled-and-stroked (or stroked) path with the stock objects.
  for (const auto& shape : {emr_box(42, 0, 0, 10, 10), emr_rectangle(0, 0, 10, 10),
                            EmfRecord(44).i32(0).i32(0).i32(10).i32(10).i32(2).i32(2).done(),
                            EmfRecord(45).i32(0).i32(0).i32(10).i32(10).i32(10).i32(5).i32(0).i32(5).done(),
                            EmfRecord(46).i32(0).i32(0).i32(10).i32(10).i32(10).i32(5).i32(0).i32(5).done(),
                            EmfRecord(47).i32(0).i32(0).i32(10).i32(10).i32(10).i32(5).i32(0).i32(5).done(),
                            emr_two(54, 10, 10)}) {
    EXPECT_EQ(count_paths(play(emf_file({shape})).player), 1u) << "type " << le32(shape, 0);
  }
  // A bracket collects the shapes, then fills the path once.
  const auto bracket = play(emf_file({EmfRecord(59).done(), emr_rectangle(0, 0, 5, 5), emr_two(27, 0, 0),
                                      emr_two(54, 5, 5), EmfRecord(61).done(), EmfRecord(60).done(),
                                      EmfRecord(63).done()}));
  // A single command shows that the shapes inside the bracket did not draw themselves. The
  // rectangle and the closed line must both be in its path, which together makes at least eight
  // elements.
  ASSERT_EQ(bracket.player.commands.size(), 1u);
  EXPECT_GE(std::get<draw::Path>(bracket.player.commands[0]).path.size(), 8u);
  // Restore, select and delete reach the player.
  const auto objects = play(emf_file({emr_brush(2, 0, 0x0000FF), emr_select(2), EmfRecord(33).done(),
                                      emr_select(0x80000005), emr_one(34, -1), emr_one(40, 2)}));
  // Brush 2 is selected and saved, then replaced by a stock object, which the high bit of the
  // handle marks. Restoring with -1 brings the red brush back. The delete that follows empties the
  // slot but leaves the current brush as it is, so both checks hold at the end.
  EXPECT_EQ(objects.player.brush.colour, (Color{255, 0, 0, 255}));
  EXPECT_TRUE(std::holds_alternative<EmptySlot>(objects.player.objects[2]));
}

TEST(EmfReader, StopsAtTheCommandLimitUnderOneSharedClip) {
  Bytes b = EmfHeader{}.bytes();
  EmfRecord clip(75);
  // A region of 64 rectangles: the data size is the 32-byte region header plus 16 bytes for each
  // one. Mode 5 replaces the current clip. The rectangles are 5 wide and 10 apart, so no two touch
  // and all 64 stay separate.
  clip.u32(32 + 16 * 64).u32(5).u32(32).u32(1).u32(64).u32(16 * 64).zeros(16);
  for (int i = 0; i < 64; ++i) clip.i32(i * 10).i32(0).i32(i * 10 + 5).i32(100);
  const Bytes c = clip.done();
  b.insert(b.end(), c.begin(), c.end());
  const Bytes line = emr_two(54, 50, 50), back = emr_two(54, 0, 0);
  for (int i = 0; i < 200'001; ++i) {
    const Bytes& r = i % 2 ? back : line;
    b.insert(b.end(), r.begin(), r.end());
  }
  const Bytes e = emf_eof();
  b.insert(b.end(), e.begin(), e.end());
  const auto played = play(b);
  EXPECT_TRUE(played.player.stop);
  ASSERT_EQ(played.player.commands.size(), kMaxCommands);
  const auto* shared = command_clip(played.player.commands.front()).list_identity();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(command_clip(played.player.commands.front()).rects().size(), 64u);
  // The same identity for every command means that they share one rectangle list; a copy for each
  // would multiply 64 rectangles by the command count. ASSERT stops at the first mismatch, where
  // EXPECT could report one failure per command.
  for (const auto& cmd : played.player.commands) ASSERT_EQ(command_clip(cmd).list_identity(), shared);
}

// The player's limits reached through records: object slots, saved states, the path bracket.
TEST(EmfReader, PlayerLimitsThroughRecords) {
  // Slot 4095 is the highest accepted and stretches the table to 4096 entries. The pen for slot
  // 4096 is ignored, and the read still succeeds.
  const auto slots = play(emf_file({emr_create_pen(4095, 0, 1, 0), emr_create_pen(4096, 0, 1, 0)}));
  EXPECT_EQ(slots.player.objects.size(), 4096u);
  EXPECT_TRUE(std::holds_alternative<PenState>(slots.player.objects[4095]));

  Bytes saves = EmfHeader{}.bytes();
  const Bytes save = EmfRecord(33).done(), after = emr_rectangle(0, 0, 5, 5);
  // One save more than the limit. The last one is not stored but sets stop, so the rectangle after
  // it is not drawn. The file has no end record, which does not make the read fail.
  for (int i = 0; i < 1025; ++i) saves.insert(saves.end(), save.begin(), save.end());
  saves.insert(saves.end(), after.begin(), after.end());
  const auto saved = play(saves);
  EXPECT_EQ(saved.player.saved_dcs.size(), kMaxSavedDcs);
  EXPECT_TRUE(saved.player.stop);
  EXPECT_TRUE(saved.player.commands.empty());  // the walk ended at the 1025th SaveDC

  // A bracket keeps at most 2,000,000 elements: one polyline of 2,000,000 points fills it.
  EmfRecord big(6);
  big.zeros(16).u32(2'000'000);
  big.zeros(std::size_t{8} * 2'000'000);
  Bytes bracket = EmfHeader{}.bytes();
  // The line after the polyline must add nothing to the full bracket. The path is never ended
  // here, so its elements stay in player.path, where they can be counted.
  for (const Bytes& r : {EmfRecord(59).done(), big.done(), emr_two(54, 1, 1)}) bracket.insert(bracket.end(), r.begin(), r.end());
  const auto filled = play(bracket);
  EXPECT_EQ(filled.player.path.size(), kMaxBracketElements);
}

// ---- Object, text, bitmap and clip records ----

TEST(EmfRecords, Pens) {
  struct Case {
    const char* name;
    Bytes record;
    double width;
    std::uint32_t style;
  };
  // An extended pen without the 0x00010000 bit is cosmetic and gets width 0 whatever the record
  // says. With that bit the width is kept, and the low part becomes the style, so 0x00010001 gives
  // 1. A null brush turns the pen into style 5, which draws no line. The plain create record does
  // none of this and keeps even a negative width.
  const std::vector<Case> cases = {
      {"cosmetic", emr_ext_create_pen(1, 0x00000000, 5, 0, 0), 0, 0},
      {"geometric", emr_ext_create_pen(1, 0x00010000, 5, 0, 0), 5, 0},
      {"geometric dash", emr_ext_create_pen(1, 0x00010001, 7, 0, 0), 7, 1},
      {"null brush", emr_ext_create_pen(1, 0x00010002, 5, 1, 0), 5, 5},
      {"create pen keeps the style whole", emr_create_pen(1, 0x00010005, -3, 0), -3, 0x00010005},
  };
  for (const auto& c : cases) {
    const auto p = play(emf_file({c.record}));
    ASSERT_GT(p.player.objects.size(), 1u) << c.name;
    const auto* pen = std::get_if<PenState>(&p.player.objects[1]);
    ASSERT_NE(pen, nullptr) << c.name;
    EXPECT_EQ(pen->width, c.width) << c.name;
    EXPECT_EQ(pen->style, c.style) << c.name;
  }
  const auto coloured = play(emf_file({emr_ext_create_pen(1, 0, 1, 0, 0x00112233)}));
  EXPECT_EQ(std::get<PenState>(coloured.player.objects[1]).colour, (Color{0x33, 0x22, 0x11, 255}));
}

TEST(EmfRecords, Brushes) {
  const auto hatched = play(emf_file({emr_brush(1, 2, 0x0000FF00, 3)}));
  const auto& b = std::get<BrushState>(hatched.player.objects[1]);
  EXPECT_EQ(b.hatch, 3u);
  EXPECT_EQ(b.colour, (Color{0, 255, 0, 255}));
  EXPECT_EQ(std::get<BrushState>(play(emf_file({emr_brush(1, 0, 0, 3)})).player.objects[1]).hatch, 0u);
  // A 20-byte hatched brush has no hatch field.
  EXPECT_EQ(std::get<BrushState>(play(emf_file({EmfRecord(39).u32(1).u32(2).u32(0).done()})).player.objects[1]).hatch, 0u);

  // The offsets count from the start of the record: 8 bytes of type and size and six fields of 4
  // bytes put the header at 32, with the bits right behind it. The third parameter picks the
  // record type and the fourth the colour usage.
  const auto pattern_record = [](std::int32_t w, std::int32_t h, std::uint32_t type, std::uint32_t usage) {
    DibBuilder dib;
    dib.width = w, dib.height = h, dib.bit_count = 24;
    dib.rows.assign(static_cast<std::size_t>(h), Bytes(static_cast<std::size_t>(3 * w), 0x80));
    const Bytes header = dib.header(), bits = dib.bits();
    EmfRecord r(type);
    r.u32(1).u32(usage).u32(32).u32(static_cast<std::uint32_t>(header.size()));
    r.u32(32 + static_cast<std::uint32_t>(header.size())).u32(static_cast<std::uint32_t>(bits.size()));
    return r.bytes(header).bytes(bits).done();
  };
  // recolour is expected for type 93 with any pattern, and for type 94 only with usage 1; the same
  // 4 by 2 pattern with usage 0 keeps its own colours.
  const auto mono = play(emf_file({pattern_record(8, 8, 93, 0)}));
  const auto& mb = std::get<BrushState>(mono.player.objects[1]);
  ASSERT_TRUE(mb.pattern);
  EXPECT_TRUE(mb.pattern->recolour);
  const auto dib = play(emf_file({pattern_record(4, 2, 94, 0)}));
  ASSERT_TRUE(std::get<BrushState>(dib.player.objects[1]).pattern);
  EXPECT_FALSE(std::get<BrushState>(dib.player.objects[1]).pattern->recolour);
  EXPECT_TRUE(std::get<BrushState>(play(emf_file({pattern_record(4, 2, 94, 1)})).player.objects[1]).pattern->recolour);
  // 256 is the largest pattern side; 257 makes no brush.
  EXPECT_TRUE(std::holds_alternative<BrushState>(play(emf_file({pattern_record(256, 1, 94, 0)})).player.objects[1]));
  const auto too_wide = play(emf_file({pattern_record(257, 1, 94, 0)}));
  EXPECT_TRUE(too_wide.player.objects.size() < 2 || std::holds_alternative<EmptySlot>(too_wide.player.objects[1]));
}

TEST(EmfRecords, Fonts) {
  struct Case {
    const char* name;
    FontFields fields;
    std::uint16_t weight;
    std::string face;
    std::uint8_t charset;
    std::uint8_t pitch_family = 0;
  };
  FontFields negative;
  negative.weight = -5;
  FontFields heavy;
  heavy.weight = 1200;
  FontFields full;
  full.face = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef";
  FontFields spaced;
  spaced.face = u" Arial ";
  FontFields short_record;
  // In a font record of 36 bytes the charset, at offset 35, is the last byte that fits. Pitch and
  // family and the face name lie behind it, so they must come out as 0 and empty although both are
  // set here.
  short_record.charset = 204;
  short_record.pitch_family = 0x12;  // cut off with the face
  short_record.size = 36;
  FontFields roman;
  roman.face = u"Old Roman";
  roman.pitch_family = 0x12;
  const std::vector<Case> cases = {
      {"negative weight", negative, 0, "Arial", 0},
      {"weight above 1000", heavy, 1000, "Arial", 0},
      {"32 units without a terminator", full, 400, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef", 0},
      {"trimmed", spaced, 400, "Arial", 0},
      {"size 36: charset, no face", short_record, 400, "", 204},
      {"pitch and family", roman, 400, "Old Roman", 0, 0x12},
  };
  for (const auto& c : cases) {
    const auto p = play(emf_file({emr_font(c.fields)}));
    const auto* f = std::get_if<std::shared_ptr<const FontSpec>>(&p.player.objects[1]);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ((*f)->weight, c.weight) << c.name;
    EXPECT_EQ((*f)->face, c.face) << c.name;
    EXPECT_EQ((*f)->charset, c.charset) << c.name;
    EXPECT_EQ((*f)->pitch_family, c.pitch_family) << c.name;
    EXPECT_EQ((*f)->height, -12.0f) << c.name;
  }
  // Size 16: the height alone.
  const auto minimal = play(emf_file({EmfRecord(82).u32(1).i32(30).done()}));
  const auto& mf = std::get<std::shared_ptr<const FontSpec>>(minimal.player.objects[1]);
  EXPECT_EQ(mf->height, 30.0f);
  EXPECT_EQ(mf->weight, 0);
  EXPECT_EQ(mf->face, "");
}

TEST(EmfRecords, Texts) {
  // 20,000 characters claimed with room for 16,384.
  std::u16string many(16'384, u'x');
  // A count above 16,384 is limited to that number, and the characters present are enough for it,
  // so text comes out. Below the limit the claim has to be covered in full: 9 characters with room
  // for 2 give none.
  const auto capped = play(emf_file({emr_text(true, 0, 0, many, 0x100, {}, 20'000)}));
  ASSERT_NE(first_text(capped.player), nullptr);
  EXPECT_EQ(first_text(capped.player)->text.size(), 16'384u);
  EXPECT_EQ(first_text(play(emf_file({emr_text(true, 0, 0, u"hi", 0x110)})).player), nullptr);
  // Room for fewer characters than claimed: nothing.
  EXPECT_EQ(first_text(play(emf_file({emr_text(true, 0, 0, u"hi", 0x100, {}, 9)})).player), nullptr);

  const auto spaced = play(emf_file({emr_text(true, 0, 0, u"abc", 0x100, {4, 5, 6})}));
  EXPECT_EQ(first_text(spaced.player)->advances, (std::vector<float>{4, 5, 6}));
  Bytes short_dx = emr_text(true, 0, 0, u"abc", 0x100, {4, 5});
  EXPECT_TRUE(first_text(play(emf_file({short_dx})).player)->advances.empty());
  // ETO_PDY: pairs, the horizontal value used.
  const auto pairs = play(emf_file({emr_text(true, 0, 0, u"ab", 0x2100, {4, 99, 5, 99})}));
  EXPECT_EQ(first_text(pairs.player)->advances, (std::vector<float>{4, 5}));

  // 8-bit text: charset 0 without a font, the font's charset with one.
  const auto ansi = play(emf_file({emr_text(false, 0, 0, u"\x80", 0x100)}));
  // Byte 0x80 is the euro sign in Windows-1252, which charset 0 selects. Below, charset 204
  // selects Windows-1251, where 0xC0 is the Cyrillic capital A; that needs the font to be created
  // and selected before the text record.
  EXPECT_EQ(first_text(ansi.player)->text, "\u20AC");
  FontFields cyrillic;
  cyrillic.charset = 204;
  cyrillic.pitch_family = 0x31;
  const auto ru = play(emf_file({emr_font(cyrillic), emr_select(1), emr_text(false, 0, 0, u"\xC0", 0x100)}));
  EXPECT_EQ(first_text(ru.player)->text, "\u0410");
  EXPECT_EQ(first_text(ru.player)->pitch_family, 0x31);  // the kind of face the text asks for
  // With a rectangle (no ETO_NO_RECT) and ETO_CLIPPED.
  const auto boxed = play(emf_file({emr_text(true, 10, 20, u"a", 0x4)}));
  ASSERT_NE(first_text(boxed.player), nullptr);
  EXPECT_TRUE(first_text(boxed.player)->rect.has_value());

  // Small text: 3 bytes with ETO_SMALL_CHARS, 6 bytes without.
  const Bytes small_chars = EmfRecord(108).i32(0).i32(0).u32(3).u32(0x300).zeros(12).u8('a').u8('b').u8('c').done();
  EXPECT_EQ(first_text(play(emf_file({small_chars})).player)->text, "abc");
  // Without the 0x200 option each character takes two bytes, so three need 6. The next record
  // claims three with room for one and gives no text, and the last one holds glyph numbers, which
  // are not characters.
  const Bytes wide = EmfRecord(108).i32(0).i32(0).u32(3).u32(0x100).zeros(12).u16('x').u16('y').u16('z').done();
  EXPECT_EQ(first_text(play(emf_file({wide})).player)->text, "xyz");
  const Bytes cut = EmfRecord(108).i32(0).i32(0).u32(3).u32(0x100).zeros(12).u16('x').done();
  EXPECT_EQ(first_text(play(emf_file({cut})).player), nullptr);
  const Bytes glyphs = EmfRecord(108).i32(0).i32(0).u32(1).u32(0x110).zeros(12).u16('x').done();
  EXPECT_EQ(first_text(play(emf_file({glyphs})).player), nullptr);
}

// Pixels are stored blue, green, red, so the red channel of row y is y * 10 and shows which row
// was read. Heights up to 26 keep that value within a byte.
DibBuilder rows_dib(int w, int h, bool top_down) {
  DibBuilder d;
  d.width = w, d.height = top_down ? -h : h, d.bit_count = 24;
  for (int y = 0; y < h; ++y) {
    Bytes row;
    for (int x = 0; x < w; ++x) row.insert(row.end(), {0, 0, static_cast<std::uint8_t>(y * 10)});
    d.rows.push_back(row);
  }
  return d;
}

TEST(EmfRecords, Bitmaps) {
  // StretchDIBits.
  const auto stretched = play(emf_file({emr_stretch_dibits(rows_dib(2, 3, false), 0, 0, 20, 30)}));
  ASSERT_NE(first_bitmap(stretched.player), nullptr);
  EXPECT_EQ(first_bitmap(stretched.player)->width, 2u);
  EXPECT_EQ(first_bitmap(stretched.player)->height, 3u);

  // BitBlt: PATCOPY fills without a bitmap; SRCCOPY with a bits size of 0 draws nothing.
  const Bytes patcopy = EmfRecord(76).zeros(16).i32(0).i32(0).i32(10).i32(10).u32(0x00F00021).done();
  // PATCOPY paints with the brush alone, so a record that ends right after the raster operation,
  // with no source fields, still fills one path.
  EXPECT_EQ(count_paths(play(emf_file({patcopy})).player), 1u);
  const Bytes srccopy = EmfRecord(76).zeros(16).i32(0).i32(0).i32(10).i32(10).u32(0x00CC0020).zeros(60).done();
  EXPECT_TRUE(play(emf_file({srccopy})).player.commands.empty());

  // SetDIBitsToDevice: ySrc 10 with iStartScan 4 reads from row 6.
  const DibBuilder tall = rows_dib(1, 10, true);
  // The fixed part is 76 bytes: type and size 8, bounds 16, six position and size values 24, two
  // offset and length pairs 16, then usage, first scan and scan count 12. Header and bits follow
  // it in that order. Row 6 of the bitmap carries red 60.
  const auto dibits = [&](std::int32_t cx, std::int32_t cy) {
    const Bytes header = tall.header(), bits = tall.bits();
    EmfRecord r(80);
    r.zeros(16).i32(0).i32(0).i32(0).i32(10).i32(cx).i32(cy);
    r.u32(76).u32(static_cast<std::uint32_t>(header.size()));
    r.u32(76 + static_cast<std::uint32_t>(header.size())).u32(static_cast<std::uint32_t>(bits.size()));
    r.u32(0).u32(4).u32(10);
    return r.bytes(header).bytes(bits).done();
  };
  const auto row6 = play(emf_file({dibits(1, 1)}));
  ASSERT_NE(first_bitmap(row6.player), nullptr);
  EXPECT_EQ(first_bitmap(row6.player)->height, 1u);
  EXPECT_EQ(first_bitmap(row6.player)->pixels[0], 60);
  EXPECT_TRUE(play(emf_file({dibits(0, 1)})).player.commands.empty());

  // AlphaBlend: without AC_SRC_ALPHA the pixel's own alpha byte is ignored.
  DibBuilder argb;
  argb.width = 1, argb.height = 1, argb.bit_count = 32;
  argb.rows = {{10, 20, 30, 0}};
  // The bitmap header starts at 108, after the fixed part of the record. The four single bytes are
  // the blend function: operation, flags, constant alpha and format, where format 1 asks for the
  // pixel's own alpha.
  const auto blend = [&](std::uint8_t alpha, std::uint8_t format) {
    const Bytes header = argb.header(), bits = argb.bits();
    EmfRecord r(114);
    r.zeros(16).i32(0).i32(0).i32(10).i32(10).u8(0).u8(0).u8(alpha).u8(format).i32(0).i32(0).zeros(32);
    r.u32(108).u32(static_cast<std::uint32_t>(header.size()));
    r.u32(108 + static_cast<std::uint32_t>(header.size())).u32(static_cast<std::uint32_t>(bits.size()));
    r.i32(1).i32(1);
    return r.bytes(header).bytes(bits).done();
  };
  const auto constant = play(emf_file({blend(128, 0)}));
  ASSERT_NE(first_bitmap(constant.player), nullptr);
  EXPECT_NEAR(first_bitmap(constant.player)->pixels[3], 128, 1);
  // The pixel's alpha byte is 0. With format 0 it had no effect and the constant 128 became the
  // alpha; with format 1 it makes the pixel fully transparent although the constant is 255.
  const auto per_pixel = play(emf_file({blend(255, 1)}));
  ASSERT_NE(first_bitmap(per_pixel.player), nullptr);
  EXPECT_EQ(first_bitmap(per_pixel.player)->pixels[3], 0);
}

TEST(EmfRecords, ClipRegions) {
  const auto reset = play(emf_file({emr_box(30, 0, 0, 10, 10), EmfRecord(75).u32(0).u32(1).done()}));
  EXPECT_TRUE(reset.player.clip.is_unbounded());

  EmfRecord many(75);
  many.u32(32 + 16 * 100).u32(5).u32(32).u32(1).u32(100).u32(1600).zeros(16);
  // The rectangles are 1 wide and 3 apart, so they cannot merge, and the 64 found below come from
  // the limit on a clip list.
  for (int i = 0; i < 100; ++i) many.i32(i * 3).i32(0).i32(i * 3 + 1).i32(5);
  const auto capped = play(emf_file({many.done()}));
  EXPECT_EQ(capped.player.clip.rects().size(), 64u);

  const auto none = play(emf_file({emr_clip_region(5, {{0, 0, 5, 5}, {6, 0, 9, 5}}, 2, 40)}));
  EXPECT_TRUE(none.player.clip.is_empty_list());
  const auto copied = play(emf_file({emr_clip_region(5, {{0, 0, 5, 5}})}));
  EXPECT_EQ(copied.player.clip.rects().size(), 1u);
  // Not RDH_RECTANGLES, and a rectangle past the record: no effect.
  Bytes other = emr_clip_region(5, {{0, 0, 5, 5}});
  // Offset 20 is the type field of the region header, which begins at 16 behind the record's type,
  // size, data size and mode.
  put32(other, 20, 2);
  EXPECT_TRUE(play(emf_file({other})).player.clip.is_unbounded());
  Bytes cut = emr_clip_region(5, {{0, 0, 5, 5}, {6, 0, 9, 5}});
  // Removes the second rectangle while the region header still counts two. The record's Size is
  // rewritten so that the walk accepts it, and then the whole region is ignored; the first
  // rectangle is not used on its own.
  cut.resize(cut.size() - 16);
  put32(cut, 4, static_cast<std::uint32_t>(cut.size()));
  EXPECT_TRUE(play(emf_file({cut})).player.clip.is_unbounded());
}

}  // namespace
}  // namespace quarvelin::metafile
