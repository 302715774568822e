#include "slide-editor/render/blur.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// One box pass over `count` samples of `Lanes` lines side by side (sample i of line l at
// src[i * Lanes + l]), radius r; samples outside count as zero. The running sums are kept in
// double, the samples and results in float; with SSE2 the four channels go side by side through
// the very same operations. Each line sees exactly the operations it would see alone: the lines
// only overlap in time, so that one line's chain of additions does not wait on itself.
template <int Lanes>
void box_lines(const Quad* src, Quad* dst, int count, int r) {
  const float scale = 1.0f / static_cast<float>(2 * r + 1);
#if defined(__SSE2__)
  const __m128 scales = _mm_set1_ps(scale);
  __m128d low[Lanes], high[Lanes];  // channels 0-1 and 2-3
#pragma GCC unroll 4
  for (int l = 0; l < Lanes; ++l) low[l] = high[l] = _mm_setzero_pd();
  auto add = [&](const Quad* q) {
#pragma GCC unroll 4
    for (int l = 0; l < Lanes; ++l) {
      const __m128 v = _mm_loadu_ps(q[l].data());
      low[l] = _mm_add_pd(low[l], _mm_cvtps_pd(v));
      high[l] = _mm_add_pd(high[l], _mm_cvtps_pd(_mm_movehl_ps(v, v)));
    }
  };
  auto sub = [&](const Quad* q) {
#pragma GCC unroll 4
    for (int l = 0; l < Lanes; ++l) {
      const __m128 v = _mm_loadu_ps(q[l].data());
      low[l] = _mm_sub_pd(low[l], _mm_cvtps_pd(v));
      high[l] = _mm_sub_pd(high[l], _mm_cvtps_pd(_mm_movehl_ps(v, v)));
    }
  };
  for (int i = 0; i <= std::min(r, count - 1); ++i) add(src + std::size_t{static_cast<unsigned>(i)} * Lanes);
  for (int i = 0; i < count; ++i) {
    Quad* out = dst + std::size_t{static_cast<unsigned>(i)} * Lanes;
#pragma GCC unroll 4
    for (int l = 0; l < Lanes; ++l)
      _mm_storeu_ps(out[l].data(), _mm_mul_ps(_mm_movelh_ps(_mm_cvtpd_ps(low[l]), _mm_cvtpd_ps(high[l])), scales));
    if (i + r + 1 < count) add(src + std::size_t{static_cast<unsigned>(i + r + 1)} * Lanes);
    if (i - r >= 0) sub(src + std::size_t{static_cast<unsigned>(i - r)} * Lanes);
  }
#else
  std::array<std::array<double, 4>, Lanes> sum{};
  auto step = [&](int at, double sign) {
    for (int l = 0; l < Lanes; ++l)
      for (int c = 0; c < 4; ++c) sum[l][c] += sign * src[std::size_t{static_cast<unsigned>(at)} * Lanes + l][c];
  };
  for (int i = 0; i <= std::min(r, count - 1); ++i) step(i, 1);
  for (int i = 0; i < count; ++i) {
    for (int l = 0; l < Lanes; ++l)
      for (int c = 0; c < 4; ++c) dst[std::size_t{static_cast<unsigned>(i)} * Lanes + l][c] = static_cast<float>(sum[l][c]) * scale;
    if (i + r + 1 < count) step(i + r + 1, 1);
    if (i - r >= 0) step(i - r, -1);
  }
#endif
}

// The first box pass, straight from pixels (sample i of line l at src[i * Lanes + l]; the four
// bytes are the channels, lowest first), radius r. Its sums are of whole numbers below 2^24, so
// they are kept exactly in integers, and each result is the float of its sum times the scale,
// just as the later passes (with their sums in double) make it.
template <int Lanes>
void box_first_lines(const std::uint32_t* src, Quad* dst, int count, int r) {
  const float scale = 1.0f / static_cast<float>(2 * r + 1);
#if defined(__SSE2__)
  const __m128 scales = _mm_set1_ps(scale);
  const __m128i zero = _mm_setzero_si128();
  auto channels = [&](std::uint32_t p) {
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(p)), zero), zero);
  };
  __m128i sum[Lanes];
