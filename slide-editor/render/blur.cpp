#include "slide-editor/render/blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quarvelin::render {

namespace {

// Widths of three boxes whose succession approximates a Gaussian of this sigma.
std::array<int, 3> box_sizes(double sigma) {
  const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  lower = std::max(lower, 1);
  const int upper = lower + 2;
  const double m_ideal =
      (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
  const int m = static_cast<int>(std::lround(m_ideal));
  std::array<int, 3> sizes{};
  for (int i = 0; i < 3; ++i) sizes[i] = i < m ? lower : upper;
  return sizes;
}

// One box pass over `count` samples spaced `step` apart, from src into dst, radius r.
void box_line(const float* src, float* dst, int count, int r) {
  const float scale = 1.0f / static_cast<float>(2 * r + 1);
  double sum = 0;
  for (int i = 0; i <= std::min(r, count - 1); ++i) sum += src[i];
  for (int i = 0; i < count; ++i) {
    dst[i] = static_cast<float>(sum) * scale;
    const int add = i + r + 1;
    const int drop = i - r;
    if (add < count) sum += src[add];
    if (drop >= 0) sum -= src[drop];
  }
}

}  // namespace

void gaussian_blur_argb(std::uint32_t* pixels, int width, int height, int stride, double sigma) {
  if (!(sigma >= 0.3) || width <= 0 || height <= 0) return;
  sigma = std::min(sigma, 500.0);
  const auto sizes = box_sizes(sigma);
  const std::size_t n = static_cast<std::size_t>(width) * height;
  std::vector<float> channel(n), line_a(std::max(width, height)), line_b(std::max(width, height));
  for (int shift = 0; shift < 32; shift += 8) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        channel[static_cast<std::size_t>(y) * width + x] =
            static_cast<float>((pixels[static_cast<std::size_t>(y) * stride + x] >> shift) & 0xFF);
      }
    }
    for (int y = 0; y < height; ++y) {
      float* row = &channel[static_cast<std::size_t>(y) * width];
      std::copy(row, row + width, line_a.begin());
      for (int s : sizes) {
        box_line(line_a.data(), line_b.data(), width, (s - 1) / 2);
        std::swap(line_a, line_b);
      }
      std::copy(line_a.begin(), line_a.begin() + width, row);
    }
    for (int x = 0; x < width; ++x) {
      for (int y = 0; y < height; ++y) line_a[y] = channel[static_cast<std::size_t>(y) * width + x];
      for (int s : sizes) {
        box_line(line_a.data(), line_b.data(), height, (s - 1) / 2);
        std::swap(line_a, line_b);
      }
      for (int y = 0; y < height; ++y) channel[static_cast<std::size_t>(y) * width + x] = line_a[y];
    }
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint32_t& px = pixels[static_cast<std::size_t>(y) * stride + x];
        const float v = std::clamp(channel[static_cast<std::size_t>(y) * width + x], 0.0f, 255.0f);
        const auto byte = static_cast<std::uint32_t>(std::lround(v));
        px = (px & ~(0xFFu << shift)) | (byte << shift);
      }
    }
  }
  // Rounding channels apart can leave a colour a hair above its alpha; premultiplied pixels
  // must not hold one.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint32_t& px = pixels[static_cast<std::size_t>(y) * stride + x];
      const std::uint32_t a = px >> 24;
      const std::uint32_t r = std::min((px >> 16) & 0xFF, a), g = std::min((px >> 8) & 0xFF, a), b = std::min(px & 0xFF, a);
      px = a << 24 | r << 16 | g << 8 | b;
    }
  }
}

}  // namespace quarvelin::render
