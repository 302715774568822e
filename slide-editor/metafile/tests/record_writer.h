/*
 * Each helper chains calls on a FieldWriter, which appends little-endian fields to a byte vector,
 * and ends with done(), which pads the record and patches its size field. The resulting records
 * are plain Bytes, which emf_file and wmf_file join behind a header and, unless told otherwise, an
 * end record. Defaults give well-formed sizes and counts, while override arguments plant wrong
 * ones without changing the data that follows. File-level totals in the headers stay zero whatever
 * records are added.
 */
#pragma once
// Writes EMF and WMF files for tests: headers with any frame, scale and size, and records of
// any type built field by field (the dispatch tables' records have named helpers).
#include <array>
#include <cstring>
#include <optional>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "slide-editor/metafile/tests/dib_builder.h"

namespace quarvelin::metafile::testing {

// Fields appended little-endian; each call returns the writer for chaining.
template <class Self>
struct FieldWriter {
  // Public because done() and the header builders patch, resize or return it directly.
  Bytes b;
  // Returns the derived type, so done() of EmfRecord or WmfRecord can still be called at the end
  // of a chain that began with u32().
  Self& self() { return static_cast<Self&>(*this); }
  Self& u8(std::uint8_t v) { return b.push_back(v), self(); }
  // Low byte first, and u32 does the same with halves: 0x0300 is written as 00 03.
  Self& u16(std::uint16_t v) { return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8)); }
  Self& i16(std::int16_t v) { return u16(static_cast<std::uint16_t>(v)); }
  Self& u32(std::uint32_t v) { return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16)); }
  Self& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  // Writes the bit pattern of the float; converting the value to an integer would lose the
  // fraction.
  Self& f32(float v) {
    std::uint32_t u;
    std::memcpy(&u, &v, 4);
    return u32(u);
  }
  // v must not point into this writer's own buffer, since the insertion may reallocate it.
  Self& bytes(std::span<const std::uint8_t> v) { return b.insert(b.end(), v.begin(), v.end()), self(); }
  Self& zeros(std::size_t n) { return b.resize(b.size() + n, 0), self(); }
  // Grows the buffer to n bytes but never shrinks it. n counts from the start of the buffer, so in
  // a record it includes the type and size fields.
  Self& pad_to(std::size_t n) {
    if (b.size() < n) b.resize(n, 0);
    return self();
  }
  std::size_t size() const { return b.size(); }
};
struct Fields : FieldWriter<Fields> {};

// An EMF record: Type, Size (set by done), then the fields.
struct EmfRecord : FieldWriter<EmfRecord> {
  // The size is not known yet, so a zero holds its place at offset 4 until done() overwrites it.
  explicit EmfRecord(std::uint32_t type) { u32(type).u32(0); }
  // Pads to whole 32-bit words and writes Size (or `size` when given, for broken records).
  Bytes done(std::uint32_t size = 0) {
    while (b.size() % 4 != 0) b.push_back(0);
    // Zero means "use the real length", so an override has to be nonzero. It changes the field
    // alone; the bytes returned keep their true length.
    put32(b, 4, size ? size : static_cast<std::uint32_t>(b.size()));
    return b;
  }
};

struct EmfHeader {
  std::array<std::int32_t, 4> bounds{0, 0, 100, 100};
  std::array<std::int32_t, 4> frame{0, 0, 2646, 2646};  // 0.01 mm: 100 px at 96 dpi
  // 1000 pixels over 265 mm is 0.265 mm per pixel, close to the 25.4 / 96 = 0.2646 mm of a 96 dpi
  // screen. The frame's 26.46 mm therefore comes to about 100 pixels.
  std::array<std::int32_t, 2> device{1000, 1000};
  std::array<std::int32_t, 2> millimeters{265, 265};
  std::uint32_t size = 88;  // the Size field
  std::uint32_t written = 88;  // bytes written (at least 44)

