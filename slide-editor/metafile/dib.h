#pragma once
// Device-independent bitmaps: the bitmap information header with its colour table, and the
// pixel bits of the uncompressed and bit-field forms, decoded to straight RGBA.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "slide-editor/metafile/drawing.h"

namespace quarvelin::metafile {

// The summary of a DIB information header.
struct DibInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;  // the row count (the header's magnitude)
  std::uint16_t bit_count = 0;
  std::uint64_t color_table_offset = 0;  // bytes from the start of the header
  std::uint32_t color_entries = 0;
  std::uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
  bool top_down = false;
};

// The most pixels one DIB may have.
inline constexpr std::uint64_t kMaxDibPixels = 40'000'000;

// The header check: at least 36 bytes, a header of 40 bytes or more, width > 0, height != 0,
// 1, 4, 8, 16, 24 or 32 bits, uncompressed or bit fields (then 52 bytes at least).
std::optional<DibInfo> dib_read_info(std::span<const std::uint8_t> header);

// `header` holds the header, the masks and the colour table; `bits` the pixel rows (more is
// ignored). With `want_alpha`, 32-bit pixels keep their top byte as alpha; all else is opaque.
// None for a refused header, more than kMaxDibPixels pixels, or too few bytes.
std::optional<DecodedBitmap> dib_decode(std::span<const std::uint8_t> header, std::span<const std::uint8_t> bits,
                                        bool want_alpha);

// How a record combines its bitmap with the page, as one code: bit 0 alpha blend, bits 8-15
// the constant alpha, bit 16 per-pixel (premultiplied) source alpha, bits 32-63 the raster
// operation of a blit.
struct BitmapTransfer {
  bool alpha_blend = false;
  std::uint8_t constant_alpha = 0;
  bool source_alpha = false;
  std::uint32_t rop = 0;
  static BitmapTransfer from_code(std::uint64_t code) {
    return {(code & 1) != 0, static_cast<std::uint8_t>(code >> 8), (code >> 16 & 1) != 0,
            static_cast<std::uint32_t>(code >> 32)};
  }
};
inline constexpr std::uint32_t kRopSrcCopy = 0x00CC0020, kRopSrcPaint = 0x00EE0086, kRopSrcAnd = 0x008800C6,
                               kRopSrcInvert = 0x00660046;

// Alpha blending (undoes premultiplication, applies the constant alpha) or raster-operation
// transparency (black under SRCPAINT/SRCINVERT, white under SRCAND), on whole pixels.
void bitmap_apply_transfer(DecodedBitmap& bitmap, std::uint64_t transfer_code);

// A floating source rectangle as integers: halves away from zero, limited to +-1e9, NaN 0.
std::array<std::int64_t, 4> source_rect_to_int(double x, double y, double w, double h);

struct CroppedBitmap {
  DecodedBitmap bitmap;
  std::array<double, 4> dest{};  // x, y, w, h
};
// The source rectangle (x, y, w, h; a side below 1 takes the whole bitmap) cut out of the
// bitmap, with the destination rectangle moved and sized to match; none when nothing is left.
std::optional<CroppedBitmap> bitmap_crop_to_source(const DecodedBitmap& bitmap, const std::array<std::int64_t, 4>& source,
                                                   const std::array<double, 4>& dest);

// Reverses the pixel order of each row (horizontal) and/or the row order (vertical).
void bitmap_mirror(DecodedBitmap& bitmap, bool horizontal, bool vertical);

}  // namespace quarvelin::metafile
