/*
 * Builds EMF+ byte streams from the inside out: each helper returns its finished bytes by value,
 * so larger structures come from nesting calls. The brush, pen, path, region, image, font and
 * string format helpers give bare object data without a record header; plus_object or
 * plus_object_piece turns that data into a record. The drawing helpers return whole records, ready
 * for plus_file or plus_comment. Counts and sizes come from the arguments, and the override
 * parameters let a test declare a length that disagrees with the bytes that follow. Drawing
 * records name objects by id, so the record that defines an object goes before its use.
 */
#pragma once
// Writes EMF+ records for tests: records built field by field, packed into EMF comments of an
// EMF file, and the objects they name (brushes, pens, paths, regions, images, fonts, string
// formats) as object bytes.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/image.h"
#include "slide-editor/metafile/tests/record_writer.h"

namespace quarvelin::metafile::testing {

// One EMF+ record: Type, Flags, Size and DataSize (set by done), then the data fields.
struct PlusRecord : FieldWriter<PlusRecord> {
  PlusRecord(std::uint16_t type, std::uint16_t flags = 0) { u16(type).u16(flags).u32(0).u32(0); }
  // Pads the data to whole words; Size and DataSize follow unless given (for broken records).
  Bytes done(std::uint32_t size = 0, std::uint32_t data_size = 0xFFFFFFFF) {
    // DataSize is taken before padding and leaves out the 12 header bytes. With 6 data bytes the
    // buffer grows from 18 to 20, giving Size 20 and DataSize 6. Padding changes the buffer
    // itself, so call this once per record: a second call would count the padding as data.
    const auto data = static_cast<std::uint32_t>(b.size() - 12);
    while (b.size() % 4 != 0) b.push_back(0);
    // A size of 0 means "work it out", so a record with a declared Size of 0 can't be made through
    // this argument; for DataSize the reserved value is 0xFFFFFFFF, which leaves 0 usable.
    put32(b, 4, size ? size : static_cast<std::uint32_t>(b.size()));
    put32(b, 8, data_size != 0xFFFFFFFF ? data_size : data);
    return b;
  }
};

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// An EMR_COMMENT holding the records: DataSize, the "EMF+" identifier, the records.
inline Bytes plus_comment(const Bytes& records) {
  EmfRecord r(70);
  // The declared size covers the 4 identifier bytes as well as the records, hence the + 4. The
  // identifier's characters run from the lowest byte of the word upwards.
  r.u32(static_cast<std::uint32_t>(records.size() + 4)).u32(0x2B464D45).bytes(records);
  return r.done();
}
inline Bytes plus_comment(std::initializer_list<Bytes> records) { return plus_comment(concat(records)); }

inline Bytes plus_header(bool dual = false, std::uint32_t dpi = 96) {
  // The dual flag is bit 0 of the record's Flags, and one dpi value serves both axes.
  return PlusRecord(0x4001, dual ? 1 : 0).u32(0xDBC01002).u32(1).u32(dpi).u32(dpi).done();
}

// An EMF of one comment whose records follow an EMF+ Header (dual flag clear).
inline Bytes plus_file(std::initializer_list<Bytes> records, bool dual = false) {
  return emf_file({plus_comment(concat({plus_header(dual), concat(records)}))});
}

inline std::uint32_t argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Each channel is widened first because a uint8_t would promote to signed int, where shifting a
  // high alpha by 24 reaches the sign bit. argb(255, 0, 128, 64) gives 0xFF008040.
  return std::uint32_t{a} << 24 | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
}

// ---- Objects ----

inline Bytes plus_object(std::uint8_t id, std::uint8_t type, const Bytes& data) {
  // The object type sits in the high byte of Flags and the id in the low byte, so type 1 with id 2
  // gives 0x0102. Keep type below 0x80: its top bit would land on the 0x8000 bit that marks a
  // continued piece.
  return PlusRecord(0x4008, static_cast<std::uint16_t>(type << 8 | id)).bytes(data).done();
}
// A continued piece: TotalObjectSize, then the bytes of this piece.
inline Bytes plus_object_piece(std::uint8_t id, std::uint8_t type, std::uint32_t total, const Bytes& piece) {
  // The total is written as given and not compared with the piece, so the caller must make the
  // pieces add up, or break the sum on purpose.
  return PlusRecord(0x4008, static_cast<std::uint16_t>(0x8000 | type << 8 | id)).u32(total).bytes(piece).done();
}

