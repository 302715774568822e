#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/image.h"
#include "testing/image_fixtures.h"

namespace base {
namespace {

using pelnor::testing::Bytes;

// Pixels differ by at most `tolerance` per channel (lossy codecs).
::testing::AssertionResult near(const Image& got, const Image& want, int tolerance) {
  if (got.width != want.width || got.height != want.height) {
    return ::testing::AssertionFailure() << got.width << "x" << got.height << " vs " << want.width << "x"
                                         << want.height;
  }
  for (std::size_t i = 0; i < got.rgba.size(); ++i) {
    if (std::abs(got.rgba[i] - want.rgba[i]) > tolerance) {
      return ::testing::AssertionFailure() << "byte " << i << ": " << int(got.rgba[i]) << " vs " << int(want.rgba[i]);
    }
  }
  return ::testing::AssertionSuccess();
}

struct Fixture {
  const char* name;
  Bytes bytes;
  int tolerance;
};

std::vector<Fixture> fixtures(const Image& picture) {
  using namespace pelnor::testing;
  return {
      {"png", png_file(picture, std::pair{11811u, 11811u}), 0},
      {"jpeg", jpeg_file(picture), 70},  // chroma blurs the edge between the halves
      {"gif", gif_file(picture.width, picture.height, {{picture, 0, 0, 10, 0}}), 0},
      {"webp", webp_file(picture), 0},
      {"tiff", tiff_file(picture), 0},
  };
}

TEST(ImageCodecs, EachFormatDecodesProbesAndRefusesATruncatedCopy) {
  const Image picture = pelnor::testing::two_colour_image(16, 8, 0xFF2040C0u, 0xFF30A010u);
  for (const auto& f : fixtures(picture)) {
    SCOPED_TRACE(f.name);
    const auto decoded = decode_image(f.bytes);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_TRUE(near(*decoded, picture, f.tolerance));
    const auto size = probe_image(f.bytes);
    ASSERT_TRUE(size) << size.error();
    EXPECT_EQ(*size, (ImageSize{16, 8}));
    const Bytes truncated(f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(f.bytes.size() / 2));
    EXPECT_FALSE(decode_image(truncated)) << "half the file";
  }
  EXPECT_EQ(decode_image(Bytes{1, 2, 3, 4}).error(), "unrecognised picture format");
}

TEST(ImageCodecs, APictureAboveTheLimitIsRefusedBeforeItsPixelsAreAllocated) {
  const Image picture = pelnor::testing::solid_image(64, 64, 1, 2, 3);
  // 64 x 64 x 4 = 16384 bytes: one byte less refuses, the exact amount passes.
  for (const auto& f : fixtures(picture)) {
    SCOPED_TRACE(f.name);
    const auto refused = decode_image(f.bytes, {.max_bytes = 16383});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("64 x 64 pixels is too large"), std::string::npos) << refused.error();
    EXPECT_TRUE(decode_image(f.bytes, {.max_bytes = 16384}));
  }
}

TEST(ImageCodecs, InvertedCmykJpegBecomesRgb) {
  // Adobe's inverted CMYK: 255 is no ink. No cyan ink, full magenta and yellow ink: red.
  const auto red = decode_jpeg(pelnor::testing::jpeg_cmyk_file(8, 8, 255, 0, 0, 255));
  ASSERT_TRUE(red) << red.error();
  EXPECT_NEAR(red->rgba[0], 255, 3);
  EXPECT_NEAR(red->rgba[1], 0, 3);
  EXPECT_NEAR(red->rgba[2], 0, 3);
  EXPECT_EQ(red->rgba[3], 255);
}

TEST(ImageCodecs, JpegComesScaledByTheLeastEighthsThatStillCoverTheAskedSize) {
  const Image picture = pelnor::testing::solid_image(63, 41, 30, 140, 220);
  const Bytes jpeg = pelnor::testing::jpeg_file(picture);
  const Bytes progressive = pelnor::testing::jpeg_progressive_file(picture);
  struct Case {
    ImageSize cover, want;
  };
  // Sides at m/8 are rounded up: 63 x 41 is 8 x 6 at 1/8, 16 x 11 at 2/8, 32 x 21 at 4/8,
  // 40 x 26 at 5/8, 56 x 36 at 7/8.
  const Case cases[] = {
      {{0, 0}, {63, 41}},   {{8, 6}, {8, 6}},     {{1, 1}, {8, 6}},    {{9, 6}, {16, 11}},
      {{8, 7}, {16, 11}},   {{32, 21}, {32, 21}}, {{33, 2}, {40, 26}}, {{50, 30}, {56, 36}},
      {{57, 2}, {63, 41}},  {{100, 100}, {63, 41}},
      {{20, 0}, {63, 41}},  // one side 0: no reduction
  };
  for (const Bytes* file : {&jpeg, &progressive}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.cover.width << " x " << c.cover.height);
      const auto decoded = decode_image(*file, {}, c.cover);
      ASSERT_TRUE(decoded) << decoded.error();
      EXPECT_EQ((ImageSize{decoded->width, decoded->height}), c.want);
      EXPECT_TRUE(near(*decoded, pelnor::testing::solid_image(c.want.width, c.want.height, 30, 140, 220), 4));
    }
  }
  // The limit is the picture's own size, however small it comes.
  EXPECT_FALSE(decode_jpeg(jpeg, {.max_bytes = 63 * 41 * 4 - 1}, {8, 6}));
}

