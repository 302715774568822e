// Windows metafiles, with or without the placeable header: the headers, the page the placeable
// header sets up, the walk over the records, and the frame worked out from the mapping the
// records leave behind.
#include <cmath>
#include <vector>

#include "base/num.h"
#include "slide-editor/metafile/le_bytes.h"
#include "slide-editor/metafile/readers.h"

namespace quarvelin::metafile {

namespace {

constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7;

// Doubles keep differences of 16-bit edges exact: 32767 - (-32768) = 65535 would not fit the
// stored type.
struct WmfReaderBox {
  double l, t, r, b;
};
// Left, top, right, bottom stored in reverse: bottom at `at`, right, top, left after it.
WmfReaderBox reversed_box(const ByteReader& r, std::uint64_t at) {
  return {double(r.i16(at + 6)), double(r.i16(at + 4)), double(r.i16(at + 2)), double(r.i16(at))};
}

PointD yx(const ByteReader& r, std::uint64_t at) { return {double(r.i16(at + 2)), double(r.i16(at))}; }

// Reads a point count at byte 6 and 4 bytes a point from byte 8, X then Y. If the bytes for all n
// points are not there, nothing is drawn: n = 3 needs bytes 8 to 19.
void polygon_record(PlayerState& s, const ByteReader& r, bool close) {
  const std::uint64_t n = r.u16(6);
  if (!r.has(8, 4 * n) || n == 0) return;
  std::vector<PointD> points;
  points.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) points.push_back({double(r.i16(8 + 4 * i)), double(r.i16(10 + 4 * i))});
  polyline(s, points, close, close, true);
}

// The n polygon sizes come first and all points follow in one run, so with n = 2 the points start
// at 8 + 2 * 2 = 12. The total is summed in 64 bits and checked against the limit and the record's
// length before memory for the points is reserved.
void poly_polygon_record(PlayerState& s, const ByteReader& r) {
  const std::uint64_t n = r.u16(6);
  if (!r.has(8, 2 * n)) return;
  std::vector<std::uint32_t> counts(n);
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < n; ++i) total += counts[i] = r.u16(8 + 2 * i);
  if (total > kMaxRecordPoints) return;
  const std::uint64_t at = 8 + 2 * n;
  if (!r.has(at, 4 * total) || total == 0) return;
  std::vector<PointD> points;
  points.reserve(total);
  for (std::uint64_t i = 0; i < total; ++i) points.push_back({double(r.i16(at + 4 * i)), double(r.i16(at + 4 * i + 2))});
  draw_path(s, poly_polygon_path(points, counts, true), true, true);
}

// The smallest RecordSize (16-bit words) that has an effect, 0 for functions without one.
std::uint32_t minimum_words(std::uint16_t function) {
  // Sizes include the 3-word header. They also cover the fixed operand reads in play_record: a
  // rectangle needs 7 words, or 14 bytes, and its box is read from bytes 6 to 13.
  switch (function) {
    case 0x001E: case 0x00F7: case 0x0142: case 0x01F9: case 0x02FB: case 0x06FF: return 3;
    case 0x0102: case 0x0103: case 0x0104: case 0x0106: case 0x0127: case 0x012C: case 0x012D: case 0x012E: case 0x01F0:
    case 0x0324: case 0x0325: case 0x0538: return 4;
    case 0x0201: case 0x0209: case 0x020B: case 0x020C: case 0x020D: case 0x020E: case 0x0213: case 0x0214:
    case 0x061D: case 0x0940: case 0x0B41: return 5;
    case 0x02FC: case 0x0521: return 6;
    case 0x0415: case 0x0416: case 0x0418: case 0x041B: case 0x0A32: return 7;
    case 0x02FA: return 8;
    case 0x061C: return 9;
    case 0x0817: case 0x081A: case 0x0830: return 11;
    case 0x0F43: return 14;
    default: return 0;
  }
}

// META_SELECTCLIPREGION. Region objects are not kept (their slots hold placeholders): selecting
// one leaves the clip as it is. An index that names no region (an empty slot, a pen, a brush, a
// font) is how writers select the null region, which removes the clip; without this, an
// IntersectClipRect(0, 0, 0, 0) before it would hide everything that follows.
void wmf_select_clip_region(PlayerState& s, std::uint32_t index) {
  if (index < s.objects.size() && std::holds_alternative<PlaceholderObject>(s.objects[index])) return;
  s.clip = ClipRegion::unbounded();
}

