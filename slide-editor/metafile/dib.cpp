/*
 * Turns a DIB's header and pixel rows into straight RGBA, top row first, and reshapes the result
 * for drawing. dib_decode takes the layout from dib_read_info and checks both buffers against it
 * before the pixel loop, which has no bounds checks of its own. The other functions work on a
 * decoded bitmap: transfer rules rewrite its alpha, cropping copies out a part and adjusts the
 * destination, mirroring swaps in place. Cropping depends on the bottom_up flag set while
 * decoding, although the pixels are top-first by then.
 */
#include "slide-editor/metafile/dib.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <new>

#include "base/num.h"

#include "slide-editor/metafile/le_bytes.h"

namespace quarvelin::metafile {

namespace {

constexpr std::uint32_t kBiRgb = 0, kBiBitfields = 3;

// One colour channel of a masked pixel. For the mask 0x7C00, shift is 10 and max is 31, the
// largest value the field can hold.
struct Channel {
  std::uint32_t mask = 0, shift = 0, max = 0;
  explicit Channel(std::uint32_t m) : mask(m) {
    if (m != 0) {
      shift = static_cast<std::uint32_t>(std::countr_zero(m));
      max = m >> shift;
    }
  }
  std::uint8_t of(std::uint32_t value) const {
    // A zero mask leaves max at 0, so the channel reads as 0 and the division below is not
    // reached.
    if (max == 0) return 0;
    const std::uint64_t v = (value & mask) >> shift;
    // Scales 0..max to 0..255, rounding to nearest: with max 31, a field of 16 gives (4080 + 15) /
    // 31 = 132. The product is 64-bit because a mask may span up to 32 bits.
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  }
};

}  // namespace

std::optional<DibInfo> dib_read_info(std::span<const std::uint8_t> header) {
  if (header.size() < 36) return std::nullopt;
  const std::uint32_t header_size = le32(header, 0);
  const auto width = static_cast<std::int32_t>(le32(header, 4));
  const auto height = static_cast<std::int32_t>(le32(header, 8));
  const std::uint16_t bit_count = le16(header, 14);
  const std::uint32_t compression = le32(header, 16);
  if (header_size < 40 || width <= 0 || height == 0) return std::nullopt;
  if (bit_count != 1 && bit_count != 4 && bit_count != 8 && bit_count != 16 && bit_count != 24 && bit_count != 32) {
    return std::nullopt;
  }
  DibInfo info;
  info.width = static_cast<std::uint32_t>(width);
  // The magnitude, computed without negating INT32_MIN.
  info.height = height < 0 ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(height))
                           : static_cast<std::uint32_t>(height);
  info.top_down = height < 0;
  info.bit_count = bit_count;
  info.color_table_offset = header_size;
  if (compression == kBiRgb) {
    if (bit_count == 16) {
      info.red_mask = 0x7C00, info.green_mask = 0x03E0, info.blue_mask = 0x001F;
    } else {
      info.red_mask = 0x00FF0000, info.green_mask = 0x0000FF00, info.blue_mask = 0x000000FF;
    }
  } else if (compression == kBiBitfields) {
    if (header.size() < 52) return std::nullopt;
    info.red_mask = le32(header, 40), info.green_mask = le32(header, 44), info.blue_mask = le32(header, 48);
    // After a 40-byte header the masks come next, which moves the colour table to offset 52; a
    // longer header's size is taken to include them.
    if (header_size == 40) info.color_table_offset += 12;
  } else {
    return std::nullopt;
  }
  const std::uint32_t used = le32(header, 32);
  if (bit_count <= 8) {
    const std::uint32_t full = 1u << bit_count;
    // A count of 0 or one beyond the full palette selects the full palette: at 8 bits, 0 and 300
    // both give 256, while 10 stays 10.
    info.color_entries = used != 0 && used <= full ? used : full;
  } else {
    // These depths do not index the table, yet dib_decode still requires header bytes for the
    // entries counted here.
    info.color_entries = used < 256 ? used : 256;
  }
  return info;
}

