// EMF+ records inside EMF comments: framing, the Header, objects (whole or in pieces), saved
// states and containers, world and page transforms, and the table of record handlers.
#include "slide-editor/metafile/emfplus.h"

#include <algorithm>
#include <cmath>

#include "slide-editor/metafile/le_bytes.h"

namespace quarvelin::metafile {

// ---- Matrices and record data ----

PlusMatrix affine_compose(const PlusMatrix& a, const PlusMatrix& b) {
  // Points are row vectors, so a acts first and b second. Moving by 10 and then scaling by 2 gives
  // dx = 20: 5 goes to 30, the same as (5 + 10) * 2.
  return {a.m11 * b.m11 + a.m12 * b.m21,          a.m11 * b.m12 + a.m12 * b.m22,
          a.m21 * b.m11 + a.m22 * b.m21,          a.m21 * b.m12 + a.m22 * b.m22,
          a.dx * b.m11 + a.dy * b.m21 + b.dx,     a.dx * b.m12 + a.dy * b.m22 + b.dy};
}

std::optional<PlusMatrix> affine_invert(const PlusMatrix& m) {
  const double det = m.m11 * m.m22 - m.m12 * m.m21;
  // Nearly flat matrices count as singular, so callers must handle an empty result. A uniform
  // scale of 1e-7 has a determinant of 1e-14 and is refused.
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return std::nullopt;
  PlusMatrix r{m.m22 / det, -m.m12 / det, -m.m21 / det, m.m11 / det, 0, 0};
  // The inverse undoes the shift last, so the old shift goes through the inverted linear part and
  // is negated. For scale 2 and dx 10 this gives 0.5 and -5: 30 goes back to 10.
  r.dx = -(m.dx * r.m11 + m.dy * r.m21);
  r.dy = -(m.dx * r.m12 + m.dy * r.m22);
  return r;
}

PointD affine_apply(const PlusMatrix& m, PointD p) {
  return {p.x * m.m11 + p.y * m.m21 + m.dx, p.x * m.m12 + p.y * m.m22 + m.dy};
}

std::optional<PlusMatrix> read_plus_matrix(std::span<const std::uint8_t> data, std::uint64_t at) {
  const ByteReader r(data);
  if (!r.has(at, 24)) return std::nullopt;
  std::array<double, 6> v{};
  for (std::size_t i = 0; i < 6; ++i) {
    v[i] = r.f32(at + 4 * i);
    // One infinite or NaN entry voids the matrix, so it cannot spread into the world transform.
    if (!std::isfinite(v[i])) return std::nullopt;
  }
  return PlusMatrix{v[0], v[1], v[2], v[3], v[4], v[5]};
}

std::optional<std::array<double, 4>> read_plus_rectf(std::span<const std::uint8_t> data) {
  const ByteReader r(data);
  if (!r.has(0, 16)) return std::nullopt;
  std::array<double, 4> v{};
  for (std::size_t i = 0; i < 4; ++i) {
    v[i] = r.f32(4 * i);
    if (!std::isfinite(v[i])) return std::nullopt;
  }
  // Returned as stored; read_plus_rects, in contrast, turns sizes into far edges.
  return v;
}

std::optional<std::vector<PointD>> read_plus_points(std::span<const std::uint8_t> data, std::uint64_t at,
                                                    std::uint64_t count, bool compressed) {
  const ByteReader r(data);
  // The count is capped before it is multiplied, so the product cannot wrap. Points beyond the cap
  // are dropped, and the list is still valid.
  const std::uint64_t n = std::min<std::uint64_t>(count, kPlusMaxPoints), each = compressed ? 4 : 8;
  if (!r.has(at, n * each)) return std::nullopt;
  std::vector<PointD> out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t p = at + i * each;
    if (compressed) {
      out.push_back({double(r.i16(p)), double(r.i16(p + 2))});
    } else {
      const double x = r.f32(p), y = r.f32(p + 4);
      // Float coordinates can be non-finite, and one such value rejects the list; 16-bit integers
      // need no such test.
      if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
      out.push_back({x, y});
    }
  }
  return out;
}