// Applies one whole record, header included, so operands start at byte 6. Unknown functions and
// records below their minimum size change nothing, though wmf_read still counts them.
void play_record(PlayerState& s, std::uint16_t function, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  const std::uint32_t need = minimum_words(function);
  if (need == 0 || r.size() < 2 * std::uint64_t{need}) return;
  MappingState& m = s.mapping;
  switch (function) {
    case 0x001E: save_dc(s); break;
    case 0x00F7: case 0x01F9: case 0x06FF: create_object(s, false, 0, PlaceholderObject{}); break;
    case 0x0102: s.bk_opaque = r.u16(6) == 2; break;
    case 0x0103: m.map_mode = r.u16(6); break;
    case 0x0104: s.rop2 = r.u16(6); break;
    case 0x0106: s.even_odd = r.u16(6) != 2; break;
    case 0x0127: restore_dc(s, r.i16(6)); break;
    case 0x012D: {
      const std::uint32_t index = r.u16(6);
      // Bit 15 marks a stock object: 0x8005 becomes kStockObject + 5, while 3 means slot 3.
      select_object(s, (index & 0x8000) != 0 ? kStockObject + (index & 0x7FFF) : index);
      break;
    }
    case 0x012C: wmf_select_clip_region(s, r.u16(6)); break;
    case 0x012E: s.text_align = r.u16(6); break;
    case 0x0142: wmf_dib_create_pattern_brush(s, rec); break;
    case 0x01F0: delete_object(s, r.u16(6)); break;
    case 0x0201: s.bk_colour = {r.u8(6), r.u8(7), r.u8(8), 255}; break;
    case 0x0209: s.text_colour = {r.u8(6), r.u8(7), r.u8(8), 255}; break;
    case 0x020B: m.window_org = yx(r, 6); break;
    // The flag records that the file itself set the extent; wmf_read relies on it for the
    // automatic viewport and the frame.
    case 0x020C: m.window_ext = yx(r, 6), s.window_ext_set = true; break;
    case 0x020D: m.viewport_org = yx(r, 6); break;
    case 0x020E: m.viewport_ext = yx(r, 6), s.viewport_ext_set = true; break;
    case 0x0213: { const PointD p = yx(r, 6); polyline_to(s, std::span(&p, 1)); break; }
    case 0x0214: { const PointD p = yx(r, 6); move_to(s, p.x, p.y); break; }
    case 0x02FA: wmf_create_pen(s, rec); break;
    case 0x02FB: wmf_create_font(s, rec); break;
    case 0x02FC: wmf_create_brush(s, rec); break;
    case 0x0324: polygon_record(s, r, true); break;
    case 0x0325: polygon_record(s, r, false); break;
    case 0x0415: { const WmfReaderBox b = reversed_box(r, 6); exclude_clip_rect(s, b.l, b.t, b.r, b.b); break; }
    case 0x0416: { const WmfReaderBox b = reversed_box(r, 6); intersect_clip_rect(s, b.l, b.t, b.r, b.b); break; }
    case 0x0418: { const WmfReaderBox b = reversed_box(r, 6); draw_path(s, box_ellipse_path(b.l, b.t, b.r, b.b), true, true); break; }
    case 0x041B: {
      const WmfReaderBox b = reversed_box(r, 6);
      draw_path(s, {PathElement::move(b.l, b.t), PathElement::line(b.r, b.t), PathElement::line(b.r, b.b),
                    PathElement::line(b.l, b.b), PathElement::close_path()}, true, true);
      break;
    }
    case 0x0521: wmf_text_out(s, rec); break;
    case 0x0538: poly_polygon_record(s, r); break;
    case 0x061C: {
      const WmfReaderBox b = reversed_box(r, 10);
      draw_path(s, box_round_rect_path(b.l, b.t, b.r, b.b, r.i16(8), r.i16(6)), true, true);
      break;
    }
    case 0x061D: wmf_pat_blt(s, rec); break;
    case 0x0817: case 0x081A: case 0x0830: {
      // The end point comes at 6, the start point at 10 and the box at 14, while box_arc_path
      // takes the start first.
      const WmfReaderBox b = reversed_box(r, 14);
      const ArcKind kind = function == 0x0817 ? ArcKind::arc : function == 0x0830 ? ArcKind::chord : ArcKind::pie;
      draw_path(s, box_arc_path(b.l, b.t, b.r, b.b, yx(r, 10), yx(r, 6), kind), function != 0x0817, true);
      break;
    }
    case 0x0940: wmf_dib_bit_blt(s, rec); break;
    case 0x0A32: wmf_ext_text_out(s, rec); break;
    case 0x0B41: wmf_dib_stretch_blt(s, rec); break;
    case 0x0F43: wmf_stretch_dib(s, rec); break;
    default: break;
  }
}

// Two mapped corners as an origin (per-axis minimum, NaN taking a's value) and a size.
std::pair<PointD, PointD> mapped_rect(const MappingState& m, PointD p, PointD q) {
  const PointD a = map_point(m, p.x, p.y), b = map_point(m, q.x, q.y);
  const auto lo = [](double u, double v) {
    const double x = std::fmin(u, v);
    return std::isnan(u) || std::isnan(v) ? u : x;
  };
  return {{lo(a.x, b.x), lo(a.y, b.y)}, {std::fabs(b.x - a.x), std::fabs(b.y - a.y)}};
}

bool usable_side(double v) { return v != 0 && !std::isnan(v); }

}  // namespace

