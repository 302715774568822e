// Decoders of the EMF records that create pens, brushes and fonts, draw text and bitmaps, and
// select clip regions. Every field is tested against the record's Size; a record that does not
// hold what it needs leaves the player as it was.
#include <algorithm>
#include <string_view>

#include "slide-editor/metafile/dib.h"
#include "slide-editor/metafile/le_bytes.h"
#include "slide-editor/metafile/readers.h"
#include "slide-editor/metafile/record_steps.h"
#include "slide-editor/metafile/text_decode.h"

namespace quarvelin::metafile {

namespace {

// Decodes the records that carry variable data into player objects, text, bitmaps and clips.
// Handlers copy fields at fixed offsets from the record start, test the ranges that counts and
// offsets point to, and then make one call into the player. Bitmap records meet in a shared step
// that locates the header and pixels, then decodes, applies the transfer, crops and draws. Text
// records depend on the font selected earlier, whose charset decides how single-byte strings are
// decoded.
constexpr std::uint32_t kEtoGlyphIndex = 0x10, kEtoNoRect = 0x100, kEtoSmallChars = 0x200, kEtoPdy = 0x2000;

ClipRect rect_at(const ByteReader& r, std::uint64_t at) {
  return {static_cast<double>(r.i32(at)), static_cast<double>(r.i32(at + 4)), static_cast<double>(r.i32(at + 8)),
          static_cast<double>(r.i32(at + 12))};
}

// The EMF bitmap step: offsets of the BITMAPINFO and the bits (each followed by its size) read
// from the given field positions, all tested against the record before anything is decoded.
void emf_bitmap_step(PlayerState& s, const ByteReader& r, const std::array<double, 4>& dest,
                     const std::array<double, 4>& source, std::uint64_t bmi_field, std::uint64_t bits_field,
                     std::uint64_t transfer) {
  // The two field pairs must lie in the record before they are read; the offsets found there count
  // from the start of the record as well.
  if (!r.has(bmi_field, 8) || !r.has(bits_field, 8)) return;
  const std::uint64_t off_bmi = r.u32(bmi_field), bmi_size = r.u32(bmi_field + 4);
  const std::uint64_t off_bits = r.u32(bits_field), bits_size = r.u32(bits_field + 4);
  // A record without pixels draws nothing, which also covers raster operations that need no source
  // but were not handled by the caller.
  if (bits_size == 0 || !r.has(off_bmi, bmi_size) || !r.has(off_bits, bits_size)) return;
  draw_dib(s, r.sub(off_bmi, bmi_size), r.sub(off_bits, bits_size), dest, source, transfer);
}

}  // namespace

Color colour_at(const ByteReader& r, std::uint64_t at) { return {r.u8(at), r.u8(at + 1), r.u8(at + 2), 255}; }

// Without a selected font the charset is 0, the ANSI one.
std::uint8_t current_charset(const PlayerState& s) { return s.font ? s.font->charset : 0; }

std::string trim_white_space(std::string_view v) {
  // Six ASCII characters spelled out, so the result does not depend on the locale and bytes of
  // multi-byte characters are left alone.
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!v.empty() && space(v.front())) v.remove_prefix(1);
  while (!v.empty() && space(v.back())) v.remove_suffix(1);
  // A copy, because the view may look into a temporary string, as it does for font names.
  return std::string(v);
}

void draw_dib(PlayerState& s, std::span<const std::uint8_t> info, std::span<const std::uint8_t> bits,
              const std::array<double, 4>& dest, const std::array<double, 4>& source, std::uint64_t transfer) {
  // The transfer word holds either a blend in its low half or a raster operation in its high half.
  // Bit 0 marks a blend and bit 16 asks for the alpha of the pixels; raster operations leave both
  // clear, so their bitmaps are decoded without alpha.
  const bool want_alpha = (transfer & 1) != 0 && (transfer >> 16 & 1) != 0;
  auto bitmap = dib_decode(info, bits, want_alpha);
  if (!bitmap) return;
  bitmap_apply_transfer(*bitmap, transfer);
  // Cropping may change the destination along with the bitmap, so the draw below takes its
  // rectangle from the result and not from the argument.
  auto cropped = bitmap_crop_to_source(*bitmap, source_rect_to_int(source[0], source[1], source[2], source[3]), dest);
  if (!cropped) return;
  draw_bitmap(s, cropped->dest[0], cropped->dest[1], cropped->dest[2], cropped->dest[3], std::move(cropped->bitmap));
}