std::optional<std::vector<std::array<double, 4>>> read_plus_rects(std::span<const std::uint8_t> data, std::uint64_t at,
                                                                   std::uint64_t count, bool compressed) {
  const std::uint64_t n = std::min<std::uint64_t>(count, kPlusMaxRects);
  // A rectangle is read as two points, its corner and then its size, which gives the compressed
  // form for free.
  const auto points = read_plus_points(data, at, 2 * n, compressed);
  if (!points) return std::nullopt;
  std::vector<std::array<double, 4>> out;
  out.reserve(static_cast<std::size_t>(n));
  for (std::size_t i = 0; i + 1 < points->size(); i += 2) {
    const PointD xy = (*points)[i], wh = (*points)[i + 1];
    // The size becomes the far corner: 10, 20, 30, 40 is returned as 10, 20, 40, 60.
    out.push_back({xy.x, xy.y, xy.x + wh.x, xy.y + wh.y});
  }
  return out;
}

Color plus_colour(std::uint32_t argb) {
  // The value is 0xAARRGGBB and the casts keep the low byte of each shift: 0x80FF0000 is red with
  // alpha 128.
  return {static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 8), static_cast<std::uint8_t>(argb),
          static_cast<std::uint8_t>(argb >> 24)};
}

std::optional<std::vector<Color>> read_argb_list(std::span<const std::uint8_t> data, std::uint64_t start,
                                                 std::uint64_t i0, std::uint64_t i1) {
  const ByteReader r(data);
  std::vector<Color> out;
  for (std::uint64_t i = i0; i < i1; ++i) {
    // The first entry comes 4 bytes after start, past the field ahead of the list. The range is
    // half open, so i0 == i1 gives an empty list.
    const std::uint64_t at = start + 4 * i + 4;
    // The first comparison catches an offset that wrapped. Entries are tested one by one with
    // nothing reserved up front, so a huge i1 fails at the first one that does not fit.
    if (at < start || !r.has(at, 4)) return std::nullopt;
    out.push_back(plus_colour(r.u32(at)));
  }
  return out;
}

std::optional<std::vector<Color>> read_palette_argb(std::span<const std::uint8_t> data, std::uint64_t i0,
                                                    std::uint64_t i1) {
  return read_argb_list(data, 4, i0, i1);  // entry i at 4 + 4 i + 4 = 8 + 4 i
}

std::vector<GradientStop> drop_nonfinite_stops(std::vector<GradientStop> stops) {
  // NaN compares false with everything, so such a stop has no place in an order by position.
  std::erase_if(stops, [](const GradientStop& s) { return !std::isfinite(s.position); });
  return stops;
}

// ---- State ----

std::unique_ptr<EmfPlusState> emfplus_state_new(PictureTree& tree) {
  auto state = std::make_unique<EmfPlusState>();
  // The state keeps a bare pointer, so the tree must outlive it.
  state->tree = &tree;
  // The outermost picture sets the image budget; a picture played inside another draws on what is
  // left of it.
  if (tree.picture_depth == 0) tree.image_budget = kImageBudgetBytes;
  return state;
}

PlusMatrix emfplus_world_page_matrix(const EmfPlusState& state) {
  const double p = state.page_scale;
  const PlusMatrix& w = state.world;
  // The page scale acts after the world transform, so it multiplies the shift as well: dx 10 at
  // scale 2 becomes 20.
  return {w.m11 * p, w.m12 * p, w.m21 * p, w.m22 * p, w.dx * p, w.dy * p};
}

PlusDrawContext emfplus_context(const EmfPlusState& state) { return {state.clip, emfplus_world_page_matrix(state)}; }

void emfplus_multiply_world(EmfPlusState& state, const PlusMatrix& m, std::uint16_t flags) {
  // Bit 0x2000 appends m after the world transform; without it m acts first. With a world scale of
  // 2 and a move by 10, the point 5 goes to 30 by default and to 20 when appended.
  state.world = (flags & 0x2000) != 0 ? affine_compose(state.world, m) : affine_compose(m, state.world);
}

void save_stack_push(EmfPlusState& state, std::uint32_t index) {
  // At the limit the save is dropped without notice, and a later restore by its index may find
  // nothing.
  if (state.save_stack.size() >= kPlusSavedStates) return;
  state.save_stack.push_back({state.clip, state.world, state.page_scale, index});
}

