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

// Four channels side by side, one sample of each.
using Quad = std::array<float, 4>;

// One box pass over `count` samples from src into dst, radius r; samples outside count as zero.
void box_line(const Quad* src, Quad* dst, int count, int r) {
  const float scale = 1.0f / static_cast<float>(2 * r + 1);
  std::array<double, 4> sum{};
  for (int i = 0; i <= std::min(r, count - 1); ++i)
    for (int c = 0; c < 4; ++c) sum[c] += src[i][c];
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < 4; ++c) dst[i][c] = static_cast<float>(sum[c]) * scale;
    const int add = i + r + 1;
    const int drop = i - r;
    if (add < count)
      for (int c = 0; c < 4; ++c) sum[c] += src[add][c];
    if (drop >= 0)
      for (int c = 0; c < 4; ++c) sum[c] -= src[drop][c];
  }
}

// A channel value back to a byte, rounded half away from zero.
std::uint32_t to_byte(float v) {
  return static_cast<std::uint32_t>(static_cast<double>(std::clamp(v, 0.0f, 255.0f)) + 0.5);
}

}  // namespace

void gaussian_blur_argb(std::uint32_t* pixels, int width, int height, int stride, double sigma) {
  if (!(sigma >= 0.3) || width <= 0 || height <= 0) return;
  sigma = std::min(sigma, 500.0);
  const auto sizes = box_sizes(sigma);
  int reach = 0;
  for (int s : sizes) reach += (s - 1) / 2;

  // Transparent pixels are all zero and stay so beyond the passes' reach of any other, so only
  // the box around the content, widened by that reach, needs blurring: layers are canvas-sized
  // and their content is often a single shape.
  auto at = [&](int x, int y) -> std::uint32_t& { return pixels[static_cast<std::size_t>(y) * stride + x]; };
  int x0 = width, x1 = -1, y0 = height, y1 = -1;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = &at(0, y);
    int first = 0;
    while (first < width && row[first] == 0) ++first;
    if (first == width) continue;
    int last = width - 1;
    while (row[last] == 0) --last;
    x0 = std::min(x0, first), x1 = std::max(x1, last);
    y0 = std::min(y0, y), y1 = y;
  }
  if (x1 < 0) return;
  x0 = std::max(0, x0 - reach), x1 = std::min(width - 1, x1 + reach);
  y0 = std::max(0, y0 - reach), y1 = std::min(height - 1, y1 + reach);
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;

  // Line buffers only: a full-canvas float copy would cost 16 bytes per pixel.
  std::vector<Quad> in(std::max(w, h)), out(in.size());
  auto blur_line = [&](auto&& pixel, int count) {
    for (int i = 0; i < count; ++i) {
      const std::uint32_t p = pixel(i);
      in[i] = {static_cast<float>(p & 0xFF), static_cast<float>((p >> 8) & 0xFF),
               static_cast<float>((p >> 16) & 0xFF), static_cast<float>(p >> 24)};
    }
    for (int s : sizes) {
      box_line(in.data(), out.data(), count, (s - 1) / 2);
      std::swap(in, out);
    }
    for (int i = 0; i < count; ++i)
      pixel(i) = to_byte(in[i][0]) | to_byte(in[i][1]) << 8 | to_byte(in[i][2]) << 16 | to_byte(in[i][3]) << 24;
  };
  for (int y = y0; y <= y1; ++y) blur_line([&](int i) -> std::uint32_t& { return at(x0 + i, y); }, w);
  for (int x = x0; x <= x1; ++x) blur_line([&](int i) -> std::uint32_t& { return at(x, y0 + i); }, h);
  // Rounding channels apart can leave a colour a hair above its alpha; premultiplied pixels
  // must not hold one.
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      std::uint32_t& px = at(x, y);
      const std::uint32_t a = px >> 24;
      const std::uint32_t r = std::min((px >> 16) & 0xFF, a), g = std::min((px >> 8) & 0xFF, a), b = std::min(px & 0xFF, a);
      px = a << 24 | r << 16 | g << 8 | b;
    }
  }
}

}  // namespace quarvelin::render