  // The fields add up to 88 bytes, with the signature at offset 40. size is what the header claims
  // and written is what is really there, so a test can set them apart.
  Bytes bytes() const {
    Fields f;
    f.u32(1).u32(size);
    for (auto v : bounds) f.i32(v);
    for (auto v : frame) f.i32(v);
    f.u32(0x464D4520).u32(0x10000).u32(0).u32(0).u16(0).u16(0).u32(0).u32(0).u32(0);
    f.i32(device[0]).i32(device[1]).i32(millimeters[0]).i32(millimeters[1]);
    f.pad_to(written);
    // Cuts the header when written is below 88; 44 keeps everything up to the end of the
    // signature.
    f.b.resize(written);
    return f.b;
  }
};

// Three fields after type and size make 20 bytes, which the last field repeats as the record's
// size.
inline Bytes emf_eof() { return EmfRecord(14).u32(0).u32(16).u32(20).done(); }

// Header, records, then EMR_EOF unless `eof` is false.
inline Bytes emf_file(const EmfHeader& h, std::initializer_list<Bytes> records, bool eof = true) {
  Bytes out = h.bytes();
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  if (eof) {
    const Bytes e = emf_eof();
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}
inline Bytes emf_file(std::initializer_list<Bytes> records) { return emf_file(EmfHeader{}, records); }

// Point-list records (types 2-6 with 32-bit points, 85-89 with 16-bit ones).
inline Bytes emr_points(std::uint32_t type, std::initializer_list<std::pair<int, int>> points,
                        std::uint32_t count_override = 0xFFFFFFFF) {
  EmfRecord r(type);
  // The 16 zeros are the bounding rectangle. The override's "not given" value is 0xFFFFFFFF rather
  // than 0, so a test can claim zero points while still writing some.
  r.zeros(16).u32(count_override != 0xFFFFFFFF ? count_override : static_cast<std::uint32_t>(points.size()));
  const bool small = type >= 85;
  // 16-bit types cut coordinates to their low 16 bits, so values outside -32768..32767 wrap.
  for (auto [x, y] : points) small ? r.i16(static_cast<std::int16_t>(x)).i16(static_cast<std::int16_t>(y)) : r.i32(x).i32(y);
  return r.done();
}
inline Bytes emr_poly_poly(std::uint32_t type, std::initializer_list<std::uint32_t> counts,
                           std::initializer_list<std::pair<int, int>> points) {
  EmfRecord r(type);
  // Writes the number of polygons, then the total number of points. The total comes from the
  // points passed, so counts that do not add up to it give an inconsistent record.
  r.zeros(16).u32(static_cast<std::uint32_t>(counts.size())).u32(static_cast<std::uint32_t>(points.size()));
  for (auto c : counts) r.u32(c);
  // The 16-bit variants of these records start at 90, not at 85 as for single point lists.
  const bool small = type >= 90;
  for (auto [x, y] : points) small ? r.i16(static_cast<std::int16_t>(x)).i16(static_cast<std::int16_t>(y)) : r.i32(x).i32(y);
  return r.done();
}
inline Bytes emr_two(std::uint32_t type, std::int32_t a, std::int32_t b) { return EmfRecord(type).i32(a).i32(b).done(); }
inline Bytes emr_one(std::uint32_t type, std::uint32_t v) { return EmfRecord(type).u32(v).done(); }
inline Bytes emr_box(std::uint32_t type, int l, int t, int r, int b) {
  return EmfRecord(type).i32(l).i32(t).i32(r).i32(b).done();
}
inline Bytes emr_rectangle(int l, int t, int r, int b) { return emr_box(43, l, t, r, b); }
inline Bytes emr_create_pen(std::uint32_t slot, std::uint32_t style, std::int32_t width, std::uint32_t colour) {
  // The pen width is stored as a point: x carries the width and y is 0.
  return EmfRecord(38).u32(slot).u32(style).i32(width).i32(0).u32(colour).done();
}
inline Bytes emr_ext_create_pen(std::uint32_t slot, std::uint32_t style, std::uint32_t width, std::uint32_t brush_style,
                                std::uint32_t colour) {
  // The 16 zeros are the offsets and sizes of a pattern bitmap, meaning there is none. The two
  // last zeros are the hatch and the number of custom dash entries.
  return EmfRecord(95).u32(slot).zeros(16).u32(style).u32(width).u32(brush_style).u32(colour).u32(0).u32(0).done();
}
inline Bytes emr_brush(std::uint32_t slot, std::uint32_t style, std::uint32_t colour, std::uint32_t hatch = 0) {
  return EmfRecord(39).u32(slot).u32(style).u32(colour).u32(hatch).done();
}
inline Bytes emr_select(std::uint32_t slot) { return emr_one(37, slot); }

struct FontFields {
  std::uint32_t slot = 1;
  std::int32_t height = -12, width = 0, escapement = 0, weight = 400;
  std::uint8_t italic = 0, underline = 0, strike_out = 0, charset = 0, pitch_family = 0;
  std::u16string face = u"Arial";
  // Counts the entire record, including type, size and slot, when it is nonzero.
  std::uint32_t size = 0;  // 0: the whole LOGFONTW (92 bytes)
};
inline Bytes emr_font(const FontFields& f) {
  EmfRecord r(82);
  r.u32(f.slot).i32(f.height).i32(f.width).i32(f.escapement).i32(0).i32(f.weight);
  r.u8(f.italic).u8(f.underline).u8(f.strike_out).u8(f.charset).zeros(3).u8(f.pitch_family);
  // The face name always fills 32 units, padded with zeros; a name of 32 or more units is cut and
  // has no terminator.
  for (std::size_t i = 0; i < 32; ++i) r.u16(i < f.face.size() ? f.face[i] : 0);
  Bytes b = r.done();
  // The comma keeps both steps under the condition: cut or extend the record, then make its size
  // field agree. A size below 8 would leave no room for that field.
  if (f.size) b.resize(f.size, 0), put32(b, 4, f.size);
  return b;
}

// EMR_EXTTEXTOUTW / A: the text after the fixed part, then the Dx array.
inline Bytes emr_text(bool wide, int x, int y, const std::u16string& text, std::uint32_t options = 0x100,
                      std::vector<std::int32_t> dx = {}, std::uint32_t chars_override = 0) {
  EmfRecord r(wide ? 84 : 83);
  r.zeros(16).u32(1).f32(1).f32(1).i32(x).i32(y);
  // Option 0x100 says that the record has no rectangle. Leaving the rectangle out saves 16 bytes,
  // so the text starts at 60 instead of 76.
  const bool rect = (options & 0x100) == 0;
  const std::uint32_t fixed = rect ? 76 : 60;
  // Rounds the text up to whole 32-bit words so that the Dx array is aligned. Three wide
  // characters take 6 bytes, rounded to 8, which puts Dx at 60 + 8 = 68 without a rectangle.
  const std::uint32_t text_bytes = static_cast<std::uint32_t>(text.size() * (wide ? 2 : 1) + 3) / 4 * 4;
  r.u32(chars_override ? chars_override : static_cast<std::uint32_t>(text.size())).u32(fixed).u32(options);
  if (rect) r.i32(0).i32(0).i32(50).i32(20);
  r.u32(dx.empty() ? 0 : fixed + text_bytes);
  for (auto c : text) wide ? r.u16(c) : r.u8(static_cast<std::uint8_t>(c));
  r.pad_to(fixed + text_bytes);
  for (auto d : dx) r.i32(d);
  return r.done();
}

// EMR_STRETCHDIBITS of a DIB into (x, y, w, h), whole source.
inline Bytes emr_stretch_dibits(const DibBuilder& dib, int x, int y, int w, int h, std::uint32_t rop = 0x00CC0020) {
  const Bytes header = dib.header(), bits = dib.bits();
  EmfRecord r(81);
  // A top-down DIB has a negative height, but the source rectangle needs the positive row count.
  r.zeros(16).i32(x).i32(y).i32(0).i32(0).i32(dib.width).i32(std::abs(dib.height));
  // The fixed part is 80 bytes long, so the DIB header starts there and the pixel bits follow
  // directly after it.
  r.u32(80).u32(static_cast<std::uint32_t>(header.size()));
  r.u32(80 + static_cast<std::uint32_t>(header.size())).u32(static_cast<std::uint32_t>(bits.size()));
  r.u32(0).u32(rop).i32(w).i32(h);
  r.bytes(header).bytes(bits);
  return r.done();
}

// EMR_EXTSELECTCLIPRGN with rectangles (left, top, right, bottom).
inline Bytes emr_clip_region(std::uint32_t mode, std::initializer_list<std::array<int, 4>> rects,
                             std::uint32_t count_override = 0xFFFFFFFF, std::uint32_t data_size_override = 0xFFFFFFFF) {
  EmfRecord r(75);
  const auto n = static_cast<std::uint32_t>(rects.size());
  // The region data is a 32-byte header plus 16 bytes per rectangle, so one rectangle gives 48.
  // Both overrides use 0xFFFFFFFF for "not given", which leaves 0 available as a false count or
  // size.
  r.u32(data_size_override != 0xFFFFFFFF ? data_size_override : 32 + 16 * n).u32(mode);
  r.u32(32).u32(1).u32(count_override != 0xFFFFFFFF ? count_override : n).u32(16 * n).zeros(16);
  for (const auto& q : rects) r.i32(q[0]).i32(q[1]).i32(q[2]).i32(q[3]);
  return r.done();
}

// ---- WMF ----

// A WMF record: RecordSize (16-bit words, set by done), RecordFunction, parameters.
struct WmfRecord : FieldWriter<WmfRecord> {
  explicit WmfRecord(std::uint16_t function) { u32(0).u16(function); }
  Bytes done(std::uint32_t words = 0) {
    if (b.size() % 2 != 0) b.push_back(0);
    // WMF sizes count 16-bit words: a record without parameters is 6 bytes and stores 3. As with
    // EMF, 0 selects the real length.
    put32(b, 0, words ? words : static_cast<std::uint32_t>(b.size() / 2));
    return b;
  }
};

struct Placeable {
  // At 1440 units per inch the default picture is 1 inch wide and half an inch high.
  std::int16_t left = 0, top = 0, right = 1440, bottom = 720;
  std::uint16_t inch = 1440;
};

inline Bytes wmf_header(std::uint16_t header_words = 9) {
  // The fields total 18 bytes, the 9 words stated by default. Another value changes just the
  // stated size, not the length written.
  return Fields{}.u16(1).u16(header_words).u16(0x0300).u32(0).u16(0).u32(0).u16(0).b;
}
inline Bytes wmf_placeable(const Placeable& p) {
  // Makes 22 bytes that go before the ordinary header. The checksum field is written as 0, not
  // computed.
  return Fields{}.u32(0x9AC6CDD7).u16(0).i16(p.left).i16(p.top).i16(p.right).i16(p.bottom).u16(p.inch).u32(0).u16(0).b;
}
inline Bytes wmf_eof() { return WmfRecord(0).done(); }
inline Bytes wmf_file(std::optional<Placeable> placeable, std::initializer_list<Bytes> records, bool eof = true) {
  Bytes out = placeable ? wmf_placeable(*placeable) : Bytes{};
  const Bytes h = wmf_header();
  out.insert(out.end(), h.begin(), h.end());
  for (const auto& r : records) out.insert(out.end(), r.begin(), r.end());
  if (eof) {
    const Bytes e = wmf_eof();
    out.insert(out.end(), e.begin(), e.end());
  }
  return out;
}
// A record whose 16-bit parameters are given in file order.
inline Bytes wmf_rec(std::uint16_t function, std::initializer_list<std::int32_t> params) {
  WmfRecord r(function);
  // Parameters are narrowed to 16 bits, so 0xFFFF and -1 give the same bytes. Many WMF records
  // store arguments in the reverse of the API order, and a caller has to list them that way round.
  for (auto p : params) r.i16(static_cast<std::int16_t>(p));
  return r.done();
}
inline Bytes wmf_pen(std::uint16_t style, std::int16_t width, std::uint32_t colour) {
  return WmfRecord(0x02FA).u16(style).i16(width).i16(0).u32(colour).done();
}
inline Bytes wmf_brush(std::uint16_t style, std::uint32_t colour, std::uint16_t hatch = 0) {
  return WmfRecord(0x02FC).u16(style).u32(colour).u16(hatch).done();
}

}  // namespace quarvelin::metafile::testing