void emr_create_pen(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 28) return;
  // The width is a point structure in the record; its x at 16 is the pen width and its y is not
  // used.
  create_object(s, true, r.u32(8), PenState{static_cast<double>(r.i32(16)), r.u32(12), colour_at(r, 24)});
}

void emr_ext_create_pen(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 44) return;
  const std::uint32_t pen_style = r.u32(28), brush_style = r.u32(36);
  // A null brush makes the pen invisible whatever its line style. Otherwise the low four bits are
  // the style: 0x00010001 is a geometric pen of style 1.
  const std::uint32_t style = brush_style == kBsNull ? kPsNull : pen_style & 0xF;
  // The pen type bits are zero for a cosmetic pen, whose stored width is passed over in favour of
  // 0.
  const double width = (pen_style & 0x000F0000) != 0 ? static_cast<double>(r.u32(32)) : 0.0;
  create_object(s, true, r.u32(8), PenState{width, style, colour_at(r, 40)});
}

void emr_create_brush_indirect(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 20) return;
  const std::uint32_t style = r.u32(12);
  // The hatch lies past the 20 bytes required above, so a shorter record of a solid brush is still
  // accepted; a hatched one without the field gets hatch 0.
  const std::uint32_t hatch = style == kBsHatched && r.size() >= 24 ? r.u32(20) : 0;
  create_object(s, true, r.u32(8), BrushState{nullptr, style, colour_at(r, 16), hatch});
}

void emr_create_pattern_brush(PlayerState& s, std::span<const std::uint8_t> rec, bool mono) {
  const ByteReader r(rec);
  if (r.size() < 32) return;
  const std::uint64_t off_bmi = r.u32(16), bmi_size = r.u32(20), off_bits = r.u32(24), bits_size = r.u32(28);
  if (!r.has(off_bmi, bmi_size) || !r.has(off_bits, bits_size)) return;
  const auto bitmap = dib_decode(r.sub(off_bmi, bmi_size), r.sub(off_bits, bits_size), false);
  if (!bitmap) return;
  // Usage 1 means that the colour table holds palette indices instead of colours; such a bitmap is
  // treated like a mono one.
  auto brush = dib_pattern_brush(*bitmap, mono || r.u32(12) == 1);
  // A failure on the way here creates no object for the index.
  if (brush) create_object(s, true, r.u32(8), std::move(*brush));
}

void emr_ext_create_font(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 16) return;
  auto font = std::make_shared<FontSpec>();
  font->height = static_cast<float>(r.i32(12));
  font->width = static_cast<float>(r.i32(16));
  font->escapement = static_cast<double>(r.i32(20));
  // Clamped before narrowing: -1 becomes 0, where a bare cast would give 65535.
  font->weight = static_cast<std::uint16_t>(std::clamp(r.i32(28), 0, 1000));
  font->italic = r.u8(32) != 0;
  font->underline = r.u8(33) != 0;
  font->strike_out = r.u8(34) != 0;
  font->charset = r.u8(35);
  font->pitch_family = r.u8(39);
  std::vector<std::uint16_t> units;
  // The name has at most 32 UTF-16 units and ends at a zero, or where the record ends, so a
  // truncated or unterminated name still gives a font.
  for (std::uint64_t i = 0; i < 32 && r.has(40 + 2 * i, 2); ++i) {
    const std::uint16_t u = r.u16(40 + 2 * i);
    if (u == 0) break;
    units.push_back(u);
  }
  font->face = trim_white_space(decode_utf16_text(units, {}).text);
  create_object(s, true, r.u32(8), std::shared_ptr<const FontSpec>(std::move(font)));
}