#pragma GCC unroll 4
  for (int l = 0; l < Lanes; ++l) sum[l] = zero;
  auto add = [&](const std::uint32_t* p) {
#pragma GCC unroll 4
    for (int l = 0; l < Lanes; ++l) sum[l] = _mm_add_epi32(sum[l], channels(p[l]));
  };
  auto sub = [&](const std::uint32_t* p) {
#pragma GCC unroll 4
    for (int l = 0; l < Lanes; ++l) sum[l] = _mm_sub_epi32(sum[l], channels(p[l]));
  };
#else
  std::array<std::array<std::int32_t, 4>, Lanes> sum{};
  auto step = [&](const std::uint32_t* p, std::int32_t sign) {
    for (int l = 0; l < Lanes; ++l)
      for (int c = 0; c < 4; ++c) sum[l][c] += sign * static_cast<std::int32_t>(p[l] >> (8 * c) & 0xFF);
  };
  auto add = [&](const std::uint32_t* p) { step(p, 1); };
  auto sub = [&](const std::uint32_t* p) { step(p, -1); };
#endif
  for (int i = 0; i <= std::min(r, count - 1); ++i) add(src + std::size_t{static_cast<unsigned>(i)} * Lanes);
  for (int i = 0; i < count; ++i) {
    Quad* out = dst + std::size_t{static_cast<unsigned>(i)} * Lanes;
#pragma GCC unroll 4
    for (int l = 0; l < Lanes; ++l) {
#if defined(__SSE2__)
      _mm_storeu_ps(out[l].data(), _mm_mul_ps(_mm_cvtepi32_ps(sum[l]), scales));
#else
      for (int c = 0; c < 4; ++c) out[l][c] = static_cast<float>(sum[l][c]) * scale;
#endif
    }
    if (i + r + 1 < count) add(src + std::size_t{static_cast<unsigned>(i + r + 1)} * Lanes);
    if (i - r >= 0) sub(src + std::size_t{static_cast<unsigned>(i - r)} * Lanes);
  }
}

// Samples back to a pixel: each clamped to 0..255 and rounded half away from zero.
std::uint32_t pixel_of_quad(const Quad& q) {
#if defined(__SSE2__)
  const __m128 v = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(q.data()), _mm_setzero_ps()), _mm_set1_ps(255.0f));
  const __m128d half = _mm_set1_pd(0.5);
  const __m128i low = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(v), half));
  const __m128i high = _mm_cvttpd_epi32(_mm_add_pd(_mm_cvtps_pd(_mm_movehl_ps(v, v)), half));
  const __m128i words = _mm_packs_epi32(_mm_unpacklo_epi64(low, high), _mm_setzero_si128());
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
  auto to_byte = [](float v) {
    return static_cast<std::uint32_t>(static_cast<double>(std::clamp(v, 0.0f, 255.0f)) + 0.5);
  };
  return to_byte(q[0]) | to_byte(q[1]) << 8 | to_byte(q[2]) << 16 | to_byte(q[3]) << 24;
#endif
}

// How many lines are blurred side by side.
constexpr int kBlurLanes = 4;

// Blurs `Lanes` lines of `count` pixels each by the three box passes, in place:
// `load(i, words)` gives pixel i of every line, `store(i, words)` puts it back where it was
// loaded from (a position it is not called for keeps what it held).
//
// Where the lines hold one value over more than twice the passes' reach (the inside of a
// filled shape), the passes give that value back in the middle of it, so only the stretches
// around such runs are blurred: each from the samples within the reach of what it gives.
template <int Lanes, class Load, class Store>
void blur_lines(Load&& load, Store&& store, int count, const std::array<int, 3>& sizes,
                std::vector<std::uint32_t>& words, std::vector<Quad>& in, std::vector<Quad>& out) {
  for (int i = 0; i < count; ++i) load(i, &words[std::size_t{static_cast<unsigned>(i)} * Lanes]);
  int reach = 0;
  for (int size : sizes) reach += (size - 1) / 2;
  const auto word_at = [&](int i) { return &words[std::size_t{static_cast<unsigned>(i)} * Lanes]; };
  const auto same = [&](int i, int j) { return std::memcmp(word_at(i), word_at(j), sizeof(std::uint32_t) * Lanes) == 0; };
  // Blurs samples [from, to) and gives positions [keep_from, keep_to) of the result.
  const auto blur_stretch = [&](int from, int to, int keep_from, int keep_to) {
    const int n = to - from;
    if (keep_from >= keep_to || n <= 0) return;
    box_first_lines<Lanes>(word_at(from), in.data(), n, (sizes[0] - 1) / 2);
    for (std::size_t k = 1; k < sizes.size(); ++k) {
      box_lines<Lanes>(in.data(), out.data(), n, (sizes[k] - 1) / 2);
      std::swap(in, out);
    }
    for (int i = keep_from; i < keep_to; ++i) {
      std::uint32_t pixels[Lanes];
      for (int l = 0; l < Lanes; ++l) {
        pixels[l] = pixel_of_quad(in[std::size_t{static_cast<unsigned>(i - from)} * Lanes + l]);
      }
      store(i, pixels);
    }
  };
  constexpr int kShortestRunSkipped = 32;  // past twice the reach
  int done = 0;  // positions given so far
  for (int i = 0; i < count;) {
    int j = i + 1;
    while (j < count && same(i, j)) ++j;
    if (j - i >= 2 * reach + kShortestRunSkipped) {
      // The run's middle [i + reach, j - reach) keeps its value, so it is not stored again
      // (the lines are blurred in place); what lies before it is blurred.
      blur_stretch(std::max(0, done - reach), i + 2 * reach, done, i + reach);
      done = j - reach;
    }
    i = j;
  }
  blur_stretch(std::max(0, done - reach), count, done, count);
}