void save_stack_pop(EmfPlusState& state, std::uint32_t index) {
  // Searched from the top, so the latest entry with a repeated index wins. An index that is not
  // found changes nothing.
  for (std::size_t k = state.save_stack.size(); k-- > 0;) {
    if (state.save_stack[k].index != index) continue;
    PlusSavedState& e = state.save_stack[k];
    state.clip = std::move(e.clip);
    state.world = e.world;
    state.page_scale = e.page_scale;
    // Removes the restored entry and those saved after it: from indices 1, 2, 3, restoring 2
    // leaves 1.
    state.save_stack.resize(k);
    return;
  }
}

// ---- Objects ----

namespace {

void store_object(EmfPlusState& state, std::uint8_t id, std::uint8_t type, std::span<const std::uint8_t> bytes) {
  auto object = emfplus_parse_object(type, bytes, *state.tree);
  if (id >= kPlusObjectSlots) return;
  // The slot is replaced whatever the parse gave, so the earlier object does not survive a bad
  // record.
  state.objects[id].reset();
  state.objects[id] = std::move(object);
}

}  // namespace

void emfplus_object_record(EmfPlusState& state, std::uint16_t flags, std::span<const std::uint8_t> data) {
  const ByteReader r(data);
  const auto id = static_cast<std::uint8_t>(flags & 0xFF);
  // Bits 8 to 14 are the type, the low byte is the slot and bit 15 says that more pieces follow:
  // 0x8103 is a piece of a type 1 object for slot 3.
  const auto type = static_cast<std::uint8_t>(flags >> 8 & 0x7F);
  if ((flags & 0x8000) == 0) {
    // Taken out of the state first, so a half collected object is gone on each path below,
    // including the one where this record is unrelated to it.
    std::optional<PendingObject> pending = std::move(state.pending_object);
    state.pending_object.reset();
    // A record without the continuation bit that matches the pending slot and type is the last
    // piece. It has no total in front, so its data is appended from byte 0.
    if (pending && pending->id == id && pending->type == type) {
      const std::uint64_t collected = pending->bytes.size();
      if (collected < pending->total) {
        const std::uint64_t take = std::min<std::uint64_t>(pending->total - collected, data.size());
        pending->bytes.insert(pending->bytes.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(take));
      }
      std::vector<std::uint8_t> bytes = std::move(pending->bytes);
      pending.reset();
      // Parsed even if fewer bytes than the total arrived.
      store_object(state, id, type, bytes);
      return;
    }
    pending.reset();
    store_object(state, id, type, data);
    return;
  }
  // Returns before the pending object is touched, so a piece too short to hold its total does not
  // disturb the collection.
  if (data.size() < 4) return;
  // The cap limits how much memory a stated total can make the collection use.
  const std::uint32_t total = std::min(r.u32(0), kPlusMaxObjectBytes);
  std::optional<PendingObject> pending = std::move(state.pending_object);
  state.pending_object.reset();
  // A piece for another slot, type or total starts a new collection and drops the old bytes. The
  // totals compare equal for later pieces because both have been capped.
  if (!pending || pending->id != id || pending->type != type || pending->total != total) {
    pending.reset();
    pending.emplace(PendingObject{{}, id, type, total});
  }
  const std::uint64_t collected = pending->bytes.size();
  // Takes no more than is still needed. With a total of 100, 60 collected and 54 bytes of data, 40
  // of the 50 bytes after the total field are added.
  const std::uint64_t take = std::min<std::uint64_t>(total - std::min<std::uint64_t>(collected, total), data.size() - 4);
  pending->bytes.insert(pending->bytes.end(), data.begin() + 4, data.begin() + 4 + static_cast<std::ptrdiff_t>(take));
  // Once the total is reached the object is stored at once, even though this piece still has the
  // continuation bit set.
  if (pending->bytes.size() < total) {
    state.pending_object = std::move(pending);
    return;
  }
  // The collected bytes are dropped once parsed.
  std::vector<std::uint8_t> bytes = std::move(pending->bytes);
  pending.reset();
  store_object(state, id, type, bytes);
}

// ---- Records ----