TEST(ImageCodecs, TiffOrientationIsNotApplied) {
  // Two rows: red above blue, tagged as stored bottom-up; rows still come as stored.
  Image picture = pelnor::testing::solid_image(2, 2, 255, 0, 0);
  for (int i = 8; i < 16; i += 4) picture.rgba[i] = 0, picture.rgba[i + 2] = 255;
  const auto decoded = decode_tiff(pelnor::testing::tiff_file(picture, 4));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->rgba, picture.rgba);
}

TEST(ImageCodecs, GifFramesAreComposedWithDisposalAndTransparency) {
  using pelnor::testing::GifFrameSpec;
  using pelnor::testing::solid_image;
  // Frame 0: the whole 4 x 4 screen red. Frame 1: a 2 x 2 green square at (1, 1), disposed to
  // background. Frame 2: one blue pixel at (0, 0) with a transparent neighbour, partly outside.
  Image blue = solid_image(2, 1, 0, 0, 255);
  blue.rgba[7] = 0;  // the second pixel is transparent
  const Bytes gif = pelnor::testing::gif_file(
      4, 4, {{solid_image(4, 4, 255, 0, 0), 0, 0, 5, 1}, {solid_image(2, 2, 0, 255, 0), 1, 1, 0, 2},
             {blue, 3, 0, 20, 1}});
  auto decoder = GifDecoder::open(gif);
  ASSERT_TRUE(decoder) << decoder.error();
  EXPECT_EQ(decoder->screen_width(), 4u);
  auto pixel = [](const GifFrame& f, int x, int y) {
    const std::uint8_t* p = &f.image.rgba[(std::size_t(y) * 4 + x) * 4];
    return std::array<int, 4>{p[0], p[1], p[2], p[3]};
  };
  std::vector<GifFrame> frames;
  while (true) {
    auto next = decoder->next_frame();
    ASSERT_TRUE(next) << next.error();
    if (!*next) break;
    frames.push_back(std::move(**next));
  }
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].delay_numerator, 50u);
  EXPECT_EQ(frames[1].delay_numerator, 0u);
  EXPECT_EQ(frames[2].delay_numerator, 200u);
  EXPECT_EQ(pixel(frames[1], 1, 1), (std::array{0, 255, 0, 255}));
  EXPECT_EQ(pixel(frames[1], 0, 0), (std::array{255, 0, 0, 255}));
  // Frame 1's square was cleared to transparent; frame 2 drew only its opaque pixel.
  EXPECT_EQ(pixel(frames[2], 1, 1), (std::array{0, 0, 0, 0}));
  EXPECT_EQ(pixel(frames[2], 3, 0), (std::array{0, 0, 255, 255}));
  EXPECT_EQ(pixel(frames[2], 0, 0), (std::array{255, 0, 0, 255}));
}

TEST(ImageCodecs, AGifScreenAboveTheLimitIsRefusedWhenOpened) {
  const Bytes gif = pelnor::testing::gif_file(300, 200, {{pelnor::testing::solid_image(1, 1, 9, 9, 9), 0, 0, 0, 0}});
  const auto refused = GifDecoder::open(gif, {.max_bytes = 300 * 200 * 4 - 1});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "GIF: picture of 300 x 200 pixels is too large");
}

}  // namespace
}  // namespace base