inline Bytes solid_brush(std::uint32_t colour) { return Fields{}.u32(0xDBC01002).u32(0).u32(colour).b; }
inline Bytes hatch_brush(std::uint32_t style, std::uint32_t fore, std::uint32_t back) {
  return Fields{}.u32(0xDBC01002).u32(1).u32(style).u32(fore).u32(back).b;
}
// A linear gradient over (x, y, w, h); `extra` follows the reserved words (transform, blend data).
inline Bytes linear_brush(std::array<float, 4> rect, std::uint32_t start, std::uint32_t end, std::uint32_t flags = 0,
                          std::uint32_t wrap = 0, const Bytes& extra = {}) {
  Fields f;
  // The fixed part is 48 bytes long, so `extra` starts at offset 48. Nothing ties flags to
  // `extra`: the caller has to set the bits that announce what is appended.
  f.u32(0xDBC01002).u32(4).u32(flags).u32(wrap);
  for (float v : rect) f.f32(v);
  f.u32(start).u32(end).u32(0).u32(0).bytes(extra);
  return f.b;
}
// A path gradient with a boundary of points.
inline Bytes path_gradient_brush(std::uint32_t centre_colour, std::pair<float, float> centre,
                                 std::initializer_list<std::uint32_t> surrounding,
                                 std::initializer_list<std::pair<float, float>> boundary) {
  Fields f;
  f.u32(0xDBC01002).u32(3).u32(0).u32(0).u32(centre_colour).f32(centre.first).f32(centre.second);
  // Surrounding colours and boundary points carry separate counts, so a test can give one colour
  // for many points.
  f.u32(static_cast<std::uint32_t>(surrounding.size()));
  for (auto c : surrounding) f.u32(c);
  f.u32(static_cast<std::uint32_t>(boundary.size()));
  for (auto [x, y] : boundary) f.f32(x).f32(y);
  return f.b;
}
inline Bytes texture_brush(const Bytes& image, std::uint32_t wrap = 0) {
  // The image is embedded as a complete image object, with its own leading version word, such as
  // raw_image or compressed_image returns.
  return Fields{}.u32(0xDBC01002).u32(2).u32(0).u32(wrap).bytes(image).b;
}
inline Bytes matrix_bytes(std::array<float, 6> m) {
  Fields f;
  for (float v : m) f.f32(v);
  return f.b;
}

// A pen: width, flags, the optional data as given, then its brush.
inline Bytes plus_pen(float width, const Bytes& brush, std::uint32_t flags = 0, const Bytes& optional = {}) {
  // The optional fields have no length of their own. A reader finds the brush only by walking the
  // fields that flags announces, so flags and `optional` must agree.
  return Fields{}.u32(0xDBC01002).u32(0).u32(flags).u32(0).f32(width).bytes(optional).bytes(brush).b;
}

// A path of float points and their type bytes.
inline Bytes plus_path(std::initializer_list<std::pair<float, float>> points, std::initializer_list<std::uint8_t> types,
                       std::uint32_t flags = 0) {
  Fields f;
  // The one count comes from the points; the number of types is not checked against it.
  f.u32(0xDBC01002).u32(static_cast<std::uint32_t>(points.size())).u32(flags);
  for (auto [x, y] : points) f.f32(x).f32(y);
  for (auto t : types) f.u8(t);
  // Rounds up to a multiple of four: three points and three types make 12 + 24 + 3 = 39 bytes,
  // padded to 40.
  f.pad_to((f.size() + 3) / 4 * 4);
  return f.b;
}