namespace {

using Data = std::span<const std::uint8_t>;
using Handler = void (*)(EmfPlusState&, PlayerState&, std::uint16_t type, std::uint16_t flags, Data);

// These thin adapters give the entry points one signature for the table; unnamed parameters are
// those the target does not need.
void object_handler(EmfPlusState& st, PlayerState&, std::uint16_t, std::uint16_t flags, Data d) {
  emfplus_object_record(st, flags, d);
}

void shape_handler(EmfPlusState& st, PlayerState& s, std::uint16_t type, std::uint16_t flags, Data d) {
  emfplus_shape_record(st, s, type, flags, d);
}

void clip_handler(EmfPlusState& st, PlayerState& s, std::uint16_t type, std::uint16_t flags, Data d) {
  emfplus_clip_record(st, s, type, flags, d);
}

void string_handler(EmfPlusState& st, PlayerState& s, std::uint16_t, std::uint16_t flags, Data d) {
  emfplus_draw_string(st, s, flags, d);
}

void driver_string_handler(EmfPlusState& st, PlayerState& s, std::uint16_t, std::uint16_t flags, Data d) {
  emfplus_draw_driver_string(st, s, flags, d);
}

void image_handler(EmfPlusState& st, PlayerState& s, std::uint16_t type, std::uint16_t flags, Data d) {
  const std::uint8_t id = flags & 0xFF;
  if (id >= kPlusObjectSlots || !st.objects[id]) return;
  // The slot may hold an object of another kind, such as one stored later under the same number,
  // and then nothing is drawn.
  const auto* held = std::get_if<std::shared_ptr<const PlusImage>>(&*st.objects[id]);
  if (held == nullptr || !*held) return;
  const bool compressed = (flags & 0x4000) != 0;
  std::array<double, 4> dest{};
  if (type == 0x401A) {
    // The rectangle follows 24 bytes of attributes, unit and source rectangle. In the other form a
    // point count comes in between, so its points start at 28.
    const auto rect = read_plus_points(d, 24, 2, compressed);  // x, y then width, height
    if (!rect || rect->size() != 2) return;
    dest = {(*rect)[0].x, (*rect)[0].y, (*rect)[1].x, (*rect)[1].y};
  } else {
    const auto p = read_plus_points(d, 28, 3, compressed);
    if (!p || p->size() != 3) return;
    const PointD p0 = (*p)[0], p1 = (*p)[1], p2 = (*p)[2];
    // Three corners become a position and a size. (10, 10), (110, 10), (10, 60) give 10, 10 with
    // size 100 by 50. For a turned or slanted image this is the box between p0 and the opposite
    // corner.
    dest = {p0.x, p0.y, (p1.x - p0.x) + (p2.x - p0.x), (p1.y - p0.y) + (p2.y - p0.y)};
  }
  const std::shared_ptr<const PlusImage> image = *held;  // its own reference for the draw
  emfplus_draw_image(emfplus_context(st), s, image, d, dest);
}

// Saves and containers share one stack, and the index in the record is what pairs an opening with
// its end.
void save_handler(EmfPlusState& st, PlayerState&, std::uint16_t type, std::uint16_t, Data d) {
  const ByteReader r(d);
  switch (type) {
    case 0x4025:
    case 0x4028:
      if (r.size() >= 4) save_stack_push(st, r.u32(0));
      break;
    case 0x4027:
      // Two rectangles of 16 bytes each come before the index.
      if (r.size() >= 36) save_stack_push(st, r.u32(32));
      break;
    default:  // Restore, EndContainer
      if (r.size() >= 4) save_stack_pop(st, r.u32(0));
      break;
  }
}

void transform_handler(EmfPlusState& st, PlayerState&, std::uint16_t type, std::uint16_t flags, Data d) {
  const ByteReader r(d);
  switch (type) {
    case 0x402A:
      // An unreadable matrix leaves the world transform as it was.
      if (const auto m = read_plus_matrix(d, 0)) st.world = *m;
      break;
    case 0x402B: st.world = {}; break;
    case 0x402C:
      if (const auto m = read_plus_matrix(d, 0)) emfplus_multiply_world(st, *m, flags);
      break;
    case 0x402D:
      if (r.size() >= 8) emfplus_multiply_world(st, {1, 0, 0, 1, r.f32(0), r.f32(4)}, flags);
      break;
    case 0x402E:
      if (r.size() >= 8) emfplus_multiply_world(st, {r.f32(0), 0, 0, r.f32(4), 0, 0}, flags);
      break;
    case 0x402F:
      if (r.size() >= 4) {
        // The angle is stored in degrees. At 90 the matrix takes (1, 0) to (0, 1), which is
        // clockwise where y points down.
        const double theta = double(r.f32(0)) * 0.017453292519943295;
        emfplus_multiply_world(st, {std::cos(theta), std::sin(theta), -std::sin(theta), std::cos(theta), 0, 0}, flags);
      }
      break;
    case 0x4030: {
      if (r.size() < 4) break;
      const double d_ = st.dpi;
      double f = 1;
      // The unit in the low byte sets the pixels per unit: point, inch, 1/300 inch and millimetre
      // depend on the resolution, the rest count as pixels. At 96 dpi, points with a scale of 1.5
      // give 96 / 72 * 1.5 = 2.
      switch (flags & 0xFF) {
        case 3: f = d_ / 72; break;
        case 4: f = d_; break;
        case 5: f = d_ / 300; break;
        case 6: f = d_ / 25.4; break;
        default: break;
      }
      const double v = f * double(r.f32(0));
      // A zero scale would flatten the drawing to a point and leave a matrix that cannot be
      // inverted, so values out of range keep the earlier scale.
      if (std::isfinite(v) && v > 0 && v < 1'000'000) st.page_scale = v;
      break;
    }
    default: break;
  }
}

// Handlers of the types 0x4008 .. 0x4036, by type - 0x4008; none: skipped.
constexpr std::array<Handler, 0x2F> kHandlers = [] {
  // Starts with null pointers; the types 0x401D to 0x4024 are not assigned and stay null, which
  // the caller tests. 0x2F entries reach exactly to 0x4036.
  std::array<Handler, 0x2F> t{};
  t[0x4008 - 0x4008] = object_handler;
  for (std::uint16_t type = 0x4009; type <= 0x4019; ++type) t[type - 0x4008] = shape_handler;
  t[0x401A - 0x4008] = image_handler;
  t[0x401B - 0x4008] = image_handler;
  t[0x401C - 0x4008] = string_handler;
  for (std::uint16_t type = 0x4025; type <= 0x4029; ++type) t[type - 0x4008] = save_handler;
  for (std::uint16_t type = 0x402A; type <= 0x4030; ++type) t[type - 0x4008] = transform_handler;
  for (std::uint16_t type = 0x4031; type <= 0x4035; ++type) t[type - 0x4008] = clip_handler;
  t[0x4036 - 0x4008] = driver_string_handler;
  return t;
}();

}  // namespace

