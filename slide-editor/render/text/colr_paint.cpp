/*
 * Parses the version 1 part of a COLR table: finding a glyph's root paint, layer entries and clip
 * box, and decoding single paint records. open checks the header and list sizes once; after that
 * the lookups turn stored offsets, each relative to its own list or record, into offsets from the
 * start of the table, which go back into paint. The table is a view, so the caller must keep the
 * bytes alive and unchanged. Malformed data gives an empty result, and following the graph, with
 * its depth and cycle limits, is left to the caller.
 */
#include "slide-editor/render/text/colr_paint.h"

namespace quarvelin::render {

namespace {

// Big-endian reads that fail past the end of the table.
class Reader {
 public:
  Reader(std::span<const std::uint8_t> t, std::uint64_t at) : t_(t), at_(at) {}
  bool ok() const { return ok_; }
  std::uint64_t at() const { return at_; }
  std::uint32_t u(int bytes) {
    // Failure is sticky: after one read past the end, each later read gives 0 and moves nothing.
    // Callers can therefore read a whole record and check ok() once, before they use the values.
    if (!ok_ || at_ + static_cast<std::uint64_t>(bytes) > t_.size()) {
      ok_ = false;
      return 0;
    }
    std::uint32_t v = 0;
    // The first byte is the most significant: 01 02 gives 258.
    for (int i = 0; i < bytes; ++i) v = (v << 8) | t_[static_cast<std::size_t>(at_++)];
    return v;
  }
  std::uint8_t u8() { return static_cast<std::uint8_t>(u(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(u(2)); }
  std::uint32_t u24() { return u(3); }
  std::uint32_t u32() { return u(4); }
  double fword() { return static_cast<std::int16_t>(u16()); }
  double ufword() { return u16(); }
  // Two integer bits with the sign and 14 fraction bits: 0x4000 is 1.0, 0xC000 is -1.0.
  double f2dot14() { return static_cast<std::int16_t>(u16()) / 16384.0; }
  // 16 fraction bits: 0x00018000 is 1.5.
  double fixed() { return static_cast<std::int32_t>(u32()) / 65536.0; }

 private:
  std::span<const std::uint8_t> t_;
  std::uint64_t at_;
  bool ok_ = true;
};

constexpr std::uint32_t kMaxStops = 1024;

}  // namespace

std::optional<ColrV1Table> ColrV1Table::open(std::span<const std::uint8_t> table) {
  Reader r(table, 0);
  const std::uint16_t version = r.u16();
  r.u16();  // version 0 base glyph records
  r.u32();
  r.u32();
  r.u16();
  ColrV1Table out;
  out.t_ = table;
  out.base_list_ = r.u32();
  out.layer_list_ = r.u32();
  out.clip_list_ = r.u32();
  if (!r.ok() || version < 1 || out.base_list_ == 0) return std::nullopt;
  Reader base(table, out.base_list_);
  out.num_base_ = base.u32();
  // A record is a 2-byte glyph id and a 4-byte offset. The product is taken in 64 bits so that a
  // huge count can't wrap, and base.ok() comes first because it guarantees that at() isn't past
  // the end, which keeps the subtraction from wrapping.
  if (!base.ok() || static_cast<std::uint64_t>(out.num_base_) * 6 > table.size() - base.at()) return std::nullopt;
  // The layer list is optional, but a bad one rejects the table.
  if (out.layer_list_ != 0) {
    Reader layers(table, out.layer_list_);
    out.num_layers_ = layers.u32();
    if (!layers.ok() || static_cast<std::uint64_t>(out.num_layers_) * 4 > table.size() - layers.at()) {
      return std::nullopt;
    }
  }
  // A clip list outside the table counts as absent, so the paints stay usable without their boxes.
  if (out.clip_list_ >= table.size()) out.clip_list_ = 0;
  return out;
}

// Binary search over the 6-byte records; empty when the glyph has none.
std::optional<std::uint32_t> ColrV1Table::root_paint(std::uint32_t glyph) const {
  // Records are sorted by glyph id.
  std::uint32_t lo = 0, hi = num_base_;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    // The 4 skips the count in front of the records.
    Reader r(t_, static_cast<std::uint64_t>(base_list_) + 4 + static_cast<std::uint64_t>(mid) * 6);
    const std::uint16_t id = r.u16();
    const std::uint32_t offset = r.u32();
    if (!r.ok()) return std::nullopt;
    if (id < glyph) {
      lo = mid + 1;
    } else if (id > glyph) {
      hi = mid;
    } else {
      // With the list at 34 and a stored offset of 100, the paint is at 134.
      const std::uint64_t at = static_cast<std::uint64_t>(base_list_) + offset;
      if (offset == 0 || at >= t_.size()) return std::nullopt;
      return static_cast<std::uint32_t>(at);
    }
  }
  return std::nullopt;
}

std::optional<std::uint32_t> ColrV1Table::layer(std::uint32_t index) const {
  if (layer_list_ == 0 || index >= num_layers_) return std::nullopt;
  // Entries are 4-byte offsets measured from the start of the layer list, not of the table.
  Reader r(t_, static_cast<std::uint64_t>(layer_list_) + 4 + static_cast<std::uint64_t>(index) * 4);
  const std::uint32_t offset = r.u32();
  const std::uint64_t at = static_cast<std::uint64_t>(layer_list_) + offset;
  if (!r.ok() || offset == 0 || at >= t_.size()) return std::nullopt;
  return static_cast<std::uint32_t>(at);
}

// Scans the glyph ranges in order, and the first one containing the glyph decides, even if its box
// turns out unreadable. Both ends are inclusive.
std::optional<ColrClipBox> ColrV1Table::clip_box(std::uint32_t glyph) const {
  if (clip_list_ == 0) return std::nullopt;
  Reader r(t_, clip_list_);
  if (r.u8() != 1) return std::nullopt;
  const std::uint32_t count = r.u32();
  for (std::uint32_t i = 0; i < count && r.ok(); ++i) {
    const std::uint16_t first = r.u16(), last = r.u16();
    const std::uint32_t offset = r.u24();
    if (!r.ok()) return std::nullopt;
    if (glyph < first || glyph > last) continue;
    Reader box(t_, static_cast<std::uint64_t>(clip_list_) + offset);
    const std::uint8_t format = box.u8();
    // Format 2 begins with the same four coordinates; its trailing variation index is left unread,
    // so the box has its default size.
    if (format != 1 && format != 2) return std::nullopt;
    ColrClipBox out;
    out.x0 = box.fword();
    out.y0 = box.fword();
    out.x1 = box.fword();
    out.y1 = box.fword();
    if (!box.ok()) return std::nullopt;
    return out;
  }
  return std::nullopt;
}

// Decodes the record at one offset without following its children, whose positions are only
// checked and stored. The cases read fields in the order they lie in the record, so the calls
// can't be rearranged.
std::optional<ColrPaint> ColrV1Table::paint(std::uint32_t offset) const {
  Reader r(t_, offset);
  std::uint8_t format = r.u8();
  if (!r.ok() || format == 0 || format > 32) return std::nullopt;
  // Each variable format follows its fixed one and adds trailing variation indices only.
  const bool variable = format >= 3 && format <= 31 && format % 2 == 1;
  if (variable) --format;

  ColrPaint p;
  // Child offsets count from the start of this paint: 12 in a paint at 200 means 212. Zero would
  // point back at the paint itself and is refused.
  const auto child = [&](std::uint32_t& into) {
    const std::uint32_t rel = r.u24();
    const std::uint64_t at = static_cast<std::uint64_t>(offset) + rel;
    if (rel == 0 || at >= t_.size()) return false;
    into = static_cast<std::uint32_t>(at);
    return true;
  };
  const auto color_line = [&]() {
    std::uint32_t at = 0;
    if (!child(at)) return false;
    Reader line(t_, at);
    p.line.extend = line.u8();
    const std::uint16_t count = line.u16();
    // Stops past the limit are left out without failing the paint.
    for (std::uint32_t i = 0; i < count && i < kMaxStops; ++i) {
      ColrStop s;
      s.offset = line.f2dot14();
      s.palette_index = line.u16();
      s.alpha = line.f2dot14();
      // Stops of a variable gradient carry 4 more bytes, which must be skipped or the next stop
      // would be read from the wrong place.
      if (variable) line.u32();
      if (!line.ok()) return false;
      p.line.stops.push_back(s);
    }
    return line.ok() && p.line.extend <= 2;
  };
  const auto center = [&] {
    p.center_x = r.fword();
    p.center_y = r.fword();
  };

  using Kind = ColrPaint::Kind;
  switch (format) {
    case 1:
      p.kind = Kind::layers;
      p.num_layers = r.u8();
      p.first_layer = r.u32();
      // Added in 64 bits so that a large first index can't wrap round and pass.
      if (static_cast<std::uint64_t>(p.first_layer) + p.num_layers > num_layers_) return std::nullopt;
      break;
    case 2:
      p.kind = Kind::solid;
      p.palette_index = r.u16();
      p.alpha = r.f2dot14();
      break;
    case 4:
      p.kind = Kind::linear;
      if (!color_line()) return std::nullopt;
      p.x0 = r.fword(), p.y0 = r.fword(), p.x1 = r.fword(), p.y1 = r.fword(), p.x2 = r.fword(), p.y2 = r.fword();
      break;
    case 6:
      p.kind = Kind::radial;
      if (!color_line()) return std::nullopt;
      p.x0 = r.fword(), p.y0 = r.fword(), p.r0 = r.ufword();
      p.x1 = r.fword(), p.y1 = r.fword(), p.r1 = r.ufword();
      break;
    case 8:
      p.kind = Kind::sweep;
      if (!color_line()) return std::nullopt;
      center();
      // Stored biased by one half turn, so that a full turn fits the field.
      p.start_angle = r.f2dot14() + 1.0;
      p.end_angle = r.f2dot14() + 1.0;
      break;
    case 10:
      p.kind = Kind::glyph;
      if (!child(p.child)) return std::nullopt;
      p.glyph = r.u16();
      break;
    case 11:
      p.kind = Kind::colr_glyph;
      p.glyph = r.u16();
      break;
    case 12: {
      p.kind = Kind::transform;
      std::uint32_t affine = 0;
      // The second offset leads to a separate block with the six matrix values, hence its own
      // reader and its own ok() check.
      if (!child(p.child) || !child(affine)) return std::nullopt;
      Reader m(t_, affine);
      p.xx = m.fixed(), p.yx = m.fixed(), p.xy = m.fixed(), p.yy = m.fixed(), p.dx = m.fixed(), p.dy = m.fixed();
      if (!m.ok()) return std::nullopt;
      break;
    }
    case 14:
      p.kind = Kind::translate;
      if (!child(p.child)) return std::nullopt;
      p.dx = r.fword();
      p.dy = r.fword();
      break;
    case 16: case 18: case 20: case 22:
      p.kind = Kind::scale;
      if (!child(p.child)) return std::nullopt;
      p.scale_x = r.f2dot14();
      // Formats 20 and 22 store one factor for both axes.
      p.scale_y = format <= 18 ? r.f2dot14() : p.scale_x;
      if (format == 18 || format == 22) center();
      break;
    case 24: case 26:
      p.kind = Kind::rotate;
      if (!child(p.child)) return std::nullopt;
      p.angle = r.f2dot14();
      if (format == 26) center();
      break;
    case 28: case 30:
      p.kind = Kind::skew;
      if (!child(p.child)) return std::nullopt;
      p.skew_x = r.f2dot14();
      p.skew_y = r.f2dot14();
      if (format == 30) center();
      break;
    case 32:
      p.kind = Kind::composite;
      if (!child(p.child)) return std::nullopt;
      p.composite_mode = r.u8();
      // 27 is the last composite mode, so the value can be cast to FreeType's enum later on.
      if (!child(p.backdrop) || p.composite_mode > 27) return std::nullopt;
      break;
    default: return std::nullopt;
  }
  // Catches a record cut short in the cases above that don't check their own fields.
  if (!r.ok()) return std::nullopt;
  return p;
}

}  // namespace quarvelin::render
