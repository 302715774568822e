#pragma once
// Device-independent bitmaps: the bitmap information header with its colour table, and the
// pixel bits of the uncompressed and bit-field forms, decoded to straight RGBA.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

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

// A decoded bitmap: width x height straight RGBA pixels, top row first.
struct DecodedBitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  bool bottom_up = false;  // the DIB stored its rows bottom-up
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

}  // namespace quarvelin::metafile
