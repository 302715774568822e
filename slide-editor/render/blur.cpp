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
  // Line buffers only: a full-canvas float copy would cost 16 bytes per pixel.
  const int longest = std::max(width, height);
  std::vector<float> in(longest), out(longest);
  auto blur_line = [&](auto&& get, auto&& put, int count) {
    for (int shift = 0; shift < 32; shift += 8) {
      for (int i = 0; i < count; ++i) in[i] = static_cast<float>((get(i) >> shift) & 0xFF);
      for (int s : sizes) {
        box_line(in.data(), out.data(), count, (s - 1) / 2);
        std::swap(in, out);
      }
      for (int i = 0; i < count; ++i) {
        const auto byte = static_cast<std::uint32_t>(std::lround(std::clamp(in[i], 0.0f, 255.0f)));
        put(i, shift, byte);
      }
    }
  };
  for (int y = 0; y < height; ++y) {
    std::uint32_t* row = pixels + static_cast<std::size_t>(y) * stride;
    blur_line([&](int i) { return row[i]; },
              [&](int i, int shift, std::uint32_t b) { row[i] = (row[i] & ~(0xFFu << shift)) | (b << shift); }, width);
  }
  for (int x = 0; x < width; ++x) {
    auto at = [&](int i) -> std::uint32_t& { return pixels[static_cast<std::size_t>(i) * stride + x]; };
    blur_line([&](int i) { return at(i); },
              [&](int i, int shift, std::uint32_t b) { at(i) = (at(i) & ~(0xFFu << shift)) | (b << shift); }, height);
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
