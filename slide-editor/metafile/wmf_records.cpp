// Decoders of the WMF records that create pens, brushes, fonts and pattern brushes, draw text,
// and draw bitmaps or fill rectangles by a raster operation. Objects go into the lowest empty
// slot; the records that must keep later slot numbers right take a slot even when they fail.
#include <algorithm>

#include "slide-editor/metafile/dib.h"
#include "slide-editor/metafile/le_bytes.h"
#include "slide-editor/metafile/readers.h"
#include "slide-editor/metafile/record_steps.h"
#include "slide-editor/metafile/text_decode.h"

namespace quarvelin::metafile {

namespace {

// These operations take nothing from a source bitmap, so the blit records below send them to
// pat_blt even when a bitmap follows.
bool fill_rop(std::uint32_t rop) { return rop == kBlackness || rop == kPatCopy || rop == kWhiteness; }

// A packed DIB from `at` to the record's end, split after its colour table.
struct PackedDib {
  std::span<const std::uint8_t> info, bits;
};
std::optional<PackedDib> packed_dib(const ByteReader& r, std::uint64_t at) {
  // Without this test the unsigned subtraction below would wrap around for a record shorter than
  // `at`.
  if (at > r.size()) return std::nullopt;
  const auto block = r.sub(at, r.size() - at);
  const auto header = dib_read_info(block);
  if (!header) return std::nullopt;
  // A colour entry takes four bytes, so 256 entries at offset 40 put the pixels at 40 + 1024 =
  // 1064. The sum is done in 64 bits so that a huge entry count cannot wrap to a small split and
  // pass the check below.
  const std::uint64_t split = header->color_table_offset + std::uint64_t{4} * header->color_entries;
  if (split > block.size()) return std::nullopt;
  return PackedDib{block.first(static_cast<std::size_t>(split)), block.subspan(static_cast<std::size_t>(split))};
}

// `dest` and `source` are each x, y, width, height. The operation travels in the upper half of a
// 64-bit value, and must be widened first because shifting a 32-bit value by 32 is undefined.
// Without a usable DIB header nothing is drawn.
void wmf_bitmap_step(PlayerState& s, const ByteReader& r, std::uint64_t dib_at, std::uint32_t rop,
                     const std::array<double, 4>& dest, const std::array<double, 4>& source) {
  const auto dib = packed_dib(r, dib_at);
  if (!dib) return;
  draw_dib(s, dib->info, dib->bits, dest, source, std::uint64_t{rop} << 32);
}

double at16(const ByteReader& r, std::uint64_t at) { return r.i16(at); }

}  // namespace

// Offsets count from the record's start; its size and function code fill the first six bytes, so
// parameters begin at 6. The width is a point whose x is at 8; its y at 10 is not read.
void wmf_create_pen(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 16) return;
  create_object(s, false, 0, PenState{at16(r, 8), r.u16(6), colour_at(r, 12)});
}

void wmf_create_brush(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 12) return;
  const std::uint32_t style = r.u16(6);
  // Twelve bytes are enough for style and colour; the hatch word at 12 counts only for a hatched
  // brush, and stays 0 where the record ends before it.
  const std::uint32_t hatch = style == kBsHatched && r.size() >= 14 ? r.u16(12) : 0;
  create_object(s, false, 0, BrushState{nullptr, style, colour_at(r, 8), hatch});
}

// A record too short to read still creates a font with FontSpec's defaults, so it takes its slot
// like a good one.
void wmf_create_font(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  auto font = std::make_shared<FontSpec>();
  if (r.size() >= 8) {
    font->height = static_cast<float>(r.i16(6));
    font->width = static_cast<float>(r.i16(8));
    font->escapement = r.i16(10);
    // Clamped as a signed number before narrowing: -1 becomes 0, where a direct cast to 16
    // unsigned bits would give 65535.
    font->weight = static_cast<std::uint16_t>(std::clamp<int>(r.i16(14), 0, 1000));
    font->italic = r.u8(16) != 0;
    font->underline = r.u8(17) != 0;
    font->strike_out = r.u8(18) != 0;
    font->charset = r.u8(19);
    font->pitch_family = r.u8(23);
    std::vector<std::uint8_t> face;
    // The name ends at its first zero byte, after 32 bytes or at the record's end, so it needs no
    // terminator.
    for (std::uint64_t i = 0; i < 32 && r.has(24 + i, 1); ++i) {
      const std::uint8_t b = r.u8(24 + i);
      if (b == 0) break;
      face.push_back(b);
    }
    font->face = trim_white_space(decode_ansi_text(face, 0, {}).text);
  }
  create_object(s, false, 0, std::shared_ptr<const FontSpec>(std::move(font)));
}