// The first index in [from, to) whose pixel is not zero, or `to`; four pixels a step while
// they are all zero.
int first_set_pixel(const std::uint32_t* row, int from, int to) {
  int i = from;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  while (i + 4 <= to &&
         _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)), zero)) == 0xFFFF)
    i += 4;
#endif
  while (i < to && row[i] == 0) ++i;
  return i;
}

// The last index in [from, to) whose pixel is not zero, or from - 1.
int last_set_pixel(const std::uint32_t* row, int from, int to) {
  int i = to;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  while (i - 4 >= from &&
         _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - 4)), zero)) ==
             0xFFFF)
    i -= 4;
#endif
  while (i > from && row[i - 1] == 0) --i;
  return i - 1;
}

int blur_reach_of(const std::array<int, 3>& sizes) {
  int reach = 0;
  for (int s : sizes) reach += (s - 1) / 2;
  return reach;
}

// The alpha-only passes over the box (x0..x1, y0..y1) whose rows with content are `set_rows`,
// then every pixel of the box made `rgb` at its alpha. The alphas are blurred in a plane of
// their own, a quarter of the pixels' bytes, whose columns lie side by side in memory.
void blur_alpha_box(std::uint32_t* pixels, int stride, const std::array<int, 3>& sizes,
                    const std::vector<int>& set_rows, const PixelBox& box, std::uint32_t rgb,
                    std::vector<std::uint32_t>& words, std::vector<Quad>& in, std::vector<Quad>& out) {
  auto at = [&](int x, int y) -> std::uint32_t& { return pixels[static_cast<std::size_t>(y) * stride + x]; };
  const int w = box.x1 - box.x0 + 1, h = box.y1 - box.y0 + 1;
  std::vector<std::uint8_t> plane(static_cast<std::size_t>(w) * h, 0);
  auto alpha = [&](int x, int y) -> std::uint8_t& { return plane[static_cast<std::size_t>(y) * w + x]; };
  for (int y : set_rows) {
    const std::uint32_t* from = &at(box.x0, y);
    std::uint8_t* to = &alpha(0, y - box.y0);
    for (int x = 0; x < w; ++x) to[x] = static_cast<std::uint8_t>(from[x] >> 24);
  }
  // Count lines a step (up to Lanes x 4): line k is byte k % 4 of lane k / 4. Along rows,
  // `line(k, i)` is the alpha of line k at position i; down columns the step's lines are
  // adjacent, so row i's bytes are copied as they lie, from `line(0, i)` on.
  // Along rows a line's alphas lie side by side, from `line(k, 0)` on.
  auto blur_packed = [&]<int Lanes, int Count, bool Adjacent>(int n, auto&& line) {
    static_assert(Count >= 1 && Count <= Lanes * 4);
    std::uint8_t* starts[Count];
    if constexpr (!Adjacent) {
      for (int k = 0; k < Count; ++k) starts[k] = &line(k, 0);
    }
    blur_lines<Lanes>(
        [&](int i, std::uint32_t* to) {
          if constexpr (Adjacent) {
            static_assert(std::endian::native == std::endian::little, "byte k of a word is its bits 8k..8k+7");
            std::memset(to, 0, Lanes * 4);
            std::memcpy(to, &line(0, i), Count);
          } else {
            for (int l = 0; l < Lanes; ++l) {
              std::uint32_t word = 0;
              for (int k = 0; k < 4 && l * 4 + k < Count; ++k) word |= std::uint32_t{starts[l * 4 + k][i]} << (8 * k);
              to[l] = word;
            }
          }
        },
        [&](int i, const std::uint32_t* from) {
          if constexpr (Adjacent) {
            std::memcpy(&line(0, i), from, Count);
          } else {
            for (int l = 0; l < Lanes; ++l) {
              for (int k = 0; k < 4 && l * 4 + k < Count; ++k) starts[l * 4 + k][i] = static_cast<std::uint8_t>(from[l] >> (8 * k));
            }
          }
        },
        n, sizes, words, in, out);
  };
  constexpr int kStep = kBlurLanes * 4;
  // Lines a step: a full step, or up to four in one lane at the end.
  auto blur_step = [&]<bool Adjacent>(int n, int left, auto&& line) {
    switch (left >= kStep ? kStep : std::min(left, 4)) {
      case kStep: blur_packed.operator()<kBlurLanes, kStep, Adjacent>(n, line); return kStep;
      case 4: blur_packed.operator()<1, 4, Adjacent>(n, line); return 4;
      case 3: blur_packed.operator()<1, 3, Adjacent>(n, line); return 3;
      case 2: blur_packed.operator()<1, 2, Adjacent>(n, line); return 2;
      default: blur_packed.operator()<1, 1, Adjacent>(n, line); return 1;
    }
  };
  const int row_count = static_cast<int>(set_rows.size());
  for (int row = 0; row < row_count;) {
    row += blur_step.operator()<false>(
        w, row_count - row, [&](int k, int i) -> std::uint8_t& { return alpha(i, set_rows[row + k] - box.y0); });
  }
  for (int col = 0; col < w;) {
    col += blur_step.operator()<true>(h, w - col, [&](int k, int i) -> std::uint8_t& { return alpha(col + k, i); });
  }
  // The colour at each alpha, premultiplied and rounded as the rasteriser rounds it.
  std::array<std::uint32_t, 256> tinted{};
  for (std::uint32_t a = 0; a < 256; ++a) {
    auto times = [a](std::uint32_t c) {
      const std::uint32_t t = c * a + 128;
      return ((t >> 8) + t) >> 8;
    };
    tinted[a] = a << 24 | times(rgb >> 16 & 0xFF) << 16 | times(rgb >> 8 & 0xFF) << 8 | times(rgb & 0xFF);
  }
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* from = &alpha(0, y);
    std::uint32_t* to = &at(box.x0, box.y0 + y);
    for (int x = 0; x < w; ++x) to[x] = tinted[from[x]];
  }
}

