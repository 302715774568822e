// Enhanced metafiles: the header, the picture frame and device scale it declares, and the walk
// over the records with the decoders of the simple ones.
#include <algorithm>
#include <cmath>
#include <vector>

#include "slide-editor/metafile/emfplus.h"
#include "slide-editor/metafile/le_bytes.h"
#include "slide-editor/metafile/readers.h"

namespace quarvelin::metafile {

namespace {

// Turns an enhanced metafile into a played picture. The header yields a frame and a device scale;
// the walk then hands one record at a time to a dispatcher, which checks it against a size table
// and either sets player state or calls a drawing step. That state carries over, so mapping,
// object and path records act on the drawing records after them and file order matters. EMF+ data
// found in comment records plays into the same player through a second state that lives for the
// whole walk.
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::uint32_t kEmfPlusComment = 0x2B464D45;  // "EMF+"
// 72 points per 25.4 mm, divided by 100: 2540 units of 0.01 mm make 72 pt.
constexpr double kHundredthMmToPt = 0.028346456692913385;

PlayerState new_player(const PlaybackContext& context) {
  return context.budget ? PlayerState(*context.budget) : PlayerState();
}

// Points of a point-list record, or none when the count breaks the rules.
std::optional<std::vector<PointD>> point_list(const ByteReader& r, bool small) {
  const std::uint64_t count = r.u32(24), each = small ? 4 : 8;
  // The subtraction needs at least 28 bytes, which the size table guarantees for the types that
  // come here; with fewer it would wrap to a huge limit. Testing the count also bounds the reserve
  // below. A 44-byte record has room for four small points or two large ones.
  if (count > kMaxRecordPoints || count * each > r.size() - 28) return std::nullopt;
  std::vector<PointD> points;
  points.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t at = 28 + i * each;
    points.push_back(small ? PointD{double(r.i16(at)), double(r.i16(at + 2))}
                           : PointD{double(r.i32(at)), double(r.i32(at + 4))});
  }
  return points;
}

// The kinds are the numbers of the 32-bit types 2 to 6; the 16-bit types are shifted down to them
// by the caller. A refused or empty list draws nothing and leaves the player as it was.
void poly_record(PlayerState& s, const ByteReader& r, std::uint32_t kind, bool small) {
  const auto points = point_list(r, small);
  if (!points || points->empty()) return;
  const std::span<const PointD> p(*points);
  switch (kind) {
    // The first point is the start of the curve. The To form in kind 5 has no start point of its
    // own and goes on from the current position.
    case 2: poly_bezier(s, p[0], p.subspan(1)); break;
    case 3: polyline(s, p, true, true, true); break;
    case 4: polyline(s, p, false, false, true); break;
    case 5: poly_bezier_to(s, p); break;
    case 6: polyline_to(s, p); break;
    default: break;
  }
}

// The count of figures is at 24, their point counts start at 32, and the points of all figures
// follow in one run. The total stored at 28 is not consulted: the sum of the counts decides how
// many points are read.
void poly_poly_record(PlayerState& s, const ByteReader& r, bool close, bool small) {
  const std::uint64_t n = r.u32(24), each = small ? 4 : 8;
  if (n > kMaxRecordPoints || r.size() < 32 + 4 * n) return;
  std::vector<std::uint32_t> counts(n);
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    counts[i] = r.u32(32 + 4 * i);
    total += counts[i];
    // Tested after each addition, so the sum stays small and the allocation below is bounded.
    if (total > kMaxRecordPoints) return;
  }
  // With two figures of 3 and 4 small points, the points start at 40 and take 28 bytes.
  const std::uint64_t at = 32 + 4 * n;
  if (!r.has(at, total * each)) return;
  std::vector<PointD> points;
  points.reserve(total);
  for (std::uint64_t i = 0; i < total; ++i) {
    const std::uint64_t p = at + i * each;
    points.push_back(small ? PointD{double(r.i16(p)), double(r.i16(p + 2))}
                           : PointD{double(r.i32(p)), double(r.i32(p + 4))});
  }
  if (points.empty()) return;
  // The flag serves twice: polygons are closed and filled, polylines are left open and just
  // stroked.
  draw_path(s, poly_polygon_path(points, counts, close), close, true);
}

// Corners as the record stores them; nothing here sorts them, so left may exceed right.
struct Box {
  double l, t, r, b;
};
Box box_at(const ByteReader& r, std::uint64_t at) {
  return {double(r.i32(at)), double(r.i32(at + 4)), double(r.i32(at + 8)), double(r.i32(at + 12))};
}

WorldTransform xform_at(const ByteReader& r, std::uint64_t at) {
  return {r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16), r.f32(at + 20)};
}