// Region nodes.
inline Bytes region_rect(float x, float y, float w, float h) { return Fields{}.u32(0x10000000).f32(x).f32(y).f32(w).f32(h).b; }
inline Bytes region_infinite() { return Fields{}.u32(0x10000003).b; }
inline Bytes region_empty() { return Fields{}.u32(0x10000002).b; }
inline Bytes region_path(const Bytes& path) { return Fields{}.u32(0x10000001).u32(static_cast<std::uint32_t>(path.size())).bytes(path).b; }
// Children follow their parent directly, left before right, so nested calls lay out the region
// tree in prefix order.
inline Bytes region_combine(std::uint32_t type, const Bytes& left, const Bytes& right) {
  return Fields{}.u32(type).bytes(left).bytes(right).b;
}
inline Bytes plus_region(const Bytes& root) { return Fields{}.u32(0xDBC01002).u32(0).bytes(root).b; }

inline Bytes plus_font(float em, std::uint32_t unit, std::uint32_t style, const std::u16string& family,
                       std::uint32_t length_override = 0xFFFFFFFF) {
  Fields f;
  f.u32(0xDBC01002).f32(em).u32(unit).u32(style).u32(0);
  // The length counts UTF-16 units, not bytes, so a character outside the basic plane counts as
  // two.
  f.u32(length_override != 0xFFFFFFFF ? length_override : static_cast<std::uint32_t>(family.size()));
  for (auto c : family) f.u16(c);
  f.pad_to((f.size() + 3) / 4 * 4);
  return f.b;
}
inline Bytes plus_string_format(std::uint32_t flags, std::uint32_t align, std::uint32_t line_align) {
  return Fields{}.u32(0xDBC01002).u32(flags).u32(0).u32(align).u32(line_align).u32(0).b;
}

// Images: raw pixels (rows as given, after the palette of indexed formats), a compressed
// file, or a metafile.
inline Bytes raw_image(std::int32_t w, std::int32_t h, std::int32_t stride, std::uint32_t format, const Bytes& rows,
                       const std::vector<std::uint32_t>& palette = {}, bool with_palette = false) {
  Fields f;
  f.u32(0xDBC01002).u32(1).i32(w).i32(h).i32(stride).u32(format).u32(0);
  // with_palette forces out the palette header even when there are no colours, giving a palette
  // with a count of 0.
  if (with_palette || palette.size() != 0) {
    f.u32(0).u32(static_cast<std::uint32_t>(palette.size()));
    for (auto c : palette) f.u32(c);
  }
  f.bytes(rows);
  return f.b;
}
inline Bytes compressed_image(const Bytes& file) {
  // Has the same layout as raw_image's header: width, height, stride and format are zero, and the
  // last word is 1 instead of 0 to say that a compressed file follows.
  return Fields{}.u32(0xDBC01002).u32(1).u32(0).u32(0).u32(0).u32(0).u32(1).bytes(file).b;
}
inline Bytes png_file(std::uint32_t w, std::uint32_t h, std::array<std::uint8_t, 4> rgba) {
  // Widening w first makes the whole product size_t, so it isn't computed in 32 bits.
  std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = rgba[i % 4];
  return *base::encode_png(w, h, px);
}
inline Bytes metafile_image(const Bytes& metafile, std::uint32_t declared_size = 0xFFFFFFFF) {
  return Fields{}.u32(0xDBC01002).u32(2).u32(3).u32(declared_size != 0xFFFFFFFF ? declared_size
                                                                                : static_cast<std::uint32_t>(metafile.size()))
      .bytes(metafile).b;
}

// ---- Drawing records ----