std::optional<DecodedBitmap> dib_decode(std::span<const std::uint8_t> header, std::span<const std::uint8_t> bits,
                                        bool want_alpha) {
  const auto info = dib_read_info(header);
  if (!info) return std::nullopt;
  const std::uint64_t pixels = std::uint64_t{info->width} * info->height;
  if (pixels < 1 || pixels > kMaxDibPixels) return std::nullopt;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4 = 16
  // bytes.
  const std::uint64_t row_bytes = (std::uint64_t{info->width} * info->bit_count + 31) / 32 * 4;
  if (bits.size() < row_bytes * info->height) return std::nullopt;
  // Keeps the colour table subspan inside the header and lets put_index read four bytes for each
  // counted entry.
  if (header.size() < info->color_table_offset + std::uint64_t{4} * info->color_entries) return std::nullopt;

  DecodedBitmap out;
  out.width = info->width;
  out.height = info->height;
  out.bottom_up = !info->top_down;
  try {
    out.pixels.assign(static_cast<std::size_t>(pixels) * 4, 0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // the record draws nothing
  }
  const Channel red(info->red_mask), green(info->green_mask), blue(info->blue_mask);
  const auto table = header.subspan(static_cast<std::size_t>(info->color_table_offset));
  // Table entries are stored blue, green, red, unused. An index past the table keeps the zeros
  // from the assign above and comes out opaque black.
  auto put_index = [&](std::uint8_t* px, std::uint32_t index) {
    if (index < info->color_entries && info->bit_count <= 8) {
      px[0] = table[index * 4 + 2];
      px[1] = table[index * 4 + 1];
      px[2] = table[index * 4];
    }
    px[3] = 255;
  };
  for (std::uint32_t r = 0; r < info->height; ++r) {
    // Output rows run top to bottom, so a bottom-up DIB of 3 rows fills output row 0 from stored
    // row 2.
    const std::uint32_t stored = info->top_down ? r : info->height - 1 - r;
    const auto row = bits.subspan(static_cast<std::size_t>(row_bytes * stored), static_cast<std::size_t>(row_bytes));
    std::uint8_t* dst = &out.pixels[std::size_t{r} * info->width * 4];
    for (std::uint32_t x = 0; x < info->width; ++x) {
      std::uint8_t* px = dst + std::size_t{x} * 4;
      switch (info->bit_count) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
        case 1: put_index(px, (row[x / 8] >> (7 - x % 8)) & 1u); break;
        case 4: put_index(px, x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0Fu); break;
        case 8: put_index(px, row[x]); break;
        case 16: {
          const std::uint32_t v = le16(row, std::size_t{x} * 2);
          px[0] = red.of(v), px[1] = green.of(v), px[2] = blue.of(v), px[3] = 255;
          break;
        }
        case 24:
          px[0] = row[std::size_t{x} * 3 + 2], px[1] = row[std::size_t{x} * 3 + 1], px[2] = row[std::size_t{x} * 3];
          px[3] = 255;
          break;
        case 32: {
          const std::uint32_t v = le32(row, std::size_t{x} * 4);
          px[0] = red.of(v), px[1] = green.of(v), px[2] = blue.of(v);
          // Alpha is the top byte whatever the channel masks say.
          px[3] = want_alpha ? static_cast<std::uint8_t>(v >> 24) : 255;
          break;
        }
        default: break;
      }
    }
  }
  return out;
}

void bitmap_apply_transfer(DecodedBitmap& bitmap, std::uint64_t transfer_code) {
  const auto t = BitmapTransfer::from_code(transfer_code);
  auto& px = bitmap.pixels;
  const std::size_t whole = px.size() / 4 * 4;
  if (t.alpha_blend) {
    for (std::size_t i = 0; i < whole; i += 4) {
      const std::uint32_t a = px[i + 3];
      // Alpha 0 would divide by zero and 255 changes nothing, so both are skipped. Otherwise a
      // premultiplied 64 at alpha 128 becomes (16320 + 64) / 128 = 128; the cap handles colours
      // larger than their alpha.
      if (t.source_alpha && a >= 1 && a <= 254) {
        for (std::size_t c = 0; c < 3; ++c) {
          px[i + c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (px[i + c] * 255u + a / 2) / a));
        }
      }
      px[i + 3] = static_cast<std::uint8_t>(a * t.constant_alpha / 255u);
    }
    return;
  }
  // Black leaves the page unchanged under OR and XOR, as white does under AND, so making such
  // pixels transparent gives the same result there. Other operations leave the bitmap as it is.
  const bool clear_black = t.rop == kRopSrcInvert || t.rop == kRopSrcPaint;
  const bool clear_white = t.rop == kRopSrcAnd;
  if (!clear_black && !clear_white) return;
  const std::uint8_t key = clear_black ? 0 : 255;
  for (std::size_t i = 0; i < whole; i += 4) {
    if (px[i] == key && px[i + 1] == key && px[i + 2] == key) px[i + 3] = 0;
  }
}