void emr_ext_text_out(PlayerState& s, std::span<const std::uint8_t> rec, bool wide) {
  const ByteReader r(rec);
  if (r.size() < 60) return;
  const std::uint32_t options = r.u32(52);
  const bool no_rect = (options & kEtoNoRect) != 0;
  // The rectangle takes 16 bytes at 56 and pushes the offset of the advances from 56 to 72, so the
  // required size grows from 60 to 76.
  if (!no_rect && r.size() < 76) return;
  // Glyph indices are not characters and cannot be decoded to text.
  if ((options & kEtoGlyphIndex) != 0) return;
  const std::uint64_t n = std::min(r.u32(44), kMaxTextChars), off_string = r.u32(48);
  const std::uint64_t off_dx = r.u32(no_rect ? 56 : 72);
  std::vector<float> advances;
  // The test for n keeps n - 1 from wrapping.
  if (off_dx != 0 && n > 0) {
    // With this option the advances are x, y pairs and x alone is read. For three characters the
    // last x is at off_dx + 16.
    const std::uint64_t stride = (options & kEtoPdy) != 0 ? 8 : 4;
    // Testing the last entry covers those before it. If the array does not fit, the text is still
    // drawn, with no advances of its own.
    if (r.has(off_dx + stride * (n - 1), 4)) {
      advances.reserve(n);
      for (std::uint64_t i = 0; i < n; ++i) advances.push_back(static_cast<float>(r.i32(off_dx + stride * i)));
    }
  }
  DecodedText text;
  if (wide) {
    if (!r.has(off_string, 2 * n)) return;
    std::vector<std::uint16_t> units(n);
    for (std::uint64_t i = 0; i < n; ++i) units[i] = r.u16(off_string + 2 * i);
    // The decoder takes the advances along with the units and returns its own list beside the
    // text; that list is the one drawn.
    text = decode_utf16_text(units, advances);
  } else {
    if (!r.has(off_string, n)) return;
    text = decode_ansi_text(r.sub(off_string, n), current_charset(s), advances);
  }
  std::optional<ClipRect> rect;
  if (!no_rect) rect = rect_at(r, 56);
  text_out(s, r.i32(36), r.i32(40), std::move(text.text), std::move(text.advances), options, rect);
}

void emr_small_text_out(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 24) return;
  const std::uint32_t options = r.u32(20);
  if ((options & kEtoGlyphIndex) != 0) return;
  const bool no_rect = (options & kEtoNoRect) != 0;
  std::optional<ClipRect> rect;
  // The rectangle is optional in this record: when the option says it is absent, the characters
  // move up from 52 to 36.
  if (!no_rect && r.size() >= 52) rect = rect_at(r, 36);
  const std::uint64_t at = no_rect ? 36 : 52, n = std::min(r.u32(16), kMaxTextChars);
  DecodedText text;
  // One byte per character with this option, two without: ten characters at 52 end at 62 or at 72.
  if ((options & kEtoSmallChars) != 0) {
    if (!r.has(at, n)) return;
    text = decode_ansi_text(r.sub(at, n), current_charset(s), {});
  } else {
    if (!r.has(at, 2 * n)) return;
    std::vector<std::uint16_t> units(n);
    for (std::uint64_t i = 0; i < n; ++i) units[i] = r.u16(at + 2 * i);
    text = decode_utf16_text(units, {});
  }
  text_out(s, r.i32(8), r.i32(12), std::move(text.text), {}, options, rect);
}