inline Bytes fill_rects(std::uint32_t brush, std::initializer_list<std::array<float, 4>> rects, std::uint16_t flags = 0,
                        std::uint32_t count_override = 0xFFFFFFFF) {
  PlusRecord r(0x400A, flags);
  r.u32(brush).u32(count_override != 0xFFFFFFFF ? count_override : static_cast<std::uint32_t>(rects.size()));
  for (const auto& q : rects) r.f32(q[0]).f32(q[1]).f32(q[2]).f32(q[3]);
  return r.done();
}
inline Bytes fill_solid_rect(std::uint32_t colour, float x, float y, float w, float h) {
  // With flag 0x8000 the brush field holds an ARGB colour itself rather than the id of a brush
  // object, so no object record is needed.
  return fill_rects(colour, {{x, y, w, h}}, 0x8000);
}
// A record of a Count and points, after the given leading fields.
inline Bytes points_record(std::uint16_t type, std::uint16_t flags, std::initializer_list<std::uint32_t> lead,
                           std::initializer_list<std::pair<float, float>> points) {
  PlusRecord r(type, flags);
  for (auto v : lead) r.u32(v);
  r.u32(static_cast<std::uint32_t>(points.size()));
  for (auto [x, y] : points) r.f32(x).f32(y);
  return r.done();
}
inline Bytes draw_image(std::uint8_t id, std::uint32_t src_unit, std::array<float, 4> src, std::array<float, 4> dest) {
  PlusRecord r(0x401A, id);
  r.u32(0).u32(src_unit);
  for (float v : src) r.f32(v);
  for (float v : dest) r.f32(v);
  return r.done();
}
inline Bytes draw_image_points(std::uint8_t id, std::array<float, 4> src, std::array<std::pair<float, float>, 3> p) {
  PlusRecord r(0x401B, id);
  // The source unit is fixed at 2 here, while draw_image takes it as an argument.
  r.u32(0).u32(2);
  for (float v : src) r.f32(v);
  r.u32(3);
  for (auto [x, y] : p) r.f32(x).f32(y);
  return r.done();
}
inline Bytes draw_string(std::uint8_t font, std::uint32_t brush, std::uint32_t format, std::array<float, 4> rect,
                         const std::u16string& text, std::uint16_t flags = 0x8000,
                         std::uint32_t length_override = 0xFFFFFFFF) {
  // The font id shares Flags with the option bits, so the low byte of `flags` should be clear. The
  // default 0x8000 makes `brush` a colour; pass 0 to use a brush object's id.
  PlusRecord r(0x401C, static_cast<std::uint16_t>(flags | font));
  r.u32(brush).u32(format).u32(length_override != 0xFFFFFFFF ? length_override : static_cast<std::uint32_t>(text.size()));
  for (float v : rect) r.f32(v);
  // An odd number of characters relies on done() for padding: three characters give DataSize 28 +
  // 6 = 34 and a record of 46 bytes padded to 48.
  for (auto c : text) r.u16(c);
  return r.done();
}
inline Bytes draw_driver_string(std::uint8_t font, std::uint32_t brush, std::uint32_t options,
                                const std::u16string& glyphs, std::initializer_list<std::pair<float, float>> positions,
                                std::optional<std::array<float, 6>> matrix = std::nullopt, std::uint16_t flags = 0x8000) {
  PlusRecord r(0x4036, static_cast<std::uint16_t>(flags | font));
  // Only the glyph count is stored. Positions have no count, so a reader must derive their number
  // from the glyphs, and the matrix is announced by the 1 or 0 before that count.
  r.u32(brush).u32(options).u32(matrix ? 1 : 0).u32(static_cast<std::uint32_t>(glyphs.size()));
  for (auto c : glyphs) r.u16(c);
  // Positions follow the glyphs without padding, so after an odd number of glyphs they start off a
  // four-byte boundary.
  for (auto [x, y] : positions) r.f32(x).f32(y);
  if (matrix) r.bytes(matrix_bytes(*matrix));
  return r.done();
}
inline Bytes u32_record(std::uint16_t type, std::uint32_t v, std::uint16_t flags = 0) {
  return PlusRecord(type, flags).u32(v).done();
}
inline Bytes floats_record(std::uint16_t type, std::initializer_list<float> v, std::uint16_t flags = 0) {
  PlusRecord r(type, flags);
  for (float x : v) r.f32(x);
  return r.done();
}
inline Bytes set_clip_rect(std::uint16_t mode, float x, float y, float w, float h) {
  // The combine mode goes into the high byte of Flags: mode 1 gives 0x0100.
  return floats_record(0x4032, {x, y, w, h}, static_cast<std::uint16_t>(mode << 8));
}

}  // namespace quarvelin::metafile::testing