// Both blurs: all four channels, or with `rgb` the alpha alone, four lines packed in each
// word as four channels would be (they never mix), and then the colour at that alpha.
std::optional<PixelBox> blur_pixels(std::uint32_t* pixels, int width, int height, int stride, double sigma,
                                    std::optional<PixelBox> within, std::optional<std::uint32_t> rgb) {
  if (!(sigma >= 0.3) || width <= 0 || height <= 0) return std::nullopt;
  sigma = std::min(sigma, 500.0);
  const auto sizes = box_sizes(sigma);
  const int reach = blur_reach_of(sizes);

  // Transparent pixels are all zero and stay so beyond the passes' reach of any other, so only
  // the box around the content, widened by that reach, needs blurring: layers are canvas-sized
  // and their content is often a single shape.
  auto at = [&](int x, int y) -> std::uint32_t& { return pixels[static_cast<std::size_t>(y) * stride + x]; };
  const int sx0 = within ? std::clamp(within->x0, 0, width) : 0, sx1 = within ? std::clamp(within->x1 + 1, 0, width) : width;
  const int sy0 = within ? std::clamp(within->y0, 0, height) : 0, sy1 = within ? std::clamp(within->y1 + 1, 0, height) : height;
  int x0 = width, x1 = -1, y0 = height, y1 = -1;
  std::vector<int> set_rows;  // the rows holding a pixel that is not transparent, top down
  for (int y = sy0; y < sy1; ++y) {
    const std::uint32_t* row = &at(0, y);
    const int first = first_set_pixel(row, sx0, sx1);
    if (first == sx1) continue;
    x0 = std::min(x0, first), x1 = std::max(x1, last_set_pixel(row, first, sx1));
    y0 = std::min(y0, y), y1 = y;
    set_rows.push_back(y);
  }
  if (x1 < 0) return PixelBox{};
  x0 = std::max(0, x0 - reach), x1 = std::min(width - 1, x1 + reach);
  y0 = std::max(0, y0 - reach), y1 = std::min(height - 1, y1 + reach);
  const int w = x1 - x0 + 1, h = y1 - y0 + 1;

  // Line buffers only (a full-canvas float copy would cost 16 bytes per pixel), for a few lines
  // blurred side by side. A transparent row stays so across the rows, so only the rows with
  // content are blurred along; every column of the box is blurred down.
  std::vector<Quad> in(static_cast<std::size_t>(std::max(w, h)) * kBlurLanes), out(in.size());
  std::vector<std::uint32_t> words(in.size());
  // Rows a few at a time, any rows with content; columns a few side by side, read and written
  // together.
  const int row_count = static_cast<int>(set_rows.size());
  if (rgb) {
    blur_alpha_box(pixels, stride, sizes, set_rows, PixelBox{x0, y0, x1, y1}, *rgb, words, in, out);
    return PixelBox{x0, y0, x1, y1};
  }
  int row = 0;
  auto blur_rows = [&]<int Lanes>() {
    blur_lines<Lanes>(
        [&](int i, std::uint32_t* to) {
          for (int l = 0; l < Lanes; ++l) to[l] = at(x0 + i, set_rows[row + l]);
        },
        [&](int i, const std::uint32_t* from) {
          for (int l = 0; l < Lanes; ++l) at(x0 + i, set_rows[row + l]) = from[l];
        },
        w, sizes, words, in, out);
  };
  for (; row + kBlurLanes <= row_count; row += kBlurLanes) blur_rows.operator()<kBlurLanes>();
  for (; row < row_count; ++row) blur_rows.operator()<1>();
  int col = x0;
  auto blur_columns = [&]<int Lanes>() {
    blur_lines<Lanes>([&](int i, std::uint32_t* to) { std::memcpy(to, &at(col, y0 + i), Lanes * 4); },
                      [&](int i, const std::uint32_t* from) { std::memcpy(&at(col, y0 + i), from, Lanes * 4); },
                      h, sizes, words, in, out);
  };
  for (; col + kBlurLanes <= x1 + 1; col += kBlurLanes) blur_columns.operator()<kBlurLanes>();
  for (; col <= x1; ++col) blur_columns.operator()<1>();
  // Rounding channels apart can leave a colour a hair above its alpha; premultiplied pixels
  // must not hold one.
  for (int y = y0; y <= y1; ++y) {
    int x = x0;
#if defined(__SSE2__)
    // Four pixels a step: each byte held to its pixel's alpha, the alpha byte itself included.
    for (; x + 4 <= x1 + 1; x += 4) {
      auto* p = reinterpret_cast<__m128i*>(&at(x, y));
      const __m128i v = _mm_loadu_si128(p), a = _mm_srli_epi32(v, 24);
      const __m128i alphas = _mm_or_si128(_mm_or_si128(a, _mm_slli_epi32(a, 8)), _mm_or_si128(_mm_slli_epi32(a, 16), _mm_slli_epi32(a, 24)));
      _mm_storeu_si128(p, _mm_min_epu8(v, alphas));
    }
#endif
    for (; x <= x1; ++x) {
      std::uint32_t& px = at(x, y);
      const std::uint32_t a = px >> 24;
      const std::uint32_t r = std::min((px >> 16) & 0xFF, a), g = std::min((px >> 8) & 0xFF, a), b = std::min(px & 0xFF, a);
      px = a << 24 | r << 16 | g << 8 | b;
    }
  }
  return PixelBox{x0, y0, x1, y1};
}

}  // namespace

int gaussian_blur_reach(double sigma) { return sigma >= 0.3 ? blur_reach_of(box_sizes(std::min(sigma, 500.0))) : 0; }

std::optional<PixelBox> gaussian_blur_argb(std::uint32_t* pixels, int width, int height, int stride, double sigma,
                                           std::optional<PixelBox> within) {
  return blur_pixels(pixels, width, height, stride, sigma, within, std::nullopt);
}

std::optional<PixelBox> gaussian_blur_alpha_argb(std::uint32_t* pixels, int width, int height, int stride,
                                                 double sigma, std::uint32_t rgb, std::optional<PixelBox> within) {
  return blur_pixels(pixels, width, height, stride, sigma, within, rgb);
}

}  // namespace quarvelin::render
