/*
 * Drives PlayerState through the drawing, object, saved-state, path and clip functions and checks
 * what gets recorded. Drawing calls append to s.commands, unless a path bracket is open, the clip
 * is empty or the raster operation suppresses output. Most checks render that list as text with
 * commands_text; others look inside a single command for pixels or shared pointers. Running past a
 * limit on commands, bytes or save depth sets s.stop, whereas malformed arguments are ignored and
 * leave it unset.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "slide-editor/metafile/player.h"
#include "slide-editor/metafile/tests/dib_builder.h"

namespace quarvelin::metafile {
namespace {

// The casts print channels as numbers; a byte-sized channel would otherwise be streamed as a
// character.
std::string colour(const Color& c) {
  std::ostringstream o;
  o << int(c[0]) << ',' << int(c[1]) << ',' << int(c[2]) << ',' << int(c[3]);
  return o.str();
}

std::string path_text(const Path& p) {
  std::ostringstream o;
  for (const auto& e : p) {
    switch (e.kind) {
      case PathElement::Kind::move_to: o << "M" << e.points[0].x << ',' << e.points[0].y << ' '; break;
      case PathElement::Kind::line_to: o << "L" << e.points[0].x << ',' << e.points[0].y << ' '; break;
      // A curve shows its end point alone, so a wrong control point would not alter this text.
      case PathElement::Kind::curve_to: o << "C" << e.points[2].x << ',' << e.points[2].y << ' '; break;
      case PathElement::Kind::close: o << "Z "; break;
    }
  }
  return o.str();
}

// One line per command, in a fixed form.
std::string commands_text(const PlayerState& s) {
  std::ostringstream o;
  for (const auto& c : s.commands) {
    if (const auto* p = std::get_if<draw::Path>(&c)) {
      o << "path " << path_text(p->path);
      if (p->fill) o << "fill " << colour(*p->fill) << ' ';
      if (p->stroke) o << "stroke " << colour(p->stroke->first) << '/' << p->stroke->second << ' ';
    } else if (const auto* f = std::get_if<draw::PatternFill>(&c)) {
      o << "pattern " << path_text(f->path) << f->pattern->width << 'x' << f->pattern->height << ' ';
    } else if (const auto* b = std::get_if<draw::Bitmap>(&c)) {
      o << "bitmap " << b->bitmap.width << 'x' << b->bitmap.height << " at " << b->x << ',' << b->y << ' ' << b->w
        << 'x' << b->h << ' ';
    } else if (const auto* t = std::get_if<draw::Text>(&c)) {
      o << "text " << t->text.text << ' ';
    }
    o << (command_clip(c).is_unbounded() ? "unclipped" : "clipped") << '\n';
  }
  return o.str();
}

// Passes five elements to draw_path with both fill and stroke requested, so a null brush, a null
// pen or the raster operation decides what is left.
void rectangle(PlayerState& s, double l, double t, double r, double b) {
  draw_path(s, {PathElement::move(l, t), PathElement::line(r, t), PathElement::line(r, b), PathElement::line(l, b),
                PathElement::close_path()},
            true, true);
}

// A 2 x 1 pattern brush: black then white.
GdiObject black_white_brush(bool recolour = false) {
  DecodedBitmap bmp{2, 1, {0, 0, 0, 255, 255, 255, 255, 255}, false};
  // Dereferencing is fine for this bitmap: 2 x 1 pixels at four bytes match the 8 bytes given, so
  // dib_pattern_brush accepts it.
  return *dib_pattern_brush(bmp, recolour);
}

TEST(PlayerDraw, FreshStateStrokesBlackHairlineAndFillsWhite) {
  PlayerState s;
  rectangle(s, 0, 0, 10, 5);
  // The trailing /0 is the stroke width; a fresh pen has width 0, the hairline.
  EXPECT_EQ(commands_text(s), "path M0,0 L10,0 L10,5 L0,5 Z fill 255,255,255,255 stroke 0,0,0,255/0 unclipped\n");
  const auto& p = std::get<draw::Path>(s.commands[0]);
  EXPECT_TRUE(p.even_odd);
  // A one-element path records nothing.
  draw_path(s, {PathElement::move(1, 1)}, true, true);
  EXPECT_EQ(s.commands.size(), 1u);
}

TEST(PlayerDraw, XorThenMaskAndNop) {
  PlayerState s;
  // First half of a two-step transparency idiom: a solid fill under XOR draws nothing and its
  // colour is remembered in xor_colour. The masked pattern fill that follows then uses that
  // colour.
  s.brush = BrushState{nullptr, kBsSolid, {255, 0, 0, 255}, 0};
  s.rop2 = kR2XorPen;
  rectangle(s, 0, 0, 10, 10);
  EXPECT_TRUE(s.commands.empty());
  ASSERT_TRUE(s.xor_colour_set);
  EXPECT_EQ(s.xor_colour, (Color{255, 0, 0, 255}));
  create_object(s, true, 1, black_white_brush());
  select_object(s, 1);
  s.rop2 = kR2MaskPen;
  select_object(s, kStockObject | 8);  // no pen
  rectangle(s, 0, 0, 10, 10);
  ASSERT_EQ(s.commands.size(), 1u);
  const auto& img = *std::get<draw::PatternFill>(s.commands[0]).pattern;
  // Black pattern pixels take the captured red and stay opaque, while white ones get alpha 0, so
  // the pattern acts as a stencil for the colour.
  EXPECT_EQ(img.pixels, (std::vector<std::uint8_t>{255, 0, 0, 255, 255, 255, 255, 0}));
  // Under R2_NOP nothing is recorded and nothing captured.
  PlayerState nop;
  nop.rop2 = kR2Nop;
  nop.brush.colour = {0, 255, 0, 255};
  rectangle(nop, 0, 0, 10, 10);
  EXPECT_TRUE(nop.commands.empty());
  EXPECT_FALSE(nop.xor_colour_set);
  // An unmasked pattern brush shares one image between fills; a recoloured one copies.
  PlayerState shared;
  create_object(shared, true, 0, black_white_brush());
  select_object(shared, 0);
  rectangle(shared, 0, 0, 1, 1);
  rectangle(shared, 0, 0, 2, 2);
  ASSERT_EQ(shared.commands.size(), 4u);  // pattern, stroke, pattern, stroke
  // Compares the pattern pointers, not the pixels: equal content in two separate images would fail
  // here.
  EXPECT_EQ(std::get<draw::PatternFill>(shared.commands[0]).pattern,
            std::get<draw::PatternFill>(shared.commands[2]).pattern);
  PlayerState recolour;
  recolour.text_colour = {1, 2, 3, 255}, recolour.bk_colour = {9, 9, 9, 255};
  create_object(recolour, true, 0, black_white_brush(true));
  select_object(recolour, 0);
  select_object(recolour, kStockObject | 8);
  rectangle(recolour, 0, 0, 1, 1);
  // Black becomes the text colour and white the background colour, both taken from the state when
  // the fill is made.
  EXPECT_EQ(std::get<draw::PatternFill>(recolour.commands[0]).pattern->pixels,
            (std::vector<std::uint8_t>{1, 2, 3, 255, 9, 9, 9, 255}));
}

TEST(PlayerDraw, HatchedBrushFillsThenStrokes) {
  PlayerState s;
  s.brush = BrushState{nullptr, kBsHatched, {0, 0, 255, 255}, 3};
  // With a non-opaque background the gaps between hatch lines get alpha 0, which the check at (0,
  // 0) relies on.
  s.bk_opaque = false;
  const std::vector<PointD> pts{{0, 0}, {4, 0}, {4, 4}};
  const std::vector<std::uint32_t> counts{3};
  draw_path(s, poly_polygon_path(pts, counts, true), true, true);
  EXPECT_EQ(commands_text(s),
            "pattern M0,0 L4,0 L4,4 Z 8x8 unclipped\npath M0,0 L4,0 L4,4 Z stroke 0,0,0,255/0 unclipped\n");
  const auto& px = std::get<draw::PatternFill>(s.commands[0]).pattern->pixels;
  auto at = [&](int x, int y) { return Color{px[(y * 8 + x) * 4], px[(y * 8 + x) * 4 + 1], px[(y * 8 + x) * 4 + 2], px[(y * 8 + x) * 4 + 3]}; };
  // Both corners lie on the diagonal from upper right to lower left, where x + y = 7 in the 8 x 8
  // tile.
  EXPECT_EQ(at(7, 0), (Color{0, 0, 255, 255}));
  EXPECT_EQ(at(0, 7), (Color{0, 0, 255, 255}));
  EXPECT_EQ(at(0, 0), (Color{0, 0, 0, 0}));
  EXPECT_FALSE(hatch_pattern(6, {}, std::nullopt));
  // An unknown hatch fills nothing but still strokes.
  s.commands.clear();
  s.brush.hatch = 6;
  draw_path(s, poly_polygon_path(pts, counts, true), true, true);
  EXPECT_EQ(s.commands.size(), 1u);
}

TEST(PlayerObjects, StockObjectsAndTableLimits) {
  PlayerState s;
  // Style, colour and hatch all differ from the stock white brush, so a field that selection
  // failed to reset would show up.
  s.brush = BrushState{nullptr, kBsNull, {1, 1, 1, 255}, 4};
  s.font = std::make_shared<const FontSpec>();
  select_object(s, kStockObject | 18);
  EXPECT_EQ(s.brush.style, kBsSolid);
  EXPECT_EQ(s.brush.colour, (Color{255, 255, 255, 255}));
  EXPECT_EQ(s.brush.hatch, 0u);
  // Stock index 9 leaves the font untouched, whereas 15 clears it.
  select_object(s, kStockObject | 9);
  EXPECT_TRUE(s.font);
  select_object(s, kStockObject | 15);
  EXPECT_FALSE(s.font);
  select_object(s, kStockObject | 8);
  EXPECT_EQ(s.pen.style, kPsNull);
  // Index 4096 is ignored; 4095 grows the table to 4096 slots.
  create_object(s, true, 4096, PenState{3, 0, {}});
  EXPECT_TRUE(s.objects.empty());
  create_object(s, true, 4095, PenState{3, 0, {}});
  EXPECT_EQ(s.objects.size(), 4096u);
  select_object(s, 4095);
  EXPECT_EQ(s.pen.width, 3);
  select_object(s, 17);  // an empty slot
  EXPECT_EQ(s.pen.width, 3);
  // WMF-style creation fills the first free slot, and a full table discards.
  create_object(s, false, 0, PenState{5, 0, {}});
  EXPECT_TRUE(std::holds_alternative<PenState>(s.objects[0]));
  // Fills slots 1 to 4094. Slot 4095 already holds the width 3 pen, so the next creation finds no
  // room and the table keeps its size.
  for (std::size_t i = 1; i < 4095; ++i) create_object(s, false, 0, PlaceholderObject{});
  create_object(s, false, 0, PenState{7, 0, {}});
  EXPECT_EQ(s.objects.size(), 4096u);
  // Deleting an index beyond the table is ignored, just like selecting an empty slot.
  delete_object(s, 4095);
  delete_object(s, 99999);
  EXPECT_EQ(s.pen.width, 3);  // the selection keeps its copy
  // Pattern bytes are charged once at creation; past the budget the object is refused.
  RecordBudget tight;
  tight.max_bytes = 7;  // one byte short of the 2 x 1 pattern
  PlayerState t(tight);
  create_object(t, true, 0, black_white_brush());
  EXPECT_TRUE(t.objects.empty());
  EXPECT_TRUE(t.stop);
  // Pattern brushes are 1..256 on a side with exact pixel lengths.
  EXPECT_TRUE(dib_pattern_brush({256, 1, std::vector<std::uint8_t>(1024), false}, false));
  EXPECT_FALSE(dib_pattern_brush({257, 1, std::vector<std::uint8_t>(1028), false}, false));
  EXPECT_FALSE(dib_pattern_brush({2, 1, std::vector<std::uint8_t>(7), false}, false));
}

TEST(PlayerSavedStates, SaveRestoreAndDepth) {
  PlayerState s;
  s.pen.width = 1;
  save_dc(s);
  s.pen.width = 2;
  save_dc(s);
  s.pen.width = 3;
  // Negative arguments count back from the newest save. Only two states are saved, so -3 reaches
  // past the oldest and changes nothing.
  restore_dc(s, -3);
  EXPECT_EQ(s.pen.width, 3);
  EXPECT_EQ(s.saved_dcs.size(), 2u);
  // Zero, a level above the depth and INT32_MIN are all ignored, and the stack keeps its two
  // entries. INT32_MIN matters because negating it overflows.
  restore_dc(s, 0);
  restore_dc(s, 3);
  restore_dc(s, INT32_MIN);
  EXPECT_EQ(s.saved_dcs.size(), 2u);
  // A positive argument names an absolute level: 1 restores the first save, with width 1, and
  // discards the one above it too.
  restore_dc(s, 1);
  EXPECT_EQ(s.pen.width, 1);
  EXPECT_TRUE(s.saved_dcs.empty());
  // The current position and the XOR colour are not saved; the clip is.
  save_dc(s);
  s.current_position = {7, 7};
  // A zero-width rectangle leaves an empty clip, so finding it unbounded afterwards proves that
  // the restore brought it back.
  intersect_clip_rect(s, 0, 0, 0, 10);
  restore_dc(s, -1);
  EXPECT_EQ(s.current_position, (PointD{7, 7}));
  EXPECT_TRUE(s.clip.is_unbounded());
  // The stack is empty here, so 1024 saves fit exactly; the next one stops playback and is not
  // pushed.
  for (int i = 0; i < 1024; ++i) save_dc(s);
  EXPECT_FALSE(s.stop);
  save_dc(s);
  EXPECT_TRUE(s.stop);
  EXPECT_EQ(s.saved_dcs.size(), 1024u);
}

TEST(PlayerBracket, PathsCollectThenDrawOnce) {
  PlayerState s;
  begin_path(s);
  // Inside the bracket the outline goes to s.path instead of the command list, and the fill and
  // stroke flags wait for draw_current_path.
  rectangle(s, 0, 0, 2, 2);
  EXPECT_TRUE(s.commands.empty());
  end_path(s);
  draw_current_path(s, true, false);
  EXPECT_EQ(s.commands.size(), 1u);
  EXPECT_TRUE(s.path.empty());
  // Drawing consumed the path, so a second call has nothing to draw and adds no command.
  draw_current_path(s, true, false);
  EXPECT_EQ(s.commands.size(), 1u);
  // PolylineTo into an empty bracket starts at the current position; later ones continue.
  begin_path(s);
  // The move sets the current position, and that survives the second begin_path even though the
  // path itself is emptied. The first polyline can therefore start at 1,1.
  move_to(s, 1, 1);
  begin_path(s);  // empties the path again
  const std::vector<PointD> p1{{5, 5}}, p2{{6, 6}};
  polyline_to(s, p1);
  polyline_to(s, p2);
  close_figure(s);
  EXPECT_EQ(path_text(s.path), "M1,1 L5,5 L6,6 Z ");
  // Closing the figure adds the Z element but does not move the current position back to the start
  // of the figure.
  EXPECT_EQ(s.current_position, (PointD{6, 6}));
  // Raster fills are recorded even inside the bracket.
  fill_rect_colour(s, 0, 0, 1, 1, {1, 2, 3, 4});
  EXPECT_EQ(s.commands.size(), 2u);
  // Outside a bracket, polyline_to without points records nothing.
  end_path(s);
  polyline_to(s, {});
  EXPECT_EQ(s.commands.size(), 2u);
}

TEST(PlayerBracket, BezierPointGroups) {
  PlayerState s;
  std::vector<PointD> pts;
  for (int i = 1; i <= 5; ++i) pts.push_back({static_cast<double>(i), 0});
  // Control points are consumed in groups of three. Five points make one curve ending at the
  // third, and the remaining two are dropped.
  poly_bezier(s, {0, 0}, pts);
  EXPECT_EQ(commands_text(s), "path M0,0 C3,0 stroke 0,0,0,255/0 unclipped\n");
  // poly_bezier takes its start as an argument and leaves the current position alone.
  EXPECT_EQ(s.current_position, (PointD{0, 0}));
  const std::vector<PointD> two{{1, 1}, {2, 2}};
  poly_bezier_to(s, two);
  EXPECT_EQ(s.commands.size(), 1u);
  // Two points form no whole group, so no curve is recorded, yet the current position still moves
  // to the last point.
  EXPECT_EQ(s.current_position, (PointD{2, 2}));
}

TEST(PlayerClip, ClipRecordsAndSharing) {
  PlayerState s;
  intersect_clip_rect(s, 0, 0, 0, 10);
  rectangle(s, 0, 0, 5, 5);
  fill_rect_colour(s, 0, 0, 5, 5, {});
  EXPECT_TRUE(s.commands.empty());
  // An empty clip skips commands quietly; it is not a limit, so playback goes on.
  EXPECT_FALSE(s.stop);
  s.clip = ClipRegion::unbounded();
  // Cutting a hole out of an unbounded clip needs a finite area to cut from, and bounds supplies
  // it. The centred hole splits the 100 x 100 area into four rectangles.
  s.bounds = ClipRect{0, 0, 100, 100};
  exclude_clip_rect(s, 40, 40, 60, 60);
  EXPECT_EQ(s.clip.rects().size(), 4u);
  exclude_clip_rect(s, 0, 0, 0, 5);  // degenerate: no change
  EXPECT_EQ(s.clip.rects().size(), 4u);
  // The second rectangle has no width, so the resulting clip keeps just the first.
  const std::vector<ClipRect> rects{{0, 0, 10, 10}, {5, 5, 5, 9}};
  select_clip_rects(s, rects, kRgnCopy);
  ASSERT_EQ(s.clip.rects().size(), 1u);
  // Under a 64-rectangle clip, 200,000 lines share one list and stay within the byte budget;
  // the next command is refused and stops playback.
  std::vector<ClipRect> many;
  // One-unit gaps separate the rectangles, so they cannot be merged and the count stays at 64.
  for (int i = 0; i < 64; ++i) many.push_back({i * 2.0, 0, i * 2.0 + 1, 1});
  select_clip_rects(s, many, kRgnCopy);
  ASSERT_EQ(s.clip.rects().size(), 64u);
  const std::vector<PointD> to{{1, 1}};
  for (std::size_t i = 0; i < kMaxCommands; ++i) polyline_to(s, to);
  ASSERT_EQ(s.commands.size(), kMaxCommands);
  EXPECT_FALSE(s.stop);
  // Compares the address of the rectangle list: the first and last commands must point at the same
  // list as the state, because a copy per command would multiply 64 rectangles by the command
  // count.
  const auto* shared = command_clip(s.commands.front()).list_identity();
  EXPECT_EQ(shared, s.clip.list_identity());
  EXPECT_EQ(command_clip(s.commands.back()).list_identity(), shared);
  // Each line costs two path elements, a move and a line. The clip adds nothing to the charge.
  EXPECT_EQ(s.budget().bytes, kMaxCommands * 2 * kPathElementCost);
  polyline_to(s, to);
  EXPECT_EQ(s.commands.size(), kMaxCommands);
  EXPECT_TRUE(s.stop);
}

TEST(PlayerRecording, ByteBudgetEdge) {
  RecordBudget budget;
  // Room for exactly three two-element paths: reaching the limit is allowed, and the fourth path,
  // which would exceed it, is refused and sets stop.
  budget.max_bytes = 2 * kPathElementCost * 3;
  PlayerState s(budget);
  const std::vector<PointD> to{{1, 1}};
  for (int i = 0; i < 3; ++i) polyline_to(s, to);
  EXPECT_EQ(s.commands.size(), 3u);
  EXPECT_FALSE(s.stop);
  polyline_to(s, to);
  EXPECT_EQ(s.commands.size(), 3u);
  EXPECT_TRUE(s.stop);
  // A second player on the same budget is already out of bytes.
  PlayerState other(budget);
  polyline_to(other, to);
  EXPECT_TRUE(other.commands.empty());
  EXPECT_TRUE(other.stop);
}

TEST(PlayerRecording, PolygonClipCutsCommands) {
  PlayerState s;
  s.clip_polygon = rect_to_polygon(0, 0, 5, 5);
  rectangle(s, 0, 0, 10, 10);
  EXPECT_EQ(s.commands.size(), 2u);  // the fill and the stroke, each cut
  // A default ClipPolygon admits nothing, so the count stays at 2.
  s.clip_polygon = ClipPolygon{};
  rectangle(s, 0, 0, 10, 10);
  EXPECT_EQ(s.commands.size(), 2u);
}

TEST(PlayerRecording, RasterFillsAndPens) {
  PlayerState s;
  pat_blt(s, 0, 0, 2, 3, kBlackness);
  pat_blt(s, 0, 0, 2, 3, kWhiteness);
  pat_blt(s, 0, 0, 2, 3, kPatCopy);
  // An unhandled raster operation code records nothing, which is why four calls give three lines.
  pat_blt(s, 0, 0, 2, 3, 0x12345678);
  EXPECT_EQ(commands_text(s),
            "path M0,0 L2,0 L2,3 L0,3 Z fill 0,0,0,255 unclipped\n"
            "path M0,0 L2,0 L2,3 L0,3 Z fill 255,255,255,255 unclipped\n"
            "path M0,0 L2,0 L2,3 L0,3 Z fill 255,255,255,255 unclipped\n");
  // Under XOR a pattern copy behaves like a solid path fill: no command, and the brush colour is
  // captured.
  s.rop2 = kR2XorPen;
  s.brush.colour = {0, 9, 0, 255};
  pat_blt(s, 0, 0, 2, 3, kPatCopy);
  EXPECT_EQ(s.commands.size(), 3u);
  EXPECT_EQ(s.xor_colour, (Color{0, 9, 0, 255}));
  // Pen width: |w| (|sx| + |sy|) / 2 sqrt|det world|.
  s.pen.width = -2;
  s.mapping.map_mode = kMmAnisotropic;
  s.mapping.viewport_ext = {2, -6};
  s.mapping.world = {2, 0, 0, 2, 0, 0};
  // |-2| = 2, the axis scales average (2 + 6) / 2 = 4, and the world determinant 4 has root 2,
  // giving 16.
  EXPECT_DOUBLE_EQ(pen_stroke(s)->second, 2 * 4 * 2);
}

TEST(PlayerRecording, BitmapsMirrorUnderReversedMapping) {
  PlayerState s;
  s.mapping.map_mode = kMmAnisotropic;
  // The x axis is reversed, so 0..10 lands on -10..0. The command stores the left edge -10 with a
  // positive width, and the pixels are flipped to make up for it: the source's second pixel comes
  // first.
  s.mapping.viewport_ext = {-1, 1};
  DecodedBitmap b{2, 1, {1, 0, 0, 255, 2, 0, 0, 255}, false};
  draw_bitmap(s, 0, 0, 10, 5, b);
  ASSERT_EQ(s.commands.size(), 1u);
  EXPECT_EQ(commands_text(s), "bitmap 2x1 at -10,0 10x5 unclipped\n");
  EXPECT_EQ(std::get<draw::Bitmap>(s.commands[0]).bitmap.pixels[0], 2);
  // Bitmaps are charged by pixel bytes: 2 x 1 x 4 = 8.
  EXPECT_EQ(s.budget().bytes, 8u);
}

}  // namespace
}  // namespace quarvelin::metafile