// The smallest Size that has an effect, 0 for types without a decoder.
std::uint32_t minimum_size(std::uint32_t type) {
  // The caller skips a type that gets 0, so a case added to play_record needs an entry here too or
  // it is not reached. Passing this test says nothing about variable data, whose counts and
  // offsets the decoders test themselves.
  switch (type) {
    case 2: case 3: case 4: case 5: case 6: case 85: case 86: case 87: case 88: case 89: return 28;
    case 7: case 8: case 90: case 91: return 32;
    case 9: case 10: case 11: case 12: case 27: case 54: case 70: case 75: case 82: return 16;
    case 17: case 18: case 19: case 20: case 22: case 24: case 25: case 34: case 37: case 40: return 12;
    case 29: case 30: case 42: case 43: return 24;
    case 33: case 59: case 60: case 61: case 62: case 63: case 64: return 8;
    case 35: return 32;
    case 36: return 36;
    case 38: return 28;
    case 39: return 20;
    case 44: return 32;
    case 45: case 46: case 47: return 40;
    case 76: case 77: case 95: return 44;
    case 80: case 81: return 72;
    case 83: case 84: return 60;
    case 93: case 94: return 32;
    case 108: return 36;
    case 114: return 100;
    default: return 0;
  }
}

// Offsets in the cases count from the start of the record: type at 0, size at 4, first parameter
// at 8.
void play_record(PlayerState& s, EmfPlusState& plus, std::uint32_t type, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  const std::uint32_t need = minimum_size(type);
  if (need == 0 || r.size() < need) return;
  MappingState& m = s.mapping;
  switch (type) {
    case 2: case 3: case 4: case 5: case 6: poly_record(s, r, type, false); break;
    // The 16-bit forms lie 83 above the 32-bit ones: 87 becomes kind 4, an open polyline.
    case 85: case 86: case 87: case 88: case 89: poly_record(s, r, type - 83, true); break;
    case 7: case 8: poly_poly_record(s, r, type == 8, false); break;
    case 90: case 91: poly_poly_record(s, r, type == 91, true); break;
    case 9: m.window_ext = {double(r.i32(8)), double(r.i32(12))}, s.window_ext_set = true; break;
    case 10: m.window_org = {double(r.i32(8)), double(r.i32(12))}; break;
    case 11: m.viewport_ext = {double(r.i32(8)), double(r.i32(12))}, s.viewport_ext_set = true; break;
    case 12: m.viewport_org = {double(r.i32(8)), double(r.i32(12))}; break;
    case 17: m.map_mode = r.u32(8); break;
    case 18: s.bk_opaque = r.u32(8) == 2; break;
    // 2 is the winding rule; other values count as even-odd.
    case 19: s.even_odd = r.u32(8) != 2; break;
    case 20: s.rop2 = r.u32(8); break;
    case 22: s.text_align = r.u32(8); break;
    // The fourth byte of a stored colour is not an alpha, so opaque is set here.
    case 24: s.text_colour = {r.u8(8), r.u8(9), r.u8(10), 255}; break;
    case 25: s.bk_colour = {r.u8(8), r.u8(9), r.u8(10), 255}; break;
    case 27: move_to(s, r.i32(8), r.i32(12)); break;
    case 29: { const Box b = box_at(r, 8); exclude_clip_rect(s, b.l, b.t, b.r, b.b); break; }
    case 30: { const Box b = box_at(r, 8); intersect_clip_rect(s, b.l, b.t, b.r, b.b); break; }
    case 33: save_dc(s); break;
    case 34: restore_dc(s, r.i32(8)); break;
    case 35: modify_world_transform(m, xform_at(r, 8), kMwtSet); break;
    case 36: modify_world_transform(m, xform_at(r, 8), r.u32(32)); break;
    case 37: select_object(s, r.u32(8)); break;
    case 38: emr_create_pen(s, rec); break;
    case 39: emr_create_brush_indirect(s, rec); break;
    case 40: delete_object(s, r.u32(8)); break;
    case 42: { const Box b = box_at(r, 8); draw_path(s, box_ellipse_path(b.l, b.t, b.r, b.b), true, true); break; }
    case 43: {
      const Box b = box_at(r, 8);
      draw_path(s, {PathElement::move(b.l, b.t), PathElement::line(b.r, b.t), PathElement::line(b.r, b.b),
                    PathElement::line(b.l, b.b), PathElement::close_path()}, true, true);
      break;
    }
    case 44: {
      const Box b = box_at(r, 8);
      draw_path(s, box_round_rect_path(b.l, b.t, b.r, b.b, r.i32(24), r.i32(28)), true, true);
      break;
    }
    case 45: case 46: case 47: {
      const Box b = box_at(r, 8);
      const ArcKind kind = type == 45 ? ArcKind::arc : type == 46 ? ArcKind::chord : ArcKind::pie;
      // The two points give the directions in which the arc starts and ends and need not lie on
      // the ellipse. A plain arc encloses nothing, so it is stroked without a fill.
      draw_path(s, box_arc_path(b.l, b.t, b.r, b.b, {double(r.i32(24)), double(r.i32(28))},
                                {double(r.i32(32)), double(r.i32(36))}, kind),
                type != 45, true);
      break;
    }
    case 54: { const PointD p{double(r.i32(8)), double(r.i32(12))}; polyline_to(s, std::span(&p, 1)); break; }
    case 59: begin_path(s); break;
    case 60: end_path(s); break;
    case 61: close_figure(s); break;
    // The two flags are fill and stroke: 62 fills, 63 does both, 64 strokes.
    case 62: draw_current_path(s, true, false); break;
    case 63: draw_current_path(s, true, true); break;
    case 64: draw_current_path(s, false, true); break;
    case 70:
      // The identifier sits at 12 and the EMF+ records start at 16. The slice runs to the end of
      // the record, so it may include padding.
      if (r.u32(12) == kEmfPlusComment) emfplus_play_comment(plus, s, rec.subspan(16));
      break;
    case 75: emr_ext_select_clip_rgn(s, rec); break;
    case 76: emr_bit_blt(s, rec, false); break;
    case 77: emr_bit_blt(s, rec, true); break;
    case 80: emr_set_dibits_to_device(s, rec); break;
    case 81: emr_stretch_dibits(s, rec); break;
    case 82: emr_ext_create_font(s, rec); break;
    case 83: emr_ext_text_out(s, rec, false); break;
    case 84: emr_ext_text_out(s, rec, true); break;
    case 93: emr_create_pattern_brush(s, rec, true); break;
    case 94: emr_create_pattern_brush(s, rec, false); break;
    case 95: emr_ext_create_pen(s, rec); break;
    case 108: emr_small_text_out(s, rec); break;
    case 114: emr_alpha_blend(s, rec); break;
    default: break;
  }
}

}  // namespace

