/*
 * Builds small metafiles in memory, record by record, runs them through wmf_read and checks the
 * resulting player state, commands and page frame. The header tests call wmf_read themselves
 * because they expect errors; the others go through play, which turns a read error into a test
 * failure. Operands are written in file order, which puts Y before X and bottom before left, so
 * they read backwards compared with the expected points; polygon points are the exception, stored
 * X first. Several tests judge drawing by the number of commands, since ignored or hidden records
 * leave none.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "slide-editor/metafile/readers.h"
#include "slide-editor/metafile/tests/record_writer.h"

namespace quarvelin::metafile {
namespace wmf_reader_test {

using namespace testing;

// ADD_FAILURE does not stop the test, so a failed read hands back an empty picture and the caller
// goes on with it.
PlayedPicture play(const Bytes& b) {
  auto r = wmf_read(b);
  if (!r) {
    ADD_FAILURE() << "wmf_read failed with " << static_cast<int>(r.error());
    return PlayedPicture{};
  }
  return std::move(*r);
}

const MetafileText* first_text(const PlayerState& s) {
  for (const auto& c : s.commands) {
    if (const auto* t = std::get_if<draw::Text>(&c)) return &t->text;
  }
  return nullptr;
}

void expect_point(PointD got, PointD want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}

const Bytes kWindowExt = wmf_rec(0x020C, {-500, 1000});  // Y, X
const Bytes kMapAnisotropic = wmf_rec(0x0103, {8});
const Bytes kLine = wmf_rec(0x0213, {10, 10});

TEST(WmfReader, Headers) {
  // A bare key, and a key with 13 bytes in all, are shorter than the 14 bytes that the box needs.
  EXPECT_EQ(wmf_read(Fields{}.u32(0x9AC6CDD7).b).error(), MetafileError::BadHeader);
  EXPECT_EQ(wmf_read(Fields{}.u32(0x9AC6CDD7).zeros(9).b).error(), MetafileError::BadHeader);
  // A header size of 8 words is under the minimum of 9, and the valid record behind it must not
  // rescue the file.
  Bytes eight = wmf_header(8);
  const Bytes line = kLine;
  eight.insert(eight.end(), line.begin(), line.end());
  EXPECT_EQ(wmf_read(eight).error(), MetafileError::BadHeader);
  EXPECT_EQ(wmf_read(wmf_file(std::nullopt, {})).error(), MetafileError::NoRecords);
  // A stated size of 2 words cannot even hold the 6-byte record header, so the walk stops before
  // counting the record.
  EXPECT_EQ(wmf_read(wmf_file(std::nullopt, {WmfRecord(0x0213).i16(1).i16(1).done(2)}, false)).error(),
            MetafileError::NoRecords);
  // A placeable header of 14 or 15 bytes is read (Inch 1440) but no standard header follows it.
  Bytes fourteen = wmf_placeable({});
  fourteen.resize(14);
  EXPECT_EQ(wmf_read(fourteen).error(), MetafileError::BadHeader);
}

TEST(WmfReader, PlaceablePages) {
  struct Case {
    const char* name;
    Placeable placeable;
    std::vector<Bytes> records;
    FrameKind kind;
    PointD origin, size, natural;
  };
  // The box of 1440 by 720 units at 1440 units an inch is 1 by 0.5 inch, so 72 by 36 points; 2880
  // units an inch halves that. Under MM_TEXT one unit is one device unit, so the frame becomes
  // 1440 by 720 while the natural size stays. The viewport record holds Y first, so {360, 720}
  // means 720 wide. The last row has left equal to right, which leaves no page.
  const std::vector<Case> cases = {
      {"inch 1440", {0, 0, 1440, 720, 1440}, {kLine}, FrameKind::Physical, {0, 0}, {72, 36}, {72, 36}},
      {"inch 0 counts as 1440", {0, 0, 1440, 720, 0}, {kLine}, FrameKind::Physical, {0, 0}, {72, 36}, {72, 36}},
      {"inch 2880", {0, 0, 1440, 720, 2880}, {kLine}, FrameKind::Physical, {0, 0}, {36, 18}, {36, 18}},
      {"mapped through MM_TEXT", {0, 0, 1440, 720, 1440}, {wmf_rec(0x0103, {1})}, FrameKind::Physical, {0, 0},
       {1440, 720}, {72, 36}},
      {"viewport set by the file", {0, 0, 1440, 720, 1440}, {wmf_rec(0x020E, {360, 720})}, FrameKind::Physical,
       {0, 0}, {720, 360}, {72, 36}},
      {"no size: read as a plain file", {100, 0, 100, 720, 1440}, {kWindowExt}, FrameKind::Device, {0, -500},
       {1000, 500}, {0, 0}},
  };
  for (const auto& c : cases) {
    Bytes b = wmf_placeable(c.placeable);
    const Bytes h = wmf_header();
    b.insert(b.end(), h.begin(), h.end());
    for (const auto& r : c.records) b.insert(b.end(), r.begin(), r.end());
    const Bytes e = wmf_eof();
    b.insert(b.end(), e.begin(), e.end());
    const auto p = play(b);
    EXPECT_EQ(p.frame.kind, c.kind) << c.name;
    expect_point(p.frame.origin, c.origin, c.name);
    expect_point(p.frame.size, c.size, c.name);
    if (c.kind == FrameKind::Physical) expect_point(p.frame.natural_size_pt, c.natural, c.name);
  }
  // The page mapping is set by the reader itself, so both ext_set flags must stay false; they tell
  // the reader later whether a record changed the extents.
  const auto page = play(wmf_file(Placeable{0, 0, 1440, 720, 1440}, {kLine}));
  EXPECT_EQ(page.player.mapping.map_mode, kMmAnisotropic);
  expect_point(page.player.mapping.window_ext, {1440, 720}, "window ext");
  expect_point(page.player.mapping.viewport_ext, {72, 36}, "viewport ext");
  EXPECT_FALSE(page.player.window_ext_set);
  EXPECT_FALSE(page.player.viewport_ext_set);
  EXPECT_EQ(page.player.pattern_cell, 0.75);
  ASSERT_TRUE(page.player.bounds);
  EXPECT_EQ(page.player.bounds->x1, 72);
}

TEST(WmfReader, AutomaticViewport) {
  // No map mode record comes first, so the extents do not scale anything even though the automatic
  // viewport is stored. The frame is the mapped window rectangle: corners (0, 0) and (1000, -500)
  // give origin (0, -500) and size (1000, 500).
  const auto text_mode = play(wmf_file(std::nullopt, {kWindowExt}));
  expect_point(text_mode.player.mapping.viewport_ext, {1000, 500}, "viewport");
  EXPECT_FALSE(text_mode.player.viewport_ext_set);
  EXPECT_EQ(text_mode.frame.kind, FrameKind::Device);
  expect_point(text_mode.frame.origin, {0, -500}, "origin");
  expect_point(text_mode.frame.size, {1000, 500}, "size");

  // In an anisotropic mode the frame is the automatic viewport itself, so its origin stays (0, 0)
  // rather than following the mapped corner.
  const auto scaled = play(wmf_file(std::nullopt, {kMapAnisotropic, kWindowExt}));
  EXPECT_EQ(scaled.frame.kind, FrameKind::Device);
  expect_point(scaled.frame.origin, {0, 0}, "origin");
  expect_point(scaled.frame.size, {1000, 500}, "size");
  // Acts once: a second window extent leaves the viewport as the first one set it.
  const auto twice = play(wmf_file(std::nullopt, {kMapAnisotropic, kWindowExt, wmf_rec(0x020C, {10, 10})}));
  expect_point(twice.player.mapping.viewport_ext, {1000, 500}, "viewport after two extents");
  // Nothing sets the window: no frame.
  EXPECT_EQ(play(wmf_file(std::nullopt, {kLine})).frame.kind, FrameKind::NoFrame);
}

TEST(WmfReader, ObjectSlots) {
  // Three placeholders fill slots 0 to 2 and the pen goes to 3. Deleting slot 1 opens a gap that
  // the brush takes, so the table stays at 4 entries. Later records refer to objects by these
  // numbers, so the choice of slot must match exactly.
  const auto slots = play(wmf_file(std::nullopt, {wmf_rec(0x00F7, {}), wmf_rec(0x00F7, {}), wmf_rec(0x00F7, {}),
                                                  wmf_pen(0, 1, 0), wmf_rec(0x01F0, {1}), wmf_brush(0, 0xFF)}));
  ASSERT_EQ(slots.player.objects.size(), 4u);
  EXPECT_TRUE(std::holds_alternative<PenState>(slots.player.objects[3]));
  EXPECT_TRUE(std::holds_alternative<BrushState>(slots.player.objects[1]));
  // Select: a stock object by bit 15, a slot by number.
  const auto stock = play(wmf_file(std::nullopt, {wmf_rec(0x012D, {static_cast<std::int16_t>(0x8005)})}));
  EXPECT_EQ(stock.player.brush.style, kBsNull);
  const auto chosen = play(wmf_file(std::nullopt, {wmf_rec(0x00F7, {}), wmf_rec(0x00F7, {}), wmf_rec(0x00F7, {}),
                                                   wmf_brush(0, 0x00FF00), wmf_rec(0x012D, {3})}));
  EXPECT_EQ(chosen.player.brush.colour, (Color{0, 255, 0, 255}));
  // Pattern brushes, regions and palettes each take a slot.
  const auto placeholders = play(wmf_file(std::nullopt, {wmf_rec(0x01F9, {}), wmf_rec(0x06FF, {}), wmf_pen(0, 1, 0)}));
  EXPECT_TRUE(std::holds_alternative<PenState>(placeholders.player.objects[2]));
}

TEST(WmfReader, ShapesAndState) {
  struct Case {
    const char* name;
    Bytes record;
    std::size_t commands;
  };
  // Each row holds one record and the number of commands it must leave. A record whose count
  // promises more points than its bytes hold draws nothing, not a partial shape: 3 points need 12
  // bytes but the broken polygon has 4. The short rectangle has 6 words where 7 are needed, so it
  // is dropped before any operand is read.
  const std::vector<Case> cases = {
      {"polygon", WmfRecord(0x0324).u16(3).i16(0).i16(0).i16(10).i16(0).i16(10).i16(10).done(), 1},
      {"polyline", WmfRecord(0x0325).u16(2).i16(0).i16(0).i16(10).i16(10).done(), 1},
      {"polygon points missing", WmfRecord(0x0324).u16(3).i16(0).i16(0).done(), 0},
      {"polypolygon", WmfRecord(0x0538).u16(2).u16(3).u16(3).i16(0).i16(0).i16(1).i16(0).i16(1).i16(1).i16(5).i16(5)
                          .i16(6).i16(5).i16(6).i16(6).done(), 1},
      {"polypolygon short", WmfRecord(0x0538).u16(2).u16(3).u16(3).i16(0).i16(0).done(), 0},
      {"rectangle", wmf_rec(0x041B, {10, 10, 0, 0}), 1},
      {"ellipse", wmf_rec(0x0418, {10, 10, 0, 0}), 1},
      {"round rect", wmf_rec(0x061C, {2, 2, 10, 10, 0, 0}), 1},
      {"arc", wmf_rec(0x0817, {0, 100, 0, 0, 100, 100, 0, 0}), 1},
      {"pie", wmf_rec(0x081A, {0, 100, 0, 0, 100, 100, 0, 0}), 1},
      {"chord", wmf_rec(0x0830, {0, 100, 0, 0, 100, 100, 0, 0}), 1},
      {"line to", kLine, 1},
      {"too short rectangle", wmf_rec(0x041B, {10, 10, 0}), 0},
      {"pat blt", WmfRecord(0x061D).u32(0x00F00021).i16(5).i16(5).i16(0).i16(0).done(), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(play(wmf_file(std::nullopt, {c.record})).player.commands.size(), c.commands) << c.name;

  // The arc of the box (0, 0, 100, 100) from (0, 0) to (100, 0) starts near its start point's angle.
  const auto arc = play(wmf_file(std::nullopt, {wmf_rec(0x0817, {0, 100, 0, 0, 100, 100, 0, 0})}));
  const auto& path = std::get<draw::Path>(arc.player.commands[0]).path;
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front().kind, PathElement::Kind::move_to);
  EXPECT_NEAR(path.front().points[0].x, 50 - 50 / std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(path.back().points[2].x, 50 + 50 / std::sqrt(2.0), 1e-6);

  // All records run on one state, so this also checks that none disturbs another's field.
  // Background mode 1 is transparent, fill mode 2 turns even_odd off, and colours are stored red
  // first, so 0x030201 is (1, 2, 3).
  const auto state = play(wmf_file(std::nullopt, {wmf_rec(0x0102, {1}), wmf_rec(0x0104, {11}), wmf_rec(0x0106, {2}),
                                                  wmf_rec(0x012E, {24}), WmfRecord(0x0201).u32(0x030201).done(),
                                                  WmfRecord(0x0209).u32(0x060504).done(), wmf_rec(0x020B, {2, 1}),
                                                  wmf_rec(0x020D, {4, 3}), wmf_rec(0x0214, {6, 5}),
                                                  wmf_rec(0x001E, {}), wmf_rec(0x0416, {10, 10, 0, 0})}));
  const PlayerState& s = state.player;
  EXPECT_FALSE(s.bk_opaque);
  EXPECT_EQ(s.rop2, 11u);
  EXPECT_FALSE(s.even_odd);
  EXPECT_EQ(s.text_align, 24u);
  EXPECT_EQ(s.bk_colour, (Color{1, 2, 3, 255}));
  EXPECT_EQ(s.text_colour, (Color{4, 5, 6, 255}));
  expect_point(s.mapping.window_org, {1, 2}, "window org");
  expect_point(s.mapping.viewport_org, {3, 4}, "viewport org");
  expect_point(s.current_position, {5, 6}, "position");
  EXPECT_EQ(s.saved_dcs.size(), 1u);
  EXPECT_EQ(s.clip.rects().size(), 1u);
}

TEST(WmfReader, SelectClipRegionOfNoRegionRemovesTheClip) {
  // IntersectClipRect(0, 0, 0, 0) hides everything; SelectClipRegion of a slot that holds no
  // region (here the brush in slot 0, or an empty slot) is the null region and shows it again.
  // A region slot (not kept) leaves the clip as it was.
  const Bytes hide = wmf_rec(0x0416, {0, 0, 0, 0});
  const Bytes rect = wmf_rec(0x041B, {10, 10, 0, 0});
  struct Case {
    const char* name;
    Bytes file;
    std::size_t commands;
  };
  // The rectangle at the end is the probe: it leaves a command only if the clip shows it. The
  // first row proves that the hiding works, without which the rows expecting 1 would show nothing.
  const std::vector<Case> cases = {
      {"hidden", wmf_file(std::nullopt, {wmf_brush(0, 0), hide, rect}), 0},
      {"a brush slot resets", wmf_file(std::nullopt, {wmf_brush(0, 0), hide, wmf_rec(0x012C, {0}), rect}), 1},
      {"an empty slot resets", wmf_file(std::nullopt, {hide, wmf_rec(0x012C, {7}), rect}), 1},
      {"a region slot keeps the clip", wmf_file(std::nullopt, {wmf_rec(0x06FF, {}), hide, wmf_rec(0x012C, {0}), rect}), 0},
      {"too short a record is ignored", wmf_file(std::nullopt, {hide, WmfRecord(0x012C).done(), rect}), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(play(c.file).player.commands.size(), c.commands) << c.name;
}

// ---- Object, text and bitmap records ----

TEST(WmfRecords, PensAndFonts) {
  const auto pen = play(wmf_file(std::nullopt, {wmf_pen(0x0105, -3, 0x112233)}));
  const auto& p = std::get<PenState>(pen.player.objects[0]);
  EXPECT_EQ(p.width, -3);
  EXPECT_EQ(p.style, 0x0105u);
  EXPECT_EQ(p.colour, (Color{0x33, 0x22, 0x11, 255}));

  // Writes the font operands in record order: height, width, escapement, orientation and weight as
  // 16-bit values, then italic, underline, strike-out and character set as bytes. The face starts
  // at byte 24, after three zero bytes and the pitch and family.
  const auto font = [](std::int16_t weight, std::uint8_t charset, Bytes face, std::uint8_t pitch_family = 0) {
    WmfRecord r(0x02FB);
    r.i16(-20).i16(0).i16(0).i16(0).i16(weight).u8(0).u8(1).u8(0).u8(charset).zeros(3).u8(pitch_family).bytes(face);
    return r.done();
  };
  struct Case {
    const char* name;
    Bytes record;
    std::uint16_t weight;
    std::string face;
  };
  const Bytes full_face(32, 'a');
  // Weights end up within 0 to 1000. Byte 0xE9 is é in Windows-1252 but a Cyrillic letter in 1251,
  // so character set 204 shows that the face name ignores the set. A full 32-byte face has no
  // terminator and must stop at the end of the field.
  const std::vector<Case> cases = {
      {"weight 0xFFFF", font(static_cast<std::int16_t>(0xFFFF), 0, {'A', 0}), 0, "A"},
      {"weight 700", font(700, 0, {'A', 0}), 700, "A"},
      {"weight 2000", font(2000, 0, {'A', 0}), 1000, "A"},
      {"32 bytes without a 0", font(400, 0, full_face), 400, std::string(32, 'a')},
      {"1252 whatever the charset", font(400, 204, {0xE9, 0x74, 0xE9, 0}), 400, "\u00E9t\u00E9"},
      {"trimmed", font(400, 0, {' ', 'B', ' ', 0}), 400, "B"},
  };
  for (const auto& c : cases) {
    const auto played = play(wmf_file(std::nullopt, {c.record}));
    const auto& f = std::get<std::shared_ptr<const FontSpec>>(played.player.objects[0]);
    EXPECT_EQ(f->weight, c.weight) << c.name;
    EXPECT_EQ(f->face, c.face) << c.name;
  }
  const auto italic = play(wmf_file(std::nullopt, {font(400, 7, {0}, 0x12)}));
  const auto& fi = *std::get<std::shared_ptr<const FontSpec>>(italic.player.objects[0]);
  EXPECT_EQ(fi.underline, 1);
  EXPECT_EQ(fi.charset, 7);
  EXPECT_EQ(fi.pitch_family, 0x12);
  EXPECT_EQ(fi.height, -20.0f);
  // A 6-byte record still takes a slot, with the default font.
  const auto tiny = play(wmf_file(std::nullopt, {WmfRecord(0x02FB).done(), wmf_pen(0, 1, 0)}));
  const auto& df = *std::get<std::shared_ptr<const FontSpec>>(tiny.player.objects[0]);
  EXPECT_EQ(df.face, "");
  EXPECT_EQ(df.height, 0.0f);
  EXPECT_TRUE(std::holds_alternative<PenState>(tiny.player.objects[1]));
}

TEST(WmfRecords, Texts) {
  // TextOut with 3 characters: string at 8..10, YStart at 12, XStart at 14.
  const auto out = play(wmf_file(std::nullopt, {WmfRecord(0x0521).u16(3).u8('a').u8('b').u8('c').u8(0).i16(7).i16(9).done()}));
  ASSERT_NE(first_text(out.player), nullptr);
  EXPECT_EQ(first_text(out.player)->text, "abc");
  EXPECT_EQ(first_text(out.player)->origin[0], 9);
  EXPECT_EQ(first_text(out.player)->origin[1], 7);
  EXPECT_EQ(first_text(play(wmf_file(std::nullopt, {WmfRecord(0x0521).u16(3).u8('a').u8('b').u8('c').u8(0).i16(7).done()})).player),
            nullptr);

  // ExtTextOut with ETO_CLIPPED and 5 characters: rectangle, string at 22, advances at 28.
  WmfRecord clipped(0x0A32);
  clipped.i16(20).i16(10).u16(5).u16(0x0004).i16(0).i16(0).i16(100).i16(50);
  clipped.u8('h').u8('e').u8('l').u8('l').u8('o').u8(0);
  for (int i = 1; i <= 5; ++i) clipped.i16(static_cast<std::int16_t>(i));
  const auto ext = play(wmf_file(std::nullopt, {clipped.done()}));
  const MetafileText* t = first_text(ext.player);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->text, "hello");
  EXPECT_EQ(t->advances, (std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(t->rect.has_value());

  // StringLength 100 with 10 bytes in the record: 10 characters, no advances.
  WmfRecord cut(0x0A32);
  cut.i16(0).i16(0).u16(100).u16(0);
  for (int i = 0; i < 10; ++i) cut.u8('x');
  const auto shortened = play(wmf_file(std::nullopt, {cut.done()}));
  ASSERT_NE(first_text(shortened.player), nullptr);
  EXPECT_EQ(first_text(shortened.player)->text, std::string(10, 'x'));
  EXPECT_TRUE(first_text(shortened.player)->advances.empty());
}

// Every row holds 3 bytes a pixel of the same grey; the tests look only at size and presence,
// never at pixel values.
DibBuilder small_dib(int w, int h) {
  DibBuilder d;
  d.width = w, d.height = h, d.bit_count = 24;
  d.rows.assign(static_cast<std::size_t>(h), Bytes(static_cast<std::size_t>(3 * w), 0x40));
  return d;
}

TEST(WmfRecords, BitmapsAndFills) {
  const auto has_bitmap = [](const PlayedPicture& p) {
    return !p.player.commands.empty() && std::holds_alternative<draw::Bitmap>(p.player.commands[0]);
  };
  // DibBitBlt of 24 bytes: a fill of (XDest, YDest, Width, Height) read from 22, 20, 18, 16.
  const Bytes fill = WmfRecord(0x0940).u32(0x00F00021).zeros(6).i16(10).i16(20).i16(3).i16(4).done();
  ASSERT_EQ(fill.size(), 24u);
  const auto filled = play(wmf_file(std::nullopt, {fill}));
  ASSERT_EQ(filled.player.commands.size(), 1u);
  const auto& rect = std::get<draw::Path>(filled.player.commands[0]).path;
  EXPECT_EQ(rect[0].points[0], (PointD{4, 3}));
  EXPECT_EQ(rect[2].points[0], (PointD{24, 13}));

  const Bytes block = small_dib(2, 2).block();
  // The three functions order their operands differently: DibBitBlt has one size for source and
  // target, DibStretchBlt has two, and StretchDIB adds a colour usage word in front. The bitmap
  // block follows directly.
  const auto with_bitmap = [&](std::uint16_t function, std::uint32_t rop) {
    WmfRecord r(function);
    r.u32(rop);
    if (function == 0x0940) r.i16(0).i16(0).i16(2).i16(2).i16(0).i16(0);
    if (function == 0x0B41) r.i16(2).i16(2).i16(0).i16(0).i16(20).i16(20).i16(0).i16(0);
    if (function == 0x0F43) r.u16(0).i16(2).i16(2).i16(0).i16(0).i16(20).i16(20).i16(0).i16(0);
    return r.bytes(block).done();
  };
  EXPECT_TRUE(has_bitmap(play(wmf_file(std::nullopt, {with_bitmap(0x0940, 0x00CC0020)}))));
  EXPECT_TRUE(has_bitmap(play(wmf_file(std::nullopt, {with_bitmap(0x0B41, 0x00CC0020)}))));
  // 0x00FF0062 is WHITENESS, which needs no source, so the record becomes one fill and the bitmap
  // is left out.
  EXPECT_FALSE(has_bitmap(play(wmf_file(std::nullopt, {with_bitmap(0x0940, 0x00FF0062)}))));
  EXPECT_EQ(play(wmf_file(std::nullopt, {with_bitmap(0x0940, 0x00FF0062)})).player.commands.size(), 1u);
  // StretchDIB draws its bitmap whatever the operation.
  EXPECT_TRUE(has_bitmap(play(wmf_file(std::nullopt, {with_bitmap(0x0F43, 0x00000042)}))));
  // A bitmap block cut short draws nothing.
  Bytes cut = with_bitmap(0x0F43, 0x00CC0020);
  cut.resize(cut.size() - 8);
  // The record's size field must match its shortened length. Otherwise the walk would stop at the
  // record as truncated and the bitmap code would never run.
  put32(cut, 0, static_cast<std::uint32_t>(cut.size() / 2));
  EXPECT_TRUE(play(wmf_file(std::nullopt, {cut})).player.commands.empty());

  // Pattern brushes: a 300 x 8 pattern takes its slot as a placeholder.
  const auto brush = [&](const DibBuilder& d) { return WmfRecord(0x0142).u16(5).u16(0).bytes(d.block()).done(); };
  // The pattern is refused but its slot must still be used, or the pen would land in slot 0 and
  // later selections would pick the wrong object.
  const auto too_wide = play(wmf_file(std::nullopt, {brush(small_dib(300, 8)), wmf_pen(0, 1, 0)}));
  EXPECT_TRUE(std::holds_alternative<PlaceholderObject>(too_wide.player.objects[0]));
  EXPECT_TRUE(std::holds_alternative<PenState>(too_wide.player.objects[1]));
  const auto fine = play(wmf_file(std::nullopt, {brush(small_dib(8, 8))}));
  ASSERT_TRUE(std::holds_alternative<BrushState>(fine.player.objects[0]));
  EXPECT_TRUE(std::get<BrushState>(fine.player.objects[0]).pattern);
}

}  // namespace wmf_reader_test
}  // namespace quarvelin::metafile