std::array<std::int64_t, 4> source_rect_to_int(double x, double y, double w, double h) {
  auto one = [](double v) -> std::int64_t {
    // NaN has to go first, since converting it to an integer is undefined.
    if (std::isnan(v)) return 0;
    return static_cast<std::int64_t>(base::clamp_f64(std::round(v), -1e9, 1e9));
  };
  return {one(x), one(y), one(w), one(h)};
}

namespace {
// Addition overflows only when both operands have the same sign, so the sign of b tells which
// limit to return.
std::int64_t sat_add(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}
// Subtracting a negative b can only overflow upwards, hence the reversed test.
std::int64_t sat_sub(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (!__builtin_sub_overflow(a, b, &r)) return r;
  return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}
}  // namespace

std::optional<CroppedBitmap> bitmap_crop_to_source(const DecodedBitmap& bitmap, const std::array<std::int64_t, 4>& source,
                                                   const std::array<double, 4>& dest) {
  const std::int64_t W = bitmap.width, H = bitmap.height;
  auto [x, y, w, h] = source;
  if (w < 1 || h < 1) x = 0, y = 0, w = W, h = H;
  const std::int64_t x_end = std::min(W, sat_add(x, w));
  // Converts a rectangle measured from the bottom to top-first rows: with H = 100, y = 10 and h =
  // 20 become y = 70. The whole-bitmap case stays at 0.
  if (bitmap.bottom_up) y = sat_sub(sat_sub(H, y), h);
  const std::int64_t y_end = std::min(H, sat_add(y, h));
  const std::int64_t x0 = std::max<std::int64_t>(x, 0), y0 = std::max<std::int64_t>(y, 0);
  const std::int64_t cols = sat_sub(x_end, x0), rows = sat_sub(y_end, y0);
  // Also catches a bitmap with a zero side, before w or h could be a zero divisor below.
  if (cols <= 0 || rows <= 0) return std::nullopt;
  const double sx = dest[2] / static_cast<double>(w), sy = dest[3] / static_cast<double>(h);
  CroppedBitmap out;
  // The scale comes from the unclipped source, so cut-off parts leave a gap in the destination.
  // Source x = -10, w = 50 drawn 100 wide has sx = 2; the 40 columns left start 20 further right
  // and span 80.
  out.dest = {dest[0] + static_cast<double>(x0 - x) * sx, dest[1] + static_cast<double>(y0 - y) * sy,
              static_cast<double>(cols) * sx, static_cast<double>(rows) * sy};
  // cols <= W and rows <= H here, so the new buffer is no larger than the old one.
  const std::uint64_t row_bytes = static_cast<std::uint64_t>(cols) * 4;
  const std::uint64_t stride = static_cast<std::uint64_t>(W) * 4;
  try {
    out.bitmap.pixels.resize(static_cast<std::size_t>(row_bytes * static_cast<std::uint64_t>(rows)));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  for (std::int64_t r = 0; r < rows; ++r) {
    const std::uint64_t from = static_cast<std::uint64_t>(y0 + r) * stride + static_cast<std::uint64_t>(x0) * 4;
    // The pixel buffer may be shorter than width and height imply; the crop is then refused.
    if (from + row_bytes > bitmap.pixels.size()) return std::nullopt;
    std::copy_n(bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(from), row_bytes,
                out.bitmap.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<std::uint64_t>(r) * row_bytes));
  }
  out.bitmap.width = static_cast<std::uint32_t>(cols);
  out.bitmap.height = static_cast<std::uint32_t>(rows);
  // The flip is already applied, so a further crop must measure from the top.
  out.bitmap.bottom_up = false;
  return out;
}

void bitmap_mirror(DecodedBitmap& bitmap, bool horizontal, bool vertical) {
  // A zero width would make the row size a zero divisor and wrap width - 1 around.
  if (bitmap.width == 0 || bitmap.height == 0) return;
  auto& px = bitmap.pixels;
  const std::size_t row = std::size_t{bitmap.width} * 4;
  const std::size_t complete = px.size() / row;
  if (horizontal) {
    for (std::size_t r = 0; r < complete; ++r) {
      std::uint8_t* p = px.data() + r * row;
      for (std::size_t a = 0, b = bitmap.width - 1; a < b; ++a, --b) std::swap_ranges(p + a * 4, p + a * 4 + 4, p + b * 4);
    }
  }
  if (vertical) {
    const std::size_t rows = std::min<std::size_t>(complete, bitmap.height);
    // Swaps from both ends towards the middle; with an odd count the middle row stays put.
    for (std::size_t i = 0; i < rows / 2; ++i) {
      std::swap_ranges(px.data() + i * row, px.data() + (i + 1) * row, px.data() + (rows - 1 - i) * row);
    }
  }
}

}  // namespace quarvelin::metafile
