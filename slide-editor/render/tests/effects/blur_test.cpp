#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "slide-editor/render/blur.h"

namespace quarvelin::render {
namespace {

// The plain form of the blur: every channel, every line of the whole image, three box passes
// of the same widths with zero outside. The renderer's blur must give the same bytes.
void reference_blur(std::vector<std::uint32_t>& px, int width, int height, int stride, double sigma) {
  sigma = std::min(sigma, 500.0);
  const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
  int lower = std::max(1, static_cast<int>(std::floor(ideal)) - (static_cast<int>(std::floor(ideal)) % 2 == 0));
  const int m = static_cast<int>(
      std::lround((12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0)));
  std::vector<int> radii;
  for (int i = 0; i < 3; ++i) radii.push_back(((i < m ? lower : lower + 2) - 1) / 2);
  auto pass = [&](auto&& get, auto&& put, int count) {
    for (int shift = 0; shift < 32; shift += 8) {
      std::vector<float> line(count), next(count);
      for (int i = 0; i < count; ++i) line[i] = static_cast<float>((get(i) >> shift) & 0xFF);
      for (int r : radii) {
        for (int i = 0; i < count; ++i) {
          double sum = 0;
          for (int j = i - r; j <= i + r; ++j)
            if (j >= 0 && j < count) sum += line[j];
          next[i] = static_cast<float>(sum) * (1.0f / static_cast<float>(2 * r + 1));
        }
        std::swap(line, next);
      }
      for (int i = 0; i < count; ++i) put(i, shift, static_cast<std::uint32_t>(std::lround(std::clamp(line[i], 0.0f, 255.0f))));
    }
  };
  for (int y = 0; y < height; ++y)
    pass([&](int i) { return px[y * stride + i]; },
         [&](int i, int s, std::uint32_t b) { px[y * stride + i] = (px[y * stride + i] & ~(0xFFu << s)) | b << s; }, width);
  for (int x = 0; x < width; ++x)
    pass([&](int i) { return px[i * stride + x]; },
         [&](int i, int s, std::uint32_t b) { px[i * stride + x] = (px[i * stride + x] & ~(0xFFu << s)) | b << s; }, height);
  for (auto& p : px) {
    const std::uint32_t a = p >> 24;
    p = a << 24 | std::min((p >> 16) & 0xFF, a) << 16 | std::min((p >> 8) & 0xFF, a) << 8 | std::min(p & 0xFF, a);
  }
}

// Premultiplied pixels: colour channels never above alpha.
std::uint32_t random_pixel(std::mt19937& rng) {
  const std::uint32_t a = rng() % 256;
  auto c = [&] { return a == 0 ? 0u : static_cast<std::uint32_t>(rng() % (a + 1)); };
  return a << 24 | c() << 16 | c() << 8 | c();
}

TEST(GaussianBlur, MatchesTheWholeImageBlurWhereverTheContentSitsAlphaAloneToo) {
  struct Case {
    const char* what;
    int width, height, stride;
    double sigma;
    int cx0, cy0, cx1, cy1;  // the rectangle holding content (inclusive); cx1 < cx0: none
    int gap_every = 0;       // when set, every gap_every-th row of it is left transparent
    std::uint32_t solid = 0;  // when set, the content is this one pixel
    int hole_x = -1;          // when set, this column of the content is left transparent
  };
  const Case cases[] = {
      {"small blob in the middle", 120, 90, 120, 2.5, 50, 40, 60, 48},
      {"blob touching the left and top edges", 100, 80, 104, 4.0, 0, 0, 9, 7},
      {"blob touching the right and bottom edges", 100, 80, 100, 4.0, 92, 70, 99, 79},
      {"content everywhere", 64, 48, 70, 1.2, 0, 0, 63, 47},
      {"sigma wider than the image", 40, 30, 40, 60.0, 18, 12, 20, 14},
      {"single pixel, tiny sigma", 33, 17, 33, 0.3, 16, 8, 16, 8},
      {"empty image", 50, 40, 50, 3.0, 1, 0, 0, 0},
      {"rows of content between transparent rows", 90, 70, 90, 3.0, 10, 5, 77, 61, 3},
      {"every other row transparent", 61, 200, 64, 2.0, 5, 3, 50, 190, 2},
      // One value across far more than the blur's reach: only the stretches around it are blurred.
      {"one colour far wider and taller than the reach", 220, 160, 224, 3.0, 20, 15, 200, 140, 0, 0x80402010},
      {"one colour from edge to edge", 200, 120, 200, 4.5, 0, 0, 199, 119, 0, 0xFF00FF00},
      {"one colour cut by a transparent column", 260, 90, 260, 2.0, 5, 5, 250, 80, 0, 0xC0C0C0C0, 120},
      {"one colour just too narrow to be skipped", 120, 60, 120, 3.0, 30, 10, 69, 50, 0, 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(7);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(c.stride) * c.height, 0);
    for (int y = c.cy0; y <= c.cy1 && c.cx1 >= c.cx0; ++y)
      for (int x = c.cx0; x <= c.cx1 && !(c.gap_every > 0 && (y - c.cy0) % c.gap_every == c.gap_every - 1); ++x)
        px[y * c.stride + x] = x == c.hole_x ? 0 : c.solid != 0 ? c.solid : random_pixel(rng);
    // The padding beyond the width belongs to nobody and must be left alone.
    for (int y = 0; y < c.height; ++y)
      for (int x = c.width; x < c.stride; ++x) px[y * c.stride + x] = 0xDEADBEEF;
    auto expected = px;
    reference_blur(expected, c.width, c.height, c.stride, c.sigma);
    for (int y = 0; y < c.height; ++y)
      for (int x = c.width; x < c.stride; ++x) expected[y * c.stride + x] = 0xDEADBEEF;
    auto alpha_only = px;
    gaussian_blur_argb(px.data(), c.width, c.height, c.stride, c.sigma);
    EXPECT_EQ(px, expected) << c.what;
    // The alpha-only blur: the same alpha, in one colour premultiplied by it.
    constexpr std::uint32_t kTint = 0x3C80FF;
    for (auto& p : expected) {
      if (p == 0xDEADBEEF) continue;
      const std::uint32_t a = p >> 24;
      auto times = [a](std::uint32_t v) { return static_cast<std::uint32_t>(std::lround(v * a / 255.0)); };
      p = a << 24 | times(kTint >> 16) << 16 | times(kTint >> 8 & 0xFF) << 8 | times(kTint & 0xFF);
    }
    gaussian_blur_alpha_argb(alpha_only.data(), c.width, c.height, c.stride, c.sigma, kTint);
    EXPECT_EQ(alpha_only, expected) << c.what << ", alpha only";
  }
}

}  // namespace
}  // namespace quarvelin::render