void emr_bit_blt(PlayerState& s, std::span<const std::uint8_t> rec, bool stretch) {
  const ByteReader r(rec);
  if (r.size() < 44) return;
  const double x = r.i32(24), y = r.i32(28), w = r.i32(32), h = r.i32(36);
  const std::uint32_t rop = r.u32(40);
  // These three operations use no source and their records may hold no bitmap, so they must branch
  // off before the bitmap step, which would draw nothing.
  if (rop == kBlackness || rop == kPatCopy || rop == kWhiteness) {
    pat_blt(s, x, y, w, h, rop);
    return;
  }
  // The source size fields exist in the stretching record; the plain one passes zeros.
  const double sw = stretch ? r.i32(100) : 0, sh = stretch ? r.i32(104) : 0;
  emf_bitmap_step(s, r, {x, y, w, h}, {double(r.i32(44)), double(r.i32(48)), sw, sh}, 84, 92,
                  std::uint64_t{rop} << 32);
}

void emr_stretch_dibits(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 72) return;
  // The destination size is stored last, after the raster operation, while the source rectangle
  // sits in the middle.
  emf_bitmap_step(s, r, {double(r.i32(24)), double(r.i32(28)), double(r.i32(72)), double(r.i32(76))},
                  {double(r.i32(32)), double(r.i32(36)), double(r.i32(40)), double(r.i32(44))}, 48, 56,
                  std::uint64_t{r.u32(68)} << 32);
}

void emr_set_dibits_to_device(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 72) return;
  const std::int32_t cx = r.i32(40), cy = r.i32(44);
  if (cx <= 0 || cy <= 0) return;
  // The bits hold scan lines from the start scan on, so the source row is counted from there: row
  // 10 with start scan 4 is row 6. The difference is taken in 64 bits, since a signed minus an
  // unsigned 32-bit value can leave the 32-bit range.
  const double y_source = static_cast<double>(std::int64_t{r.i32(36)} - std::int64_t{r.u32(68)});
  emf_bitmap_step(s, r, {double(r.i32(24)), double(r.i32(28)), double(cx), double(cy)},
                  {double(r.i32(32)), y_source, double(cx), double(cy)}, 48, 56, std::uint64_t{kRopSrcCopy} << 32);
}

void emr_alpha_blend(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 100) return;
  // Packs the blend for draw_dib: bit 0 as the mark, the constant alpha in bits 8 to 15, the pixel
  // alpha flag in bit 16. Constant alpha 128 with pixel alpha gives 1 + 32768 + 65536 = 98305.
  const std::uint64_t transfer = 1 + (std::uint64_t{r.u8(42)} << 8) + (std::uint64_t{r.u8(43) & 1u} << 16);
  emf_bitmap_step(s, r, {double(r.i32(24)), double(r.i32(28)), double(r.i32(32)), double(r.i32(36))},
                  {double(r.i32(44)), double(r.i32(48)), double(r.i32(100)), double(r.i32(104))}, 84, 92, transfer);
}

void emr_ext_select_clip_rgn(PlayerState& s, std::span<const std::uint8_t> rec) {
  const ByteReader r(rec);
  if (r.size() < 16) return;
  const std::uint64_t data_size = r.u32(8);
  const std::uint32_t mode = r.u32(12);
  // No region data means no clip, and the mode is not looked at.
  if (data_size == 0) {
    s.clip = ClipRegion::unbounded();
    return;
  }
  if (data_size < 32 || r.size() < 28 || r.u32(20) != 1) return;
  const std::uint64_t count = std::min<std::uint64_t>(r.u32(24), kMaxClipRects);
  std::vector<ClipRect> rects;
  // Rectangle i ends at 64 + 16 i and the region data at data_size + 16. With a data size of 64,
  // rectangles 0 and 1 fit, whatever larger count is stated.
  for (std::uint64_t i = 0; i < count && 64 + 16 * i <= data_size + 16; ++i) {
    // A rectangle that the data size promises but the record lacks voids the whole selection, and
    // the old clip stays.
    if (!r.has(48 + 16 * i, 16)) return;
    rects.push_back(rect_at(r, 48 + 16 * i));
  }
  select_clip_rects(s, rects, mode);
}

}  // namespace quarvelin::metafile