void emfplus_play_record(EmfPlusState& state, PlayerState& player, std::uint16_t type, std::uint16_t flags,
                         std::span<const std::uint8_t> data) {
  if (type == 0x4001) {
    // Bit 0 marks a file that holds the whole picture twice, as EMF+ and as plain records. The
    // EMF+ half is switched off so that the picture is not drawn twice.
    state.enabled = (flags & 1) == 0;
    const ByteReader r(data);
    if (r.size() >= 12) {
      const std::uint32_t dpi = r.u32(8);
      // An implausible resolution is ignored, since page units are scaled by it.
      if (dpi >= 1 && dpi <= 99'999) state.dpi = dpi;
    }
    return;
  }
  // The header is handled above this test, so a later header can switch playback on again. The
  // range test also protects the table index.
  if (!state.enabled || type < 0x4008 || type > 0x4036) return;
  if (const Handler h = kHandlers[type - 0x4008]) h(state, player, type, flags, data);
}

// The state outlives the comment, so objects, transforms and unfinished pieces carry over to the
// next one.
void emfplus_play_comment(EmfPlusState& state, PlayerState& player, std::span<const std::uint8_t> data) {
  const ByteReader r(data);
  std::uint64_t off = 0;
  const std::uint64_t len = data.size();
  while (!player.stop) {
    if (off + 12 > len) return;
    const std::uint16_t type = r.u16(off), flags = r.u16(off + 2);
    const std::uint64_t size = r.u32(off + 4), data_size = r.u32(off + 8);
    // The tests run in this order so that size - 12 cannot wrap. A size of at least 12 also makes
    // the loop advance. Just the data has to fit in the comment, so a last record whose padding is
    // cut off is still played.
    if (size < 12 || data_size > size - 12 || off + 12 + data_size > len) return;
    emfplus_play_record(state, player, type, flags, data.subspan(static_cast<std::size_t>(off + 12),
                                                                 static_cast<std::size_t>(data_size)));
    off += size;  // 64-bit: cannot wrap
  }
}

}  // namespace quarvelin::metafile