// Checks the headers, plays the records into one state, then derives the frame from the mapping
// left at the end. Fails with BadHeader when a header is too short or states under 9 words, and
// with NoRecords when no record was walked. A record cut off by the end of the data ends the walk,
// but what came before it is kept.
std::expected<PlayedPicture, MetafileError> wmf_read(std::span<const std::uint8_t> bytes,
                                                     const PlaybackContext& context) {
  const ByteReader r(bytes);
  std::uint64_t h = 0;
  std::optional<PointD> natural;
  WmfReaderBox box{};
  if (r.size() >= 4 && r.u32(0) == kPlaceableKey) {
    // The box ends at byte 13; the units-per-inch field behind it may be missing and then counts
    // as 1440.
    if (r.size() < 14) return std::unexpected(MetafileError::BadHeader);
    box = {double(r.i16(6)), double(r.i16(8)), double(r.i16(10)), double(r.i16(12))};
    double inch = r.size() >= 16 ? r.u16(14) : 1440;
    if (inch == 0) inch = 1440;
    // There are 72 points to an inch, so 1440 units at 1440 an inch give 72. An empty or reversed
    // box leaves natural unset, and the file is read as if it had no page.
    if (box.r - box.l > 0 && box.b - box.t > 0) natural = PointD{(box.r - box.l) * 72 / inch, (box.b - box.t) * 72 / inch};
    h = 22;
  }
  if (!r.has(h, 4) || r.u16(h + 2) < 9) return std::unexpected(MetafileError::BadHeader);

  PictureTree own_tree;
  PlayerState s = context.budget ? PlayerState(*context.budget) : PlayerState();
  s.tree = context.tree ? context.tree : &own_tree;
  // Maps the box onto a page in points. The ext_set flags are left alone, so a later viewport
  // record can still be told from this setup.
  if (natural) {
    s.mapping.map_mode = kMmAnisotropic;
    s.mapping.window_org = {box.l, box.t};
    s.mapping.window_ext = {box.r - box.l, box.b - box.t};
    s.mapping.viewport_org = {0, 0};
    s.mapping.viewport_ext = *natural;
    if (natural->x > 1e-6 && natural->y > 1e-6) s.bounds = ClipRect{0, 0, natural->x, natural->y};
    s.pattern_cell = 0.75;
  }

  // The header states its own size in words: 9 words put the first record at byte 18, or at byte
  // 40 after a placeable header.
  std::uint64_t offset = h + 2 * std::uint64_t{r.u16(h + 2)}, processed = 0;
  bool automatic_viewport = false;
  while (!s.stop && r.has(offset, 6)) {
    const std::uint64_t words = r.u32(offset);
    const std::uint16_t function = r.u16(offset + 4);
    // Below 3 words a record is shorter than its own header, and a size of 0 would never advance
    // the offset.
    if (words < 3 || !r.has(offset, 2 * words)) break;
    if (function == 0) break;
    play_record(s, function, r.sub(offset, 2 * words));
    ++processed;
    // Stands in for a viewport the file has not set, at one device unit per logical unit. Dropping
    // the signs of the extent lets a negative window height still flip y: (1000, -500) gives
    // viewport (1000, 500).
    if (function == 0x020C && !natural && s.window_ext_set && !s.viewport_ext_set && !automatic_viewport &&
        words >= 5) {
      s.mapping.viewport_ext = {std::fabs(s.mapping.window_ext.x), std::fabs(s.mapping.window_ext.y)};
      automatic_viewport = true;
    }
    offset += 2 * words;
  }
  s.tree = nullptr;  // the tree may end with this call
  if (processed == 0) return std::unexpected(MetafileError::NoRecords);

  PictureFrame frame;
  const MappingState& m = s.mapping;
  const bool scaled_mode = m.map_mode == kMmIsotropic || m.map_mode == kMmAnisotropic;
  if (natural) {
    frame.natural_size_pt = *natural;
    // With the viewport untouched the page is exactly the natural size. Otherwise the box is
    // mapped with the final mapping, and if a side comes out 0 or NaN the frame keeps its default
    // kind.
    if (scaled_mode && !s.viewport_ext_set) {
      frame.kind = FrameKind::Physical;
      frame.size = *natural;
    } else {
      const auto [origin, size] = mapped_rect(m, {box.l, box.t}, {box.r, box.b});
      if (usable_side(size.x) && usable_side(size.y)) {
        frame.kind = FrameKind::Physical;
        frame.origin = origin;
        frame.size = size;
      }
    }
  } else if (automatic_viewport && !s.viewport_ext_set && scaled_mode) {
    frame.kind = FrameKind::Device;
    frame.size = m.viewport_ext;
  } else if (s.window_ext_set) {
    // Maps opposite window corners, so a negative extent moves the origin: (0, 0) and (1000, -500)
    // give origin y -500 when units are not scaled.
    const auto [origin, size] = mapped_rect(
        m, m.window_org, {m.window_org.x + m.window_ext.x, m.window_org.y + m.window_ext.y});
    frame.kind = FrameKind::Device;
    frame.origin = origin;
    frame.size = size;
  }
  return PlayedPicture{std::move(s), frame};
}

}  // namespace quarvelin::metafile
