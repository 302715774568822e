/*
 * Checks the bitmap steps one by one: decoding a device-independent bitmap to four bytes a pixel,
 * applying a transfer code, rounding a source rectangle, cropping and mirroring. Decoder input
 * comes from a DibBuilder, whose header and bits are handed over as separate buffers; the other
 * steps get a DecodedBitmap made by hand or by numbered, whose pixels record their own position.
 * Decoded rows run from the top down whatever the storage order, with bottom_up only remembering
 * that order, and px relies on this when it reads results back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "slide-editor/metafile/dib.h"
#include "slide-editor/metafile/tests/dib_builder.h"

namespace quarvelin::metafile {
namespace {

using testing::Bytes;
using testing::DibBuilder;

std::optional<DecodedBitmap> decode(const DibBuilder& b, bool alpha = false) {
  return dib_decode(b.header(), b.bits(), alpha);
}
// Does no bounds check: x and y must lie inside the bitmap and the buffer must be complete. In a
// bitmap 3 wide, (2, 1) starts at byte (1 * 3 + 2) * 4 = 20.
Color px(const DecodedBitmap& b, std::size_t x, std::size_t y) {
  const std::size_t i = (y * b.width + x) * 4;
  return {b.pixels[i], b.pixels[i + 1], b.pixels[i + 2], b.pixels[i + 3]};
}

TEST(DibDecode, RefusesWhatIsNotPlainOrBitFields) {
  struct Case {
    const char* name;
    DibBuilder dib;
  };
  DibBuilder ok;
  ok.rows = {{1, 2, 3}};
  std::vector<Case> cases;
  auto with = [&](const char* name, auto change) {
    DibBuilder d = ok;
    change(d);
    cases.push_back({name, d});
  };
  // The builder still writes 40 bytes here; just the size field says 12, so the refusal rests on
  // that field and not on a short buffer.
  with("core header", [](DibBuilder& d) { d.header_size = 12; });
  with("run-length 8", [](DibBuilder& d) { d.compression = 1, d.bit_count = 8; });
  with("run-length 4", [](DibBuilder& d) { d.compression = 2, d.bit_count = 4; });
  with("zero width", [](DibBuilder& d) { d.width = 0; });
  with("zero height", [](DibBuilder& d) { d.height = 0; });
  with("2 bits", [](DibBuilder& d) { d.bit_count = 2; });
  for (const auto& c : cases) EXPECT_FALSE(decode(c.dib)) << c.name;
  EXPECT_TRUE(decode(ok));
  Bytes short_bits = ok.bits();
  short_bits.pop_back();
  EXPECT_FALSE(dib_decode(ok.header(), short_bits, false)) << "bits one byte short";
  // Bit fields after a 40-byte header need 12 mask bytes and then the colour table.
  DibBuilder bf;
  bf.bit_count = 16, bf.compression = 3, bf.colour_used = 2, bf.masks = {0xF800, 0x07E0, 0x001F};
  bf.palette = {0, 0};
  bf.rows = {{0xFF, 0xFF}};
  Bytes header = bf.header();
  EXPECT_EQ(header.size(), 40u + 12 + 8);
  EXPECT_TRUE(dib_decode(header, bf.bits(), false));
  header.pop_back();
  EXPECT_FALSE(dib_decode(header, bf.bits(), false));
}

TEST(DibDecode, ReadsEachPixelFormat) {
  // 16-bit 5-5-5: 0x7FFF is white, 0x0421 is (8, 8, 8).
  DibBuilder d16;
  d16.width = 2, d16.bit_count = 16, d16.rows = {{0xFF, 0x7F, 0x21, 0x04}};
  auto b = decode(d16);
  ASSERT_TRUE(b);
  EXPECT_EQ(px(*b, 0, 0), (Color{255, 255, 255, 255}));
  EXPECT_EQ(px(*b, 1, 0), (Color{8, 8, 8, 255}));
  // 1-bit: ColorUsed 0 takes two entries; ColorUsed 1 turns set bits black.
  DibBuilder d1;
  // The highest bit is the leftmost pixel: 0x40 starts with the bits 0 and 1, so pixel 0 takes
  // entry 0 and pixel 1 takes entry 1.
  d1.width = 2, d1.bit_count = 1, d1.palette = {0x0000FF, 0xFF0000}, d1.rows = {{0x40}};
  b = decode(d1);
  ASSERT_TRUE(b);
  EXPECT_EQ(px(*b, 0, 0), (Color{0, 0, 255, 255}));
  EXPECT_EQ(px(*b, 1, 0), (Color{255, 0, 0, 255}));
  d1.colour_used = 1, d1.palette = {0x0000FF};
  b = decode(d1);
  ASSERT_TRUE(b);
  EXPECT_EQ(px(*b, 1, 0), (Color{0, 0, 0, 255}));
  // 4-bit nibbles, 8-bit with ColorUsed 300 takes 256 entries.
  DibBuilder d4;
  d4.width = 2, d4.bit_count = 4, d4.colour_used = 2, d4.palette = {0x112233, 0x445566}, d4.rows = {{0x10}};
  b = decode(d4);
  ASSERT_TRUE(b);
  EXPECT_EQ(px(*b, 0, 0), (Color{0x44, 0x55, 0x66, 255}));
  EXPECT_EQ(px(*b, 1, 0), (Color{0x11, 0x22, 0x33, 255}));
  DibBuilder d8;
  d8.bit_count = 8, d8.colour_used = 300, d8.palette.assign(256, 0x0A0B0C), d8.rows = {{255}};
  b = decode(d8);
  ASSERT_TRUE(b);
  EXPECT_EQ(px(*b, 0, 0), (Color{0x0A, 0x0B, 0x0C, 255}));
  // 24-bit with ColorUsed 300 skips a 256-entry table.
  DibBuilder d24;
  // Without the table decoding is refused, although 24-bit pixels never look colours up: the
  // entries must still be there to be skipped. The count of 300 is limited to 256, so 256 entries
  // are enough.
  d24.colour_used = 300, d24.rows = {{1, 2, 3}};
  EXPECT_FALSE(decode(d24));
  d24.palette.assign(256, 0);
  b = decode(d24);
  ASSERT_TRUE(b);
  EXPECT_EQ(px(*b, 0, 0), (Color{3, 2, 1, 255}));
  // 32-bit: the top byte is alpha only when asked for.
  DibBuilder d32;
  d32.bit_count = 32, d32.rows = {{0, 0, 255, 128}};
  EXPECT_EQ(px(*decode(d32), 0, 0), (Color{255, 0, 0, 255}));
  EXPECT_EQ(px(*decode(d32, true), 0, 0), (Color{255, 0, 0, 128}));
}

TEST(DibDecode, RowOrderAndPixelLimit) {
  DibBuilder d;
  d.width = 1, d.height = 2, d.rows = {{1, 1, 1}, {2, 2, 2}};
  auto up = decode(d);
  ASSERT_TRUE(up);
  EXPECT_TRUE(up->bottom_up);
  EXPECT_EQ(px(*up, 0, 0)[0], 1);
  d.height = -2;
  auto down = decode(d);
  ASSERT_TRUE(down);
  EXPECT_FALSE(down->bottom_up);
  EXPECT_EQ(px(*down, 0, 0)[0], 1);
  // 40,000,000 pixels decode; one row more is refused before anything is allocated.
  DibBuilder big;
  big.width = 8000, big.height = 5000, big.bit_count = 1, big.palette = {0, 0xFFFFFF};
  // A row takes 1000 bytes and there are enough for 5001 rows, so the refusal of height 5001 comes
  // from the pixel count and not from missing bits.
  const Bytes bits((8000 + 31) / 32 * 4 * 5001, 0);
  EXPECT_TRUE(dib_decode(big.header(), bits, false));
  big.height = 5001;
  EXPECT_FALSE(dib_decode(big.header(), bits, false));
  big.height = INT32_MIN;
  EXPECT_FALSE(dib_decode(big.header(), bits, false));
}

TEST(BitmapTransfer, AlphaBlendAndRasterTransparency) {
  auto one = [](Color c, std::uint64_t code) {
    DecodedBitmap b{1, 1, {c[0], c[1], c[2], c[3]}, false};
    bitmap_apply_transfer(b, code);
    return Color{b.pixels[0], b.pixels[1], b.pixels[2], b.pixels[3]};
  };
  // Layout of the transfer code as used here: bit 0 marks a blend, bits 8 to 15 hold the constant
  // alpha, bit 16 asks for the pixel's own alpha, and the upper 32 bits hold the raster operation.
  const std::uint64_t blend = 1, src_alpha = 1u << 16;
  // With source alpha the colours are premultiplied and get divided back: 64 * 255 / 128 rounds to
  // 128. A constant alpha of 128 then scales just the alpha, 128 * 128 / 255 = 64. In the third
  // case 200 * 255 / 100 = 510 is limited to 255.
  EXPECT_EQ(one({64, 0, 0, 128}, blend | 255u << 8 | src_alpha), (Color{128, 0, 0, 128}));
  EXPECT_EQ(one({64, 0, 0, 128}, blend | 128u << 8 | src_alpha), (Color{128, 0, 0, 64}));
  EXPECT_EQ(one({200, 0, 0, 100}, blend | 255u << 8 | src_alpha), (Color{255, 0, 0, 100}));
  EXPECT_EQ(one({64, 0, 0, 128}, blend | 255u << 8), (Color{64, 0, 0, 128}));
  const std::uint64_t paint = std::uint64_t{kRopSrcPaint} << 32;
  EXPECT_EQ(one({0, 0, 0, 255}, paint), (Color{0, 0, 0, 0}));
  EXPECT_EQ(one({1, 0, 0, 255}, paint), (Color{1, 0, 0, 255}));
  EXPECT_EQ(one({0, 0, 0, 255}, std::uint64_t{kRopSrcInvert} << 32), (Color{0, 0, 0, 0}));
  EXPECT_EQ(one({255, 255, 255, 255}, std::uint64_t{kRopSrcAnd} << 32), (Color{255, 255, 255, 0}));
  EXPECT_EQ(one({0, 0, 0, 255}, std::uint64_t{kRopSrcCopy} << 32), (Color{0, 0, 0, 255}));
  DecodedBitmap partial{1, 1, {0, 0, 0}, false};
  bitmap_apply_transfer(partial, paint);
  EXPECT_EQ(partial.pixels, (Bytes{0, 0, 0}));
}

TEST(BitmapSteps, SourceRectRounding) {
  // Halves round away from zero, values are limited to one thousand million either way, and NaN
  // becomes 0.
  EXPECT_EQ(source_rect_to_int(2.5, -2.5, 5e12, NAN), (std::array<std::int64_t, 4>{3, -3, 1'000'000'000, 0}));
  EXPECT_EQ(source_rect_to_int(-1e300, 0.49, -0.5, INFINITY)[0], -1'000'000'000);
}

// Red holds the column and green the row, so a moved pixel still tells where it came from. Sides
// must stay within 256 for the values to be distinct.
DecodedBitmap numbered(std::uint32_t w, std::uint32_t h, bool bottom_up) {
  DecodedBitmap b{w, h, {}, bottom_up};
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      b.pixels.insert(b.pixels.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 0, 255});
    }
  }
  return b;
}

TEST(BitmapSteps, CropToSource) {
  const auto b = numbered(10, 10, true);
  // For a bottom-up bitmap the source y counts from the bottom edge, so y 0 with height 2 selects
  // rows 8 and 9 as counted from the top.
  auto c = bitmap_crop_to_source(b, {0, 0, 10, 2}, {0, 0, 100, 20});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->bitmap.height, 2u);
  EXPECT_EQ(px(c->bitmap, 0, 0)[1], 8);  // the two bottom rows
  EXPECT_FALSE(c->bitmap.bottom_up);
  EXPECT_EQ(c->dest, (std::array<double, 4>{0, 0, 100, 20}));
  auto whole = bitmap_crop_to_source(b, {3, 3, 0, 5}, {1, 2, 3, 4});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->bitmap.width, 10u);
  EXPECT_EQ(whole->bitmap.height, 10u);
  EXPECT_FALSE(bitmap_crop_to_source(b, {10, 0, 5, 5}, {0, 0, 1, 1}));
  // A source reaching past the edges is limited, and the destination follows.
  const auto top = numbered(4, 4, false);
  // The source covers columns -2 to 2 and rows 2 to 6 of a 4 by 4 bitmap, leaving columns 0 to 2
  // and rows 2 to 4. At 10 destination units a pixel, the two missing columns move the left edge
  // to 20, and both sides shrink to 20.
  auto edge = bitmap_crop_to_source(top, {-2, 2, 4, 4}, {0, 0, 40, 40});
  ASSERT_TRUE(edge);
  EXPECT_EQ(edge->bitmap.width, 2u);
  EXPECT_EQ(edge->bitmap.height, 2u);
  EXPECT_EQ(px(edge->bitmap, 0, 0), (Color{0, 2, 0, 255}));
  EXPECT_EQ(edge->dest, (std::array<double, 4>{20, 0, 20, 20}));
  EXPECT_FALSE(bitmap_crop_to_source(top, {INT64_MAX, INT64_MIN, INT64_MAX, INT64_MAX}, {0, 0, 1, 1}));
  // Pixels shorter than the sides say: none rather than a read past the buffer.
  DecodedBitmap short_px{4, 4, Bytes(20, 0), false};
  EXPECT_FALSE(bitmap_crop_to_source(short_px, {0, 0, 4, 4}, {0, 0, 1, 1}));
}

TEST(BitmapSteps, Mirror) {
  auto b = numbered(3, 2, false);
  bitmap_mirror(b, true, false);
  EXPECT_EQ(px(b, 0, 0), (Color{2, 0, 0, 255}));
  EXPECT_EQ(px(b, 2, 1), (Color{0, 1, 0, 255}));
  bitmap_mirror(b, false, true);
  EXPECT_EQ(px(b, 0, 0), (Color{2, 1, 0, 255}));
  auto both = numbered(3, 2, false);
  bitmap_mirror(both, true, true);
  EXPECT_EQ(both.pixels, b.pixels);
  // A row is 8 bytes, so 19 bytes hold two rows and a remainder. The vertical flip swaps just
  // those two, which moves the mark from byte 0 to byte 8.
  DecodedBitmap ragged{2, 3, Bytes(2 * 4 * 2 + 3, 7), false};  // two complete rows of three
  ragged.pixels[0] = 1;
  bitmap_mirror(ragged, false, true);
  EXPECT_EQ(ragged.pixels[8], 1);
  DecodedBitmap empty{0, 5, {}, false};
  bitmap_mirror(empty, true, true);
}

}  // namespace
}  // namespace quarvelin::metafile