std::expected<PlayedPicture, MetafileError> emf_read(std::span<const std::uint8_t> bytes,
                                                     const PlaybackContext& context) {
  const ByteReader r(bytes);
  if (r.size() < 44 || r.u32(0) != 1 || r.u32(40) != kEmfSignature) return std::unexpected(MetafileError::BadHeader);

  const double bl = r.i32(8), bt = r.i32(12), br = r.i32(16), bb = r.i32(20);
  const bool proper_bounds = bl < br && bt < bb;
  // The millimetre sizes are divisors below and must not be zero; zero pixels would give a scale
  // of 0.
  const bool has_scale = r.size() >= 88 && r.i32(72) > 0 && r.i32(76) > 0 && r.i32(80) > 0 && r.i32(84) > 0;
  const PointD px_per_mm = has_scale ? PointD{double(r.i32(72)) / r.i32(80), double(r.i32(76)) / r.i32(84)}
                                     : PointD{kDefaultPxPerMm, kDefaultPxPerMm};
  PictureFrame frame;
  const double fl = r.i32(24), ft = r.i32(28), fr = r.i32(32), fb = r.i32(36);
  // The frame is in 0.01 mm, hence the division by 100. With 1920 pixels over 508 mm, a frame
  // 10160 wide is 384 pixels and 288 pt.
  if (r.size() >= 88 && fl < fr && ft < fb && has_scale) {
    const PointD s{px_per_mm.x / 100, px_per_mm.y / 100};
    frame.kind = FrameKind::Physical;
    frame.origin = {fl * s.x, ft * s.y};
    frame.size = {(fr - fl) * s.x, (fb - ft) * s.y};
    frame.natural_size_pt = {(fr - fl) * kHundredthMmToPt, (fb - ft) * kHundredthMmToPt};
  } else if (proper_bounds) {
    frame.kind = FrameKind::Device;
    frame.origin = {bl, bt};
    frame.size = {br - bl, bb - bt};
  }

  // Declared before the EMF+ state, which points into the tree, so that it is destroyed after it.
  PictureTree own_tree;
  PictureTree& tree = context.tree ? *context.tree : own_tree;
  PlayerState s = new_player(context);
  s.tree = &tree;
  if (proper_bounds) s.bounds = ClipRect{bl, bt, br, bb};
  if (has_scale) s.mapping.px_per_mm = px_per_mm;
  const auto plus = emfplus_state_new(tree);
  if (frame.kind != FrameKind::NoFrame) plus->picture_rect = {frame.origin.x, frame.origin.y, frame.size.x, frame.size.y};

  // The walk starts after the declared header size, but not before byte 88.
  std::uint64_t offset = std::max<std::uint64_t>(r.u32(4), 88), processed = 0;
  while (r.has(offset, 8)) {
    const std::uint32_t type = r.u32(offset);
    const std::uint64_t size = r.u32(offset + 4);
    // A size of at least 8 keeps the walk moving forward. A bad size ends it without an error, and
    // what was played so far is kept.
    if (size < 8 || size % 4 != 0 || !r.has(offset, size)) break;
    // End of file. It is not counted, so a file holding just this record reports NoRecords.
    if (type == 14) break;
    play_record(s, *plus, type, r.sub(offset, size));
    // Records without a decoder count too, so a picture that draws nothing can still be a success.
    ++processed;
    if (s.stop) break;
    offset += size;
  }
  s.tree = nullptr;  // the tree may end with this call
  if (processed == 0) return std::unexpected(MetafileError::NoRecords);
  return PlayedPicture{std::move(s), frame};
}

}  // namespace quarvelin::metafile
