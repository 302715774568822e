/*
 * Checks that pixels can be taken out of a drawing item only when their length is width * height *
 * 4 and the sides lie between 1 and 30000. Taken or refused, a bitmap item is left without pixels,
 * so the memory is not held twice.
 */
#include <gtest/gtest.h>

#include "slide-editor/metafile/drawing.h"

namespace quarvelin::metafile {
namespace {

DrawItem bitmap_item(std::uint32_t w, std::uint32_t h, std::size_t bytes) {
  BitmapItem b;
  b.width = w, b.height = h;
  b.pixels.assign(bytes, 7);
  return b;
}

TEST(BitmapTakeRgba, MovesMatchingPixelsOutAndFreesRefusedOnes) {
  struct Case {
    const char* name;
    std::uint32_t w, h;
    std::size_t bytes;
    bool taken;
  };
  const std::vector<Case> cases = {
      {"exact length", 3, 2, 24, true},
      {"one byte short", 3, 2, 23, false},
      {"zero width", 0, 2, 0, false},
      {"side past 30000", 30001, 1, 30001 * 4, false},
      {"side of 30000", 30000, 1, 30000 * 4, true},
  };
  for (const auto& c : cases) {
    DrawItem item = bitmap_item(c.w, c.h, c.bytes);
    const auto got = bitmap_take_rgba(item);
    EXPECT_EQ(got.has_value(), c.taken) << c.name;
    if (got) {
      EXPECT_EQ(got->width, c.w) << c.name;
      EXPECT_EQ(got->pixels.size(), c.bytes) << c.name;
    }
    EXPECT_TRUE(std::get<BitmapItem>(item).pixels.empty()) << c.name;
    EXPECT_FALSE(bitmap_take_rgba(item).has_value()) << c.name << ": a second take finds nothing";
  }
  PathItem filled;
  filled.path.resize(2);
  filled.fill = Color{1, 2, 3, 4};
  DrawItem path = filled;
  // An item that is not a bitmap gives nothing and must come through unchanged, since callers may
  // offer every item of a drawing.
  EXPECT_FALSE(bitmap_take_rgba(path).has_value());
  EXPECT_EQ(std::get<PathItem>(path).fill, (Color{1, 2, 3, 4}));
}

}  // namespace
}  // namespace quarvelin::metafile
