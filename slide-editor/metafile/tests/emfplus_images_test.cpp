// EMF+ images (raw, compressed, nested pictures), the budgets one picture tree shares, and the
// public EMF+ pictures played from their EMF+ records.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include <gtest/gtest.h>

#include "base/test/zip_file.h"
#include "base/zip.h"
#include "slide-editor/metafile/dump.h"
#include "slide-editor/metafile/emfplus.h"
#include "slide-editor/metafile/le_bytes.h"
#include "slide-editor/metafile/parse.h"
#include "slide-editor/metafile/readers.h"
#include "slide-editor/metafile/tests/emfplus_writer.h"
#include "testing/temp_home.h"

namespace quarvelin::metafile {
namespace emfplus_images_test {

using namespace testing;
// Builds EMF+ image objects and whole EMF files in memory, decodes or plays them, and checks the
// resulting pixels, player commands and counters. A PictureTree carries what one outermost picture
// and its nested pictures share: image bytes left, nesting depth, recorded bytes and commands,
// samples taken and items replayed. Tests that need those numbers pass in their own tree and read
// it after the call. The last test works from disk instead: it switches real pictures over to
// their EMF+ records and compares text dumps with golden files.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Gives nothing both when the image is refused and when it decodes to a nested drawing instead of
// a bitmap, so a false result alone does not tell the two apart. The bitmap is copied out because
// the decoded image is released on return.
std::optional<DecodedBitmap> bitmap_of(const Bytes& image, PictureTree& tree) {
  const auto i = emfplus_read_image(image, tree);
  if (!i) return std::nullopt;
  const auto* b = std::get_if<DecodedBitmap>(i->get());
  if (b == nullptr) return std::nullopt;
  return *b;
}
// Each call gets a fresh tree, so its image budget is full and earlier calls cannot affect the
// result. Use the other overload when the budget must carry over or be read.
std::optional<DecodedBitmap> bitmap_of(const Bytes& image) {
  PictureTree tree;
  return bitmap_of(image, tree);
}

// The second lowest byte of a format is its depth in bits: 0x18 is 24, 0x20 is 32. Bit 0x10000
// marks the formats that look colours up in a palette.
constexpr std::uint32_t kRgb24 = 0x00021808, kPargb = 0x000E200B, kRgb565 = 0x00021005 | 0x1000 | 0x0001,
                        kRgb555 = 0x00021005, kArgb = 0x0026200A, kIndexed1 = 0x00030101, kIndexed8 = 0x00030803;

TEST(PlusImages, RawPixelFormats) {
  struct Case {
    const char* name;
    std::uint32_t format;
    Bytes row;
    std::vector<std::uint8_t> want;  // the first pixel
    std::vector<std::uint32_t> palette = {};
  };
  // Stored bytes run blue, green, red, alpha; the expected ones run red, green, blue, alpha. PARGB
  // divides the alpha out: at alpha 128, green 32 gives 32 * 255 / 128 = 63.75, so 64; at alpha 0
  // the channels stay as stored. The 5-bit red 16 gives 16 * 255 / 31 = 131.6, cut to 131. An
  // index past the palette, as in "1-bit set", gives opaque black.
  const std::vector<Case> cases = {
      {"24-bit", kRgb24, {10, 20, 30, 0}, {30, 20, 10, 255}},
      {"PARGB", kPargb, {64, 32, 128, 128}, {255, 64, 128, 128}},
      {"PARGB alpha 0", kPargb, {64, 32, 128, 0}, {128, 32, 64, 0}},
      {"RGB 32", 0x00022009, {1, 2, 3, 4}, {3, 2, 1, 255}},
      {"ARGB", kArgb, {1, 2, 3, 4}, {3, 2, 1, 4}},
      {"RGB565 white", 0x00021006, {0xFF, 0xFF, 0, 0}, {255, 255, 255, 255}},
      {"RGB565 green", 0x00021006, {0xE0, 0x07, 0, 0}, {0, 255, 0, 255}},
      {"RGB555 16", kRgb555, {0x00, 0x40, 0, 0}, {131, 0, 0, 255}},
      {"1-bit set", kIndexed1, {0x80, 0, 0, 0}, {0, 0, 0, 255}, {argb(200, 1, 2, 3)}},
      {"1-bit clear", kIndexed1, {0x00, 0, 0, 0}, {1, 2, 3, 200}, {argb(200, 1, 2, 3)}},
      {"8-bit", kIndexed8, {1, 0, 0, 0}, {4, 5, 6, 255}, {argb(255, 1, 2, 3), argb(255, 4, 5, 6)}},
  };
  for (const auto& c : cases) {
    const auto b = bitmap_of(raw_image(1, 1, 4, c.format, c.row, c.palette));
    ASSERT_TRUE(b) << c.name;
    EXPECT_EQ(b->pixels, c.want) << c.name;
    EXPECT_FALSE(b->bottom_up) << c.name;
  }
  // Refused: an empty palette, a non-indexed 8-bit format, an unknown depth, short rows, Type 3,
  // fewer than 8 bytes, sides of 0 or below.
  EXPECT_FALSE(bitmap_of(raw_image(1, 1, 4, kIndexed8, {0, 0, 0, 0}, {}, true)));
  EXPECT_FALSE(bitmap_of(raw_image(1, 1, 4, 0x00020803, {0, 0, 0, 0})));
  EXPECT_FALSE(bitmap_of(raw_image(1, 1, 4, 0x00020C00, {0, 0, 0, 0})));
  // Two rows of stride 8 need 16 bytes, so 15 leave the last pixel one byte short.
  EXPECT_FALSE(bitmap_of(raw_image(2, 2, 8, kArgb, Bytes(15, 0))));
  EXPECT_FALSE(bitmap_of(Fields{}.u32(0).u32(3).zeros(40).b));
  EXPECT_FALSE(bitmap_of(Bytes(7, 0)));
  EXPECT_FALSE(bitmap_of(raw_image(0, 1, 4, kArgb, Bytes(4, 0))));
  EXPECT_FALSE(bitmap_of(raw_image(1, -1, 4, kArgb, Bytes(4, 0))));
  // A negative stride stores the rows bottom-up.
  const auto flipped = bitmap_of(raw_image(1, 2, -4, kArgb, {1, 1, 1, 1, 2, 2, 2, 2}));
  ASSERT_TRUE(flipped);
  EXPECT_EQ(flipped->pixels, (Bytes{2, 2, 2, 2, 1, 1, 1, 1}));
  // A wider stride skips the padding; a 4-bit row takes its high nibble first.
  const auto nibbles = bitmap_of(raw_image(2, 1, 0, 0x00030402, {0x10}, {argb(255, 9, 9, 9), argb(255, 7, 7, 7)}));
  ASSERT_TRUE(nibbles);
  // In 0x10 the high nibble is 1 and picks the second palette entry, the grey 7; the low nibble 0
  // picks the grey 9.
  EXPECT_EQ(nibbles->pixels, (Bytes{7, 7, 7, 255, 9, 9, 9, 255}));
}

TEST(PlusImages, PixelLimitAndBudget) {
  const Bytes rows(5'000'000, 0);  // 1-bit rows of 40,000 pixels, 1000 of them
  // 40,000,001 one-bit pixels take 5,000,001 bytes, which are all supplied, so the refusal cannot
  // come from short rows: it is the pixel count, one past 40 million.
  EXPECT_FALSE(bitmap_of(raw_image(40'000'001, 1, 0, kIndexed1, Bytes(5'000'001, 0), {argb(255, 0, 0, 0)})));
  PictureTree tree;
  const auto big = bitmap_of(raw_image(40'000, 1000, 0, kIndexed1, rows, {argb(255, 0, 0, 0)}), tree);
  ASSERT_TRUE(big);
  // 40,000 x 1000 pixels at 4 bytes each are exactly the whole budget, so a bitmap that uses up
  // the last byte is still accepted. The charge is for decoded pixels, not for the 5 MB of stored
  // rows.
  EXPECT_EQ(big->pixels.size(), 160'000'000u);
  EXPECT_EQ(tree.image_budget, 0u);
  // The budget is spent: every further bitmap of the tree is refused, the budget unchanged.
  EXPECT_FALSE(bitmap_of(raw_image(1, 1, 4, kArgb, Bytes(4, 0)), tree));
  EXPECT_FALSE(bitmap_of(compressed_image(png_file(1, 1, {1, 2, 3, 4})), tree));
  EXPECT_EQ(tree.image_budget, 0u);
  // A new outermost picture starts the budget again.
  (void)emfplus_state_new(tree);
  EXPECT_EQ(tree.image_budget, 160'000'000u);
}

TEST(PlusImages, CompressedBitmaps) {
  PictureTree tree;
  const auto png = bitmap_of(compressed_image(png_file(3, 2, {10, 20, 30, 40})), tree);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 3u);
  EXPECT_EQ(png->height, 2u);
  EXPECT_EQ((Bytes(png->pixels.begin(), png->pixels.begin() + 4)), (Bytes{10, 20, 30, 40}));
  // 3 x 2 pixels at 4 bytes each are 24 bytes, charged by decoded size whatever the PNG file's own
  // length.
  EXPECT_EQ(tree.image_budget, 160'000'000u - 24);
  // A BMP file goes through the DIB decoder, top row first.
  DibBuilder dib;
  dib.width = 1, dib.height = 2, dib.bit_count = 24;
  dib.rows = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  const Bytes header = dib.header(), bits = dib.bits();
  // The BMP file header is 14 bytes: the two letters, the file size, a reserved field and the
  // offset of the pixels, which here follow the DIB header directly. The file size is left at 0
  // and the decoder must accept that.
  Bytes bmp = Fields{}.u8('B').u8('M').u32(0).u32(0).u32(static_cast<std::uint32_t>(14 + header.size())).b;
  bmp.insert(bmp.end(), header.begin(), header.end());
  bmp.insert(bmp.end(), bits.begin(), bits.end());
  const auto from_bmp = bitmap_of(compressed_image(bmp));
  ASSERT_TRUE(from_bmp);
  EXPECT_EQ(from_bmp->pixels, (Bytes{3, 2, 1, 255, 6, 5, 4, 255}));
  // Unknown content, a broken PNG, and a header past 32,768 pixels a side are refused.
  EXPECT_FALSE(bitmap_of(compressed_image(Bytes(64, 7))));
  Bytes broken = png_file(3, 2, {1, 1, 1, 1});
  // The closing IEND chunk is 12 bytes, so cutting 20 also damages the chunk before it instead of
  // only removing the end marker.
  broken.resize(broken.size() - 20);
  EXPECT_FALSE(bitmap_of(compressed_image(broken)));
  Bytes wide = png_file(1, 1, {0, 0, 0, 0});
  put32(wide, 16, 0x00800100);  // IHDR width 65,536 (big-endian)
  EXPECT_FALSE(bitmap_of(compressed_image(wide)));
  // The budget bounds what the decoder may allocate.
  PictureTree poor;
  // The 3 x 2 picture needs 24 bytes. With 20 left it is refused, and the refusal must not take
  // anything from the budget.
  poor.image_budget = 20;
  EXPECT_FALSE(bitmap_of(compressed_image(png_file(3, 2, {1, 1, 1, 1})), poor));
  EXPECT_EQ(poor.image_budget, 20u);
}

// One rectangle becomes one item, so in the nesting tests the item count equals the number of
// levels that were drawn.
Bytes one_rect_emf(int size = 10) { return emf_file({emr_rectangle(0, 0, size, size)}); }

// An EMF drawing a rectangle and, `levels` deep, a nested picture doing the same.
Bytes nested_pictures(int levels) {
  if (levels == 0) return one_rect_emf();
  return emf_file({emr_rectangle(0, 0, 10, 10),
                   plus_comment({plus_header(), plus_object(0, 5, metafile_image(nested_pictures(levels - 1))),
                                 draw_image(0, 0, {0, 0, 0, 0}, {0, 0, 50, 50})})});
}

TEST(PlusImages, NestedPictures) {
  PictureTree tree;
  PlaybackContext context{nullptr, &tree};
  const auto three = metafile_parse_in(nested_pictures(3), context);
  ASSERT_TRUE(three);
  // The outer rectangle plus one from each of the three nested levels.
  EXPECT_EQ(three->items.size(), 4u);
  EXPECT_EQ(tree.picture_depth, 0u);
  const auto four = metafile_parse(nested_pictures(4));
  ASSERT_TRUE(four);
  EXPECT_EQ(four->items.size(), 4u);  // the fourth level is refused
  // MetafileDataSize past the object: the rest of the object is parsed; a broken picture is
  // refused and the depth restored.
  EXPECT_TRUE(emfplus_read_image(metafile_image(one_rect_emf(), 0x7FFFFFFF), tree));
  EXPECT_FALSE(emfplus_read_image(metafile_image(Bytes(40, 1)), tree));
  EXPECT_FALSE(emfplus_read_image(Fields{}.u32(0).u32(2).u32(0).b, tree));
  EXPECT_EQ(tree.picture_depth, 0u);
  // A placeable WMF header padded to 24 bytes, as writers store it.
  const Bytes wmf = wmf_file(Placeable{}, {wmf_rec(0x041B, {10, 10, 0, 0})});
  Bytes padded(wmf.begin(), wmf.begin() + 22);
  padded.push_back(0), padded.push_back(0);
  padded.insert(padded.end(), wmf.begin() + 22, wmf.end());
  const auto image = emfplus_read_image(metafile_image(padded), tree);
  ASSERT_TRUE(image);
  // The one item shows that the WMF header was found after the two padding bytes. Read from offset
  // 22 instead of 24, its fields would all be shifted by two bytes.
  EXPECT_EQ(std::get<MetafileDrawing>(**image).items.size(), 1u);
}

// Plays the records and hands over the player's commands. A file that cannot be read also gives an
// empty list, so an empty result means only that nothing was drawn.
std::vector<DrawCommand> play_plus(std::initializer_list<Bytes> records) {
  auto played = emf_read(plus_file(records));
  return played ? std::move(played->player.commands) : std::vector<DrawCommand>{};
}

TEST(PlusImages, DrawingBitmaps) {
  // 20 x 2 pixels whose red byte is the column.
  Bytes rows;
  // Pixels are stored blue first, so the column number goes in the third byte. After decoding it
  // is byte 0 of a pixel, and pixels[0] then tells which source column comes first.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 20; ++x) rows.insert(rows.end(), {0, 0, static_cast<std::uint8_t>(x), 255});
  }
  const Bytes object = plus_object(0, 5, raw_image(20, 2, 80, kArgb, rows));
  {
    // With 2 as the second argument the source rectangle crops the bitmap: x 10.5 starts at column
    // 11 and five columns are kept. With 3, as in the next block, the rectangle does not crop, yet
    // a NaN in it still drops the draw.
    const auto c = play_plus({object, draw_image(0, 2, {10.5f, 0, 5, 2}, {0, 0, 50, 20})});
    ASSERT_EQ(c.size(), 1u);
    const auto& b = std::get<draw::Bitmap>(c[0]);
    EXPECT_EQ(b.bitmap.width, 5u);
    EXPECT_EQ(b.bitmap.pixels[0], 11);  // from column 11
  }
  {
    const auto c = play_plus({object, draw_image(0, 3, {10.5f, 0, 5, 2}, {0, 0, 50, 20})});
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(std::get<draw::Bitmap>(c[0]).bitmap.width, 20u);  // the whole bitmap
    EXPECT_TRUE(play_plus({object, draw_image(0, 3, {kNaN, 0, 5, 2}, {0, 0, 50, 20})}).empty());
    EXPECT_TRUE(play_plus({object, draw_image(0, 2, {100, 0, 5, 2}, {0, 0, 50, 20})}).empty());  // nothing left
  }
  {
    const auto c = play_plus({object, draw_image_points(0, {0, 0, 20, 2}, {{{0, 0}, {10, 2}, {-2, 10}}})});
    ASSERT_EQ(c.size(), 1u);
    const auto& b = std::get<draw::Bitmap>(c[0]);
    // The box runs from the first corner to the one opposite it, not around all four. The opposite
    // corner is (10 - 2, 2 + 10) = (8, 12), hence width 8 and height 12, although the corners span
    // x from -2 to 10.
    EXPECT_EQ((std::array<double, 4>{b.x, b.y, b.w, b.h}), (std::array<double, 4>{0, 0, 8, 12}));
  }
  {
    // A negative width mirrors the bitmap.
    const auto c = play_plus({object, draw_image(0, 3, {0, 0, 0, 0}, {40, 0, -40, 4})});
    ASSERT_EQ(c.size(), 1u);
    const auto& b = std::get<draw::Bitmap>(c[0]);
    // The rectangle starts at 40 and runs 40 to the left, so its left edge is 0. The columns are
    // reversed to match, which puts column 19 first.
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.bitmap.pixels[0], 19);
  }
}

TEST(PlusImages, DrawingPictures) {
  // A nested picture of a stroked line, a pattern fill, a bitmap and a text, each with a clip of
  // its own; drawn into (100, 0, 200, 100) under an EMF+ scale of 2.
  Fields bitmap_row;
  bitmap_row.u8(0).u8(0).u8(255).u8(255).u8(255).u8(0).u8(0).u8(255);
  DibBuilder dib;
  dib.width = 2, dib.height = 1, dib.bit_count = 32;
  dib.rows = {bitmap_row.b};
  const Bytes inner = emf_file(
      EmfHeader{}, {emr_clip_region(5, {{0, 0, 50, 50}}), emr_create_pen(1, 0, 2, 0x0000FF), emr_select(1),
                    emr_points(4, {{0, 0}, {100, 100}}), emr_brush(2, 2, 0xFF0000, 1), emr_select(2),
                    emr_rectangle(0, 0, 10, 10), emr_stretch_dibits(dib, 60, 0, 20, 10),
                    emr_text(true, 10, 20, u"hi")});
  // The inner picture parsed by itself is the reference: each played command is compared with the
  // item at the same index.
  const auto drawing = metafile_parse(inner);
  ASSERT_TRUE(drawing);
  const auto c = play_plus({plus_object(0, 5, metafile_image(inner)), floats_record(0x402E, {2, 2}),
                            draw_image(0, 2, {5, 5, 1, 1}, {50, 0, 100, 50})});
  ASSERT_EQ(c.size(), drawing->items.size());
  const double m11 = 200.0 / drawing->width, m22 = 100.0 / drawing->height;
  // The items' own clips are not carried over: only the player's (here none) applies.
  EXPECT_TRUE(std::get<PathItem>(drawing->items[0]).clip);
  for (const auto& cmd : c) EXPECT_TRUE(command_clip(cmd).is_unbounded());
  const auto* line = std::get_if<draw::Path>(&c[0]);
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(line->stroke);
  // A stroke has a single width, so unequal scales are combined as their geometric mean: factors
  // of 2 and 0.5 would leave the width as it was.
  EXPECT_NEAR(line->stroke->second, std::get<PathItem>(drawing->items[0]).stroke->second * std::sqrt(m11 * m22), 1e-4);
  EXPECT_NEAR(line->path[0].points[0].x, 100, 1e-4);
  bool pattern = false, bitmap = false, text = false;
  for (const auto& cmd : c) {
    if (const auto* f = std::get_if<draw::PatternFill>(&cmd)) {
      pattern = true;
      EXPECT_GT(f->pattern->cell, 0);
    }
    if (const auto* b = std::get_if<draw::Bitmap>(&cmd)) {
      bitmap = true;
      EXPECT_EQ(b->bitmap.width, 2u);
      EXPECT_GT(b->x, 100);
    }
    if (const auto* t = std::get_if<draw::Text>(&cmd)) {
      text = true;
      EXPECT_EQ(t->text.text, "hi");
      // The command's position in c serves as the index into the items. This relies on the equal
      // sizes asserted above and on both lists keeping the same order; std::get throws if the
      // kinds differ.
      const auto& item = std::get<TextItem>(drawing->items[&cmd - c.data()]).text;
      EXPECT_NEAR(t->text.x_axis[0], item.x_axis[0] * m11, 1e-4);
      // The target's top is at 0, so the vertical origin needs only the factor; a horizontal one
      // would also need the offset of 100.
      EXPECT_NEAR(t->text.origin[1], item.origin[1] * m22, 1e-4);
    }
  }
  // The checks inside the loop run only for kinds that turn up. Without these flags, a kind that
  // was lost on replay would go unnoticed.
  EXPECT_TRUE(pattern && bitmap && text);

  // Into a rectangle of width 0 every stroke width and cell size becomes 0.
  const auto flat = play_plus({plus_object(0, 5, metafile_image(inner)), draw_image(0, 2, {0, 0, 0, 0}, {0, 0, 0, 50})});
  for (const auto& cmd : flat) {
    if (const auto* p = std::get_if<draw::Path>(&cmd); p && p->stroke) {
      EXPECT_EQ(p->stroke->second, 0);
    }
    if (const auto* f = std::get_if<draw::PatternFill>(&cmd)) {
      EXPECT_EQ(f->pattern->cell, 0);
    }
  }
  // A slot replaced after the draw does not disturb it; a slot without an image draws nothing.
  EXPECT_TRUE(play_plus({plus_object(0, 1, solid_brush(0)), draw_image(0, 2, {0, 0, 0, 0}, {0, 0, 1, 1})}).empty());
  EXPECT_TRUE(play_plus({plus_object(0, 5, Fields{}.u32(0).u32(3).zeros(30).b),
                         draw_image(0, 2, {0, 0, 0, 0}, {0, 0, 1, 1})})
                  .empty());
}

// ---- Budgets of one picture tree ----

Bytes gradient_fills(int n, std::array<float, 4> rect) {
  // The brush is stored once, in slot 0, and each fill refers to that slot, so n fills add only n
  // short records.
  Bytes records = plus_object(0, 1, linear_brush({0, 0, 256, 256}, argb(255, 0, 0, 0), argb(255, 255, 255, 255)));
  const Bytes fill = fill_rects(0, {rect});
  for (int i = 0; i < n; ++i) records.insert(records.end(), fill.begin(), fill.end());
  return records;
}

TEST(PlusBudget, OneRecordingBudgetForThePictureTree) {
  // 64 image objects, each a picture of 5,000 gradient fills (66 KB of samples each).
  const Bytes nested = emf_file({plus_comment({plus_header(), gradient_fills(5'000, {0, 0, 256, 256})})});
  Bytes records = fill_solid_rect(argb(255, 1, 2, 3), 0, 0, 10, 10);
  // Played in full, 64 x 5,000 fills at 66 KB each would record about 21 GB, so the limit has to
  // be reached while the draws below are playing. All 64 slots are filled before the first draw.
  for (std::uint8_t i = 0; i < 64; ++i) {
    const Bytes o = plus_object(i, 5, metafile_image(nested));
    records.insert(records.end(), o.begin(), o.end());
  }
  for (std::uint8_t i = 0; i < 64; ++i) {
    const Bytes d = draw_image(i, 2, {0, 0, 0, 0}, {0, 0, 100, 100});
    records.insert(records.end(), d.begin(), d.end());
  }
  PictureTree tree;
  PlaybackContext context{nullptr, &tree};
  const auto drawing = metafile_parse_in(emf_file({plus_comment({plus_header(), records})}), context);
  ASSERT_TRUE(drawing);
  EXPECT_LE(tree.record.bytes, kMaxRecordBytes);
  // The lower bound shows that recording went on until the shared limit was near, and that the
  // nested pictures were not simply refused from the start.
  EXPECT_GT(tree.record.bytes, kMaxRecordBytes / 2);
  EXPECT_LE(tree.record.commands, kMaxCommands);
  ASSERT_FALSE(drawing->items.empty());
  // The solid rectangle was recorded before the limit was reached, so it must survive.
  EXPECT_EQ(std::get<PathItem>(drawing->items[0]).fill, (Color{1, 2, 3, 255}));
}

TEST(PlusBudget, SampledFillsUnderAClipThatHidesThem) {
  // 100,000 gradient fills outside the clip: sampling is charged and stops the picture.
  const Bytes clip = set_clip_rect(0, 0, 0, 10, 10);
  PictureTree tree;
  auto played = emf_read(emf_file({plus_comment({plus_header(), clip, gradient_fills(100'000, {50, 50, 256, 256})})}),
                         PlaybackContext{nullptr, &tree});
  ASSERT_TRUE(played);
  EXPECT_TRUE(played->player.stop);
  // The count ends exactly on the limit, not past it.
  EXPECT_EQ(tree.samples, tree.max_samples);
  EXPECT_TRUE(played->player.commands.empty());
  // A fill that the clip cuts is sampled and drawn.
  PictureTree cut;
  auto crossing = emf_read(emf_file({plus_comment({plus_header(), clip, gradient_fills(1, {5, 5, 256, 256})})}),
                           PlaybackContext{nullptr, &cut});
  ASSERT_TRUE(crossing);
  EXPECT_GT(cut.samples, 0u);
  ASSERT_EQ(crossing->player.commands.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<draw::PatternFill>(crossing->player.commands[0]));
  // Under an empty clip nothing is sampled at all, and the picture plays to its end.
  PictureTree idle;
  auto hidden = emf_read(emf_file({plus_comment({plus_header(), set_clip_rect(0, 0, 0, 0, 10),
                                                 gradient_fills(100'000, {50, 50, 256, 256})})}),
                         PlaybackContext{nullptr, &idle});
  ASSERT_TRUE(hidden);
  // An empty clip is noticed before any sampling, so even 100,000 fills cost nothing. A clip that
  // has an area but misses the fill, as in the first case, is still charged.
  EXPECT_FALSE(hidden->player.stop);
  EXPECT_EQ(idle.samples, 0u);
}

TEST(PlusBudget, ReplayedItemsUnderAClipThatHidesThem) {
  std::vector<Bytes> rects;
  Bytes body;
  const Bytes rect = emr_rectangle(50, 50, 60, 60);
  for (int i = 0; i < 10'000; ++i) body.insert(body.end(), rect.begin(), rect.end());
  Bytes inner = EmfHeader{}.bytes();
  inner.insert(inner.end(), body.begin(), body.end());
  const Bytes eof = emf_eof();
  inner.insert(inner.end(), eof.begin(), eof.end());
  // Confirms that one draw replays 10,000 items, which the load below depends on.
  ASSERT_EQ(metafile_parse(inner)->items.size(), 10'000u);

  Bytes records = concat({plus_object(0, 5, metafile_image(inner)), set_clip_rect(0, 0, 0, 10, 10)});
  const Bytes draw = draw_image(0, 2, {0, 0, 0, 0}, {50, 50, 100, 100});
  // 200,000 draws of 10,000 items would be two billion replays. Their target starts at (50, 50),
  // outside the 10 x 10 clip, so no command is ever recorded and only the replay count can stop
  // the picture.
  for (int i = 0; i < 200'000; ++i) records.insert(records.end(), draw.begin(), draw.end());
  PictureTree tree;
  auto played = emf_read(emf_file({plus_comment({plus_header(), records})}), PlaybackContext{nullptr, &tree});
  ASSERT_TRUE(played);
  EXPECT_TRUE(played->player.stop);
  EXPECT_EQ(tree.replayed, tree.max_replayed);
  EXPECT_TRUE(played->player.commands.empty());
}

// ---- The public EMF+ pictures ----

namespace fs = std::filesystem;

// The name is the plain file name, or the deck's name, "!" and the entry's path for a picture
// inside a .pptx. The golden file's name is derived from it.
struct Sample {
  std::string name;
  Bytes bytes;
};

// Gives nothing when the corpus folder is absent, which lets the test skip instead of fail. Decks
// that do not open and entries that cannot be read are passed over. Subfolders are not searched.
std::optional<std::vector<Sample>> corpus_emfs() {
  const auto corpus = pelnor::testing::shared_corpus_dir();
  if (!corpus || !fs::is_directory(*corpus / "pptx-public")) return std::nullopt;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(*corpus / "pptx-public")) files.push_back(e.path());
  // Directory iteration has no fixed order; sorting keeps runs and their messages comparable.
  std::sort(files.begin(), files.end());
  std::vector<Sample> out;
  const auto is_emf = [](std::string n) {
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII names.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    return n.ends_with(".emf");
  };
  for (const auto& f : files) {
    if (is_emf(f.filename().string())) {
      std::ifstream in(f, std::ios::binary);
      out.push_back({f.filename().string(), Bytes(std::istreambuf_iterator<char>(in), {})});
    } else if (f.extension() == ".pptx") {
      auto zip = base::test::open_zip_file(f);
      if (!zip) continue;
      for (std::uint64_t i = 0; i < zip->entry_count(); ++i) {
        const auto name = zip->entry_name(i);
        if (!name || !is_emf(*name)) continue;
        if (const auto data = zip->read(i)) out.push_back({f.filename().string() + "!" + *name, Bytes(data->begin(), data->end())});
      }
    }
  }
  return out;
}

// The picture with every EMF+ Header's dual flag cleared, or none when it has no dual Header.
std::optional<Bytes> dual_cleared(Bytes b) {
  const ByteReader r(b);
  bool cleared = false;
  // The first record's size, at offset 4, is where the second record starts. Offsets and sizes are
  // kept in 64 bits, so adding a huge 32-bit size cannot wrap round.
  for (std::uint64_t off = r.u32(4); r.has(off, 8);) {
    const std::uint64_t type = r.u32(off), size = r.u32(off + 4);
    // A size below 8 could not cover the record's own type and size, and 0 would repeat the same
    // record forever. Type 14 is the end record.
    if (size < 8 || type == 14) break;
    // Type 70 is a comment record. Its type, size and data size take 12 bytes, then comes the
    // "EMF+" signature, so the EMF+ records start at offset 16.
    if (type == 70 && r.u32(off + 12) == 0x2B464D45) {
      for (std::uint64_t p = off + 16; p + 12 <= off + size && r.has(p, 12);) {
        const std::uint32_t rec_size = r.u32(p + 4);
        // A record's own header is 12 bytes; a smaller size is malformed, and 0 would never move p
        // forward.
        if (rec_size < 12) break;
        if (r.u16(p) == 0x4001 && (r.u16(p + 2) & 1) != 0) {
          // The flags are little-endian, so bit 0, the dual flag, is in their first byte. No size
          // changes, and the walk goes on because a picture can hold several Headers.
          b[p + 2] &= 0xFE;
          cleared = true;
        }
        p += rec_size;
      }
    }
    off += size;
  }
  if (!cleared) return std::nullopt;
  return b;
}

std::size_t count_bitmaps(const MetafileDrawing& d) {
  return static_cast<std::size_t>(
      std::count_if(d.items.begin(), d.items.end(), [](const DrawItem& i) { return std::holds_alternative<BitmapItem>(i); }));
}

TEST(PlusCorpus, DualClearedPicturesPlayTheirEmfPlusRecords) {
  const auto samples = corpus_emfs();
  if (!samples) GTEST_SKIP() << "shared corpus folder pptx-public is absent; nothing to read";
  const fs::path out_dir = METAFILE_DUAL_CLEARED_DIR;
  const fs::path golden_dir = pelnor::testing::source_dir() / "slide-editor" / "metafile" / "tests" / "golden" / "emfplus";
  const bool update = std::getenv("METAFILE_UPDATE_GOLDENS") != nullptr;
  fs::create_directories(out_dir);
  std::size_t found = 0;
  bool aascu = false, charts = false, nested = false;
  for (const auto& s : *samples) {
    const auto cleared = dual_cleared(s.bytes);
    if (!cleared) continue;
    ++found;
    // Turns "a.pptx!ppt/media/image1.emf" into "a.pptx_ppt_media_image1.emf", a single file name
    // that needs no subfolders.
    std::string file = s.name;
    std::replace(file.begin(), file.end(), '!', '_');
    std::replace(file.begin(), file.end(), '/', '_');
    // Written before parsing, so the picture is there to look at even when a check below ends the
    // test.
    std::ofstream(out_dir / file, std::ios::binary).write(reinterpret_cast<const char*>(cleared->data()),
                                                          static_cast<std::streamsize>(cleared->size()));
    const auto dual = metafile_parse(s.bytes);
    const auto plus = metafile_parse(*cleared);
    ASSERT_TRUE(dual && plus) << s.name;
    // Pictures whose EMF+ records only set state draw as before; the others gain items.
    EXPECT_GE(plus->items.size(), dual->items.size()) << s.name;
    EXPECT_EQ(plus->width, dual->width) << s.name;
    if (s.name.starts_with("aascu.org") && s.name.ends_with("image5.emf")) {
      aascu = true;
      EXPECT_GT(plus->items.size(), dual->items.size());
    }
    if (s.name == "bug54570.pptx!ppt/media/image1.emf") {
      charts = true;
      EXPECT_EQ(count_bitmaps(*plus), count_bitmaps(*dual) + 8);
      EXPECT_GT(plus->items.size(), dual->items.size());
    }
    if (s.name == "nested_wmf.emf") {
      nested = true;
      // The slack of 2 allows for items that do not appear twice: 10 items in the dual picture
      // require at least 18 here.
      EXPECT_GE(plus->items.size(), 2 * dual->items.size() - 2);  // the WMF drawn once more
    }
    const fs::path golden = golden_dir / (file + ".txt");
    const std::string dump = metafile_dump_text(*cleared);
    // With METAFILE_UPDATE_GOLDENS set, the dump replaces the golden file and is not compared; the
    // checks above have still run.
    if (update) {
      fs::create_directories(golden_dir);
      std::ofstream(golden, std::ios::binary) << dump;
      continue;
    }
    std::ifstream in(golden, std::ios::binary);
    ASSERT_TRUE(in) << "no golden for " << s.name << " at " << golden;
    EXPECT_EQ(dump, std::string(std::istreambuf_iterator<char>(in), {})) << s.name;
  }
  // Guards against a corpus that has lost its pictures: with none found, the loop would check
  // nothing and the test would pass.
  EXPECT_GE(found, 3u);
  EXPECT_TRUE(aascu && charts && nested);
}

}  // namespace emfplus_images_test
}  // namespace quarvelin::metafile