void wmf_dib_create_pattern_brush(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  std::optional<GdiObject> brush;
  if (r.size() >= 10) {
    if (const auto dib = packed_dib(r, 10)) {
      if (const auto bitmap = dib_decode(dib->info, dib->bits, false)) brush = dib_pattern_brush(*bitmap, r.u16(8) == 1);
    }
  }
  // `brush` is still empty when the record is short, its DIB cannot be split or its pixels cannot
  // be decoded; the placeholder then takes the slot.
  create_object(s, false, 0, brush ? std::move(*brush) : GdiObject{PlaceholderObject{}});
}

void wmf_text_out(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 8) return;
  const std::uint64_t n = std::min<std::uint64_t>(r.u16(6), kMaxTextChars);
  if (!r.has(8, n)) return;
  // The string is padded to an even length, and y comes before x after it. With n = 5, m is 6:
  // text at 8 to 12, padding at 13, y at 14, x at 16.
  const std::uint64_t m = n + (n & 1);
  if (!r.has(8 + m, 4)) return;
  DecodedText text = decode_ansi_text(r.sub(8, n), current_charset(s), {});
  text_out(s, r.i16(10 + m), r.i16(8 + m), std::move(text.text), {}, 0, std::nullopt);
}

void wmf_ext_text_out(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 14) return;
  const std::uint32_t options = r.u16(12);
  const bool has_rect = (options & (kEtoOpaque | kEtoClipped)) != 0;
  std::optional<ClipRect> rect;
  if (has_rect) rect = ClipRect{at16(r, 14), at16(r, 16), at16(r, 18), at16(r, 20)};
  const std::uint64_t at = has_rect ? 22 : 14;
  const std::uint64_t room = at <= r.size() ? r.size() - at : 0;
  // Capping by `room` lets a cut-off record draw the characters it still holds.
  const std::uint64_t n = std::min<std::uint64_t>({r.u16(10), kMaxTextChars, room});
  std::vector<float> advances;
  // The advances follow the padded string, one 16-bit value per byte of text. With a rectangle and
  // n = 3 the text starts at 22 and the advances at 22 + 3 + 1 = 26. Unless all n are present,
  // none are used.
  const std::uint64_t dx = at + n + (n & 1);
  if (n > 0 && r.has(dx, 2 * n)) {
    advances.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) advances.push_back(static_cast<float>(r.i16(dx + 2 * i)));
  }
  DecodedText text = decode_ansi_text(r.sub(at, n), current_charset(s), advances);
  // The advances passed on are the ones the decoder returns with its text, not the per-byte list
  // read above.
  text_out(s, r.i16(8), r.i16(6), std::move(text.text), std::move(text.advances), options, rect);
}

void wmf_pat_blt(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 10) return;
  pat_blt(s, at16(r, 16), at16(r, 14), at16(r, 12), at16(r, 10), r.u32(6));
}

void wmf_dib_bit_blt(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 10) return;
  const std::uint32_t rop = r.u32(6);
  // The form without a bitmap has an extra word before the height, so its four fields sit two
  // bytes later than those read below. It ends at 24 bytes, under this limit.
  if (r.size() < 26) {
    pat_blt(s, at16(r, 22), at16(r, 20), at16(r, 18), at16(r, 16), rop);
    return;
  }
  const double w = at16(r, 16), h = at16(r, 14), x = at16(r, 20), y = at16(r, 18);
  if (fill_rop(rop)) {
    pat_blt(s, x, y, w, h, rop);
    return;
  }
  // The record holds a single size, used for both source and destination.
  wmf_bitmap_step(s, r, 22, rop, {x, y, w, h}, {at16(r, 12), at16(r, 10), w, h});
}

void wmf_dib_stretch_blt(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 10) return;
  const std::uint32_t rop = r.u32(6);
  // As in wmf_dib_bit_blt, the form without a bitmap has an extra word, here before the
  // destination height at 20; it ends at 28 bytes.
  if (r.size() < 30) {
    pat_blt(s, at16(r, 26), at16(r, 24), at16(r, 22), at16(r, 20), rop);
    return;
  }
  const std::array<double, 4> dest{at16(r, 24), at16(r, 22), at16(r, 20), at16(r, 18)};
  if (fill_rop(rop)) {
    pat_blt(s, dest[0], dest[1], dest[2], dest[3], rop);
    return;
  }
  wmf_bitmap_step(s, r, 26, rop, dest, {at16(r, 16), at16(r, 14), at16(r, 12), at16(r, 10)});
}

void wmf_stretch_dib(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 28) return;
  wmf_bitmap_step(s, r, 28, r.u32(6), {at16(r, 26), at16(r, 24), at16(r, 22), at16(r, 20)},
                  {at16(r, 18), at16(r, 16), at16(r, 14), at16(r, 12)});
}

}  // namespace quarvelin::metafile
