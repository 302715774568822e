/*
 * Feeds hand-built byte buffers to the format sniffer and the DIB reader and compares the results
 * byte for byte. The two put helpers patch integers into zeroed buffers, and dib_header uses them
 * to make a valid header that a test then damages or pairs with pixel rows. Sniffing is tried with
 * signatures that are complete, cut short or off by one. Decoding is tried at depths from 1 to 32
 * bits, then with input that has to be refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "slide-editor/metafile/dib.h"
#include "slide-editor/metafile/sniff.h"

namespace quarvelin::metafile {
namespace metafile_test {

using Bytes = std::vector<std::uint8_t>;

// Stores v little-endian over four existing bytes; the vector is not grown, so it must already
// hold at + 4 bytes.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v), b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(MetafileSniff, RecognisesEachHeaderAndNothingElse) {
  Bytes emf(44, 0);
  put32(emf, 0, 1);
  // The signature occupies bytes 40 to 43, so 44 bytes is the shortest buffer that can carry it.
  put32(emf, 40, 0x464D4520);
  EXPECT_TRUE(metafile_sniff(emf));
  Bytes emf_other = emf;
  put32(emf_other, 40, 0x464D4521);
  EXPECT_FALSE(metafile_sniff(emf_other));
  Bytes short_emf(43, 0);
  put32(short_emf, 0, 1);
  EXPECT_FALSE(metafile_sniff(short_emf)) << "the WMF test fails: its header size word is 0";
  // These four bytes are the little-endian placeable WMF key 0x9AC6CDD7, and they are enough
  // without any header after them.
  EXPECT_TRUE(metafile_sniff(Bytes{0xD7, 0xCD, 0xC6, 0x9A}));
  Bytes wmf(6, 0);
  put16(wmf, 0, 1), put16(wmf, 2, 9), put16(wmf, 4, 0x0300);
  EXPECT_TRUE(metafile_sniff(wmf));
  put16(wmf, 4, 0x0200);
  EXPECT_FALSE(metafile_sniff(wmf));
  EXPECT_FALSE(metafile_sniff(Bytes{1, 0, 9}));
  EXPECT_FALSE(metafile_sniff(Bytes{}));
  const Bytes png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  EXPECT_FALSE(metafile_sniff(png));
}

// A 40-byte header with the given fields and a colour table of `entries` grey levels.
Bytes dib_header(std::int32_t w, std::int32_t h, std::uint16_t bits, std::uint32_t compression = 0,
                 std::uint32_t entries = 0) {
  // Each colour table entry takes four bytes, so two entries give a 48-byte header. Entry 1 reads
  // as red 30, green 20, blue 10, which the decode tests rely on.
  Bytes b(40 + entries * 4, 0);
  put32(b, 0, 40);
  put32(b, 4, static_cast<std::uint32_t>(w));
  put32(b, 8, static_cast<std::uint32_t>(h));
  put16(b, 12, 1);
  put16(b, 14, bits);
  put32(b, 16, compression);
  put32(b, 32, entries);
  for (std::uint32_t i = 0; i < entries; ++i) {
    b[40 + i * 4] = static_cast<std::uint8_t>(i * 10);      // blue
    b[40 + i * 4 + 1] = static_cast<std::uint8_t>(i * 20);  // green
    b[40 + i * 4 + 2] = static_cast<std::uint8_t>(i * 30);  // red
  }
  return b;
}

TEST(DibHeader, RefusesWhatItCannotRead) {
  struct Case {
    const char* name;
    Bytes header;
  };
  Bytes rle = dib_header(2, 2, 8, 1);
  Bytes small = dib_header(2, 2, 24);
  put32(small, 0, 39);
  const Case cases[] = {
      {"zero width", dib_header(0, 2, 24)},
      {"zero height", dib_header(2, 0, 24)},
      {"negative width", dib_header(-2, 2, 24)},
      {"bit count 2", dib_header(2, 2, 2)},
      {"run-length", rle},
      {"header below 40", small},
      {"bit fields without masks", dib_header(2, 2, 16, 3)},
      {"35 bytes", Bytes(35, 0)},
  };
  for (const auto& c : cases) EXPECT_FALSE(dib_read_info(c.header)) << c.name;
  // Height -2 means rows stored top-down, and it is reported as the flag plus the positive height
  // 2.
  const auto info = dib_read_info(dib_header(3, -2, 8, 0, 300));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->color_entries, 256u) << "a count above 2^bits gives 2^bits";
  EXPECT_TRUE(info->top_down);
  EXPECT_EQ(info->height, 2u);
}

TEST(DibDecode, ReadsEachDepthBottomUpAndTopDown) {
  // 24 bits, 2 x 2, bottom-up: the first stored row is the bottom one.
  const Bytes h24 = dib_header(2, 2, 24);
  const Bytes bits24{1, 2, 3, 4, 5, 6, 0, 0,  // bottom row (B, G, R), padded to 8
                     7, 8, 9, 10, 11, 12, 0, 0};
  auto bmp = dib_decode(h24, bits24, false);
  ASSERT_TRUE(bmp);
  EXPECT_TRUE(bmp->bottom_up);
  // Output is RGBA with the top row first whatever the storage order, so the second stored row
  // leads: B, G, R 7, 8, 9 becomes 9, 8, 7, 255.
  EXPECT_EQ(bmp->pixels, (Bytes{9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255}));

  // 1 bit with a two-entry table, top-down.
  const Bytes h1 = dib_header(3, -1, 1, 0, 2);
  // The highest bit is the leftmost pixel: 101 picks entries 1, 0, 1, and the rest of the
  // four-byte row is padding.
  bmp = dib_decode(h1, Bytes{0b10100000, 0, 0, 0}, false);
  ASSERT_TRUE(bmp);
  EXPECT_FALSE(bmp->bottom_up);
  EXPECT_EQ(bmp->pixels, (Bytes{30, 20, 10, 255, 0, 0, 0, 255, 30, 20, 10, 255}));

  // 4 bits: an index past the table is black.
  const Bytes h4 = dib_header(2, 1, 4, 0, 2);
  // The high nibble comes first, so 0x1F is index 1 and then index 15.
  bmp = dib_decode(h4, Bytes{0x1F, 0, 0, 0}, false);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->pixels, (Bytes{30, 20, 10, 255, 0, 0, 0, 255}));

  // 16 bits, 5-5-5: full red is 255.
  const Bytes h16 = dib_header(1, 1, 16);
  // The word is 0x7C00: red holds 31, its five-bit maximum, and must scale to 255 rather than 248.
  bmp = dib_decode(h16, Bytes{0x00, 0x7C, 0, 0}, false);
  ASSERT_TRUE(bmp);
  EXPECT_EQ(bmp->pixels, (Bytes{255, 0, 0, 255}));

  // 32 bits: alpha only when asked for.
  const Bytes h32 = dib_header(1, 1, 32);
  const Bytes px{0x30, 0x20, 0x10, 0x80};
  EXPECT_EQ(dib_decode(h32, px, false)->pixels, (Bytes{0x10, 0x20, 0x30, 255}));
  EXPECT_EQ(dib_decode(h32, px, true)->pixels, (Bytes{0x10, 0x20, 0x30, 0x80}));
}

TEST(DibDecode, RefusesShortDataAndHugePictures) {
  EXPECT_FALSE(dib_decode(dib_header(2, 2, 24), Bytes(15, 0), false)) << "two rows of 8 bytes needed";
  Bytes table_cut = dib_header(2, 1, 8, 0, 4);
  // Four entries need 16 bytes after the header, and this leaves room for two.
  table_cut.resize(40 + 8);
  EXPECT_FALSE(dib_decode(table_cut, Bytes(4, 0), false));
  EXPECT_FALSE(dib_decode(dib_header(40000, 1001, 1), Bytes(16, 0), false)) << "above 40,000,000 pixels";
  EXPECT_FALSE(dib_decode(dib_header(2, INT32_MIN, 24), Bytes(16, 0), false));
}

}  // namespace metafile_test
}  // namespace quarvelin::metafile
