#include "slide-editor/render/images/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/num.h"
#include "slide-editor/metafile/dib.h"
#include "slide-editor/metafile/sniff.h"
#include "slide-editor/render/metafile/metafile_picture.h"
#include "slide-editor/render/stand_ins.h"

namespace quarvelin::render {

namespace {

// Premultiplies `count` straight RGBA pixels into ARGB words.
void premultiply_rgba_words(const std::uint8_t* rgba, std::uint32_t* argb, std::size_t count) {
  auto convert_one = [&](std::size_t i) {
    const std::uint8_t* p = &rgba[i * 4];
    const std::uint32_t a = p[3];
    if (a == 255) {  // opaque, as most pictures are: nothing to multiply
      argb[i] = 0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
      return;
    }
    const std::uint32_t r = (p[0] * a + 127) / 255, g = (p[1] * a + 127) / 255, b = (p[2] * a + 127) / 255;
    argb[i] = a << 24 | r << 16 | g << 8 | b;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four pixels a step while they are opaque: the bytes R, G, B, A become the word A R G B,
  // so red and blue change places.
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u)), green_alpha = _mm_set1_epi32(static_cast<int>(0xFF00FF00u)),
                low = _mm_set1_epi32(0xFF);
  for (; i + 4 <= count; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&rgba[i * 4]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha)) != 0xFFFF) {
      for (std::size_t k = i; k < i + 4; ++k) convert_one(k);
      continue;
    }
    const __m128i swapped = _mm_or_si128(_mm_and_si128(v, green_alpha),
                                         _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low),
                                                      _mm_slli_epi32(_mm_and_si128(v, low), 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(argb + i), swapped);
  }
#endif
  for (; i < count; ++i) convert_one(i);
}

}  // namespace

PixmapPtr pixmap_from_rgba(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba) {
  if (width < 1 || width > 65535 || height < 1 || height > 65535) return nullptr;
  const std::size_t pixels = std::size_t{width} * height;
  if (rgba.size() / 4 < pixels) return nullptr;
  auto out = std::make_shared<Pixmap>();
  out->width = width;
  out->height = height;
  // Converted a block at a time and appended, so that the pixels (often tens of megabytes) are
  // written once rather than first cleared.
  out->argb.reserve(pixels);
  std::uint32_t block[2048];
  for (std::size_t at = 0; at < pixels; at += std::size(block)) {
    const std::size_t n = std::min(std::size(block), pixels - at);
    premultiply_rgba_words(&rgba[at * 4], block, n);
    out->argb.insert(out->argb.end(), block, block + n);
  }
  return out;
}

namespace {

// The taps of one output sample along an axis.
struct Taps {
  std::uint32_t first = 0;
  std::vector<float> weights;
};

std::vector<Taps> triangle_taps(std::uint32_t in, std::uint32_t out) {
  std::vector<Taps> taps(out);
  const double scale = static_cast<double>(in) / out;
  const double radius = std::max(1.0, scale);
  for (std::uint32_t i = 0; i < out; ++i) {
    const double centre = (i + 0.5) * scale - 0.5;
    const auto lo = static_cast<std::int64_t>(std::floor(centre - radius));
    const auto hi = static_cast<std::int64_t>(std::ceil(centre + radius));
    const std::int64_t first = std::max<std::int64_t>(lo, 0), last = std::min<std::int64_t>(hi, in - 1);
    Taps& t = taps[i];
    t.first = static_cast<std::uint32_t>(first);
    double sum = 0;
    for (std::int64_t j = first; j <= last; ++j) {
      const double w = std::max(0.0, 1 - std::abs(static_cast<double>(j) - centre) / radius);
      t.weights.push_back(static_cast<float>(w));
      sum += w;
    }
    if (sum <= 0) {  // a centre between samples that all weigh 0: take the nearest
      t.weights.assign(1, 1.0f);
      t.first = static_cast<std::uint32_t>(std::clamp<std::int64_t>(std::llround(centre), 0, in - 1));
      continue;
    }
    for (float& w : t.weights) w = static_cast<float>(w / sum);
  }
  return taps;
}

// Rounds half up: the filtered values are never negative (the weights are not).
std::uint8_t picture_to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// The vertical pass of resize_triangle_pixels: rows of `n` bytes, ih of them in `src`,
// `height` of them into `out_rows`.
void vertical_triangle_pass(const std::uint8_t* src, std::size_t n, std::uint32_t ih, std::uint8_t* out_rows,
                            std::uint32_t height) {
  const auto vt = triangle_taps(ih, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    const Taps& t = vt[y];
    auto tap_row = [&](std::size_t k) { return src + (std::size_t{t.first} + k) * n; };
    std::uint8_t* out = &out_rows[std::size_t{y} * n];
    // Each value is summed over the taps in their order, from zero, then rounded to a byte.
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen values a step, summed in registers.
    const __m128i zero_i = _mm_setzero_si128();
    const __m128 half = _mm_set1_ps(0.5f), top = _mm_set1_ps(255.0f), zero = _mm_setzero_ps();
    auto to_bytes = [&](__m128 v) { return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(v, half), zero), top)); };
    for (; i + 16 <= n; i += 16) {
      __m128 s0 = zero, s1 = zero, s2 = zero, s3 = zero;
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tap_row(k) + i));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero_i), high = _mm_unpackhi_epi8(bytes, zero_i);
        const __m128 w = _mm_set1_ps(t.weights[k]);
        s0 = _mm_add_ps(s0, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero_i))));
        s1 = _mm_add_ps(s1, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero_i))));
        s2 = _mm_add_ps(s2, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero_i))));
        s3 = _mm_add_ps(s3, _mm_mul_ps(w, _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero_i))));
      }
      const __m128i words = _mm_packs_epi32(to_bytes(s0), to_bytes(s1)), more = _mm_packs_epi32(to_bytes(s2), to_bytes(s3));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, more));
    }
#endif
    for (; i < n; ++i) {
      float v = 0;
      for (std::size_t k = 0; k < t.weights.size(); ++k) v += t.weights[k] * static_cast<float>(tap_row(k)[i]);
      out[i] = picture_to_byte(v);
    }
  }
}

}  // namespace

void resize_triangle_pixels(const std::uint8_t* src, std::uint32_t iw, std::uint32_t ih, std::uint8_t* dst,
                            std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0 || iw == 0 || ih == 0) return;
  // A side kept as it is needs no pass: its taps would weigh 1 on the pixel itself (pictures
  // drawn smaller along one axis only are common).
  const std::size_t n = std::size_t{iw} * 4;
  if (height == ih && width == iw) {
    std::memcpy(dst, src, n * ih);
    return;
  }
  // Vertical pass, iw x height: straight into `dst` when the width stays, else into a buffer
  // left uncleared (every byte is written before it is read).
  const std::uint8_t* rows = src;
  std::unique_ptr<std::uint8_t[]> mid_buffer;
  if (height != ih) {
    if (width != iw) mid_buffer.reset(new std::uint8_t[n * height]);
    std::uint8_t* const mid = width == iw ? dst : mid_buffer.get();
    rows = mid;
    vertical_triangle_pass(src, n, ih, mid, height);
  }
  if (width == iw) return;
  // Horizontal pass: width x height.
  const auto ht = triangle_taps(iw, width);
#if defined(__SSE2__)
  // Each source pixel serves several taps: its four channels are made floats once per row.
  std::vector<std::array<float, 4>> wide(iw);
#endif
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* row = &rows[std::size_t{y} * iw * 4];
    std::uint8_t* out = dst + std::size_t{y} * width * 4;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (std::uint32_t x = 0; x < iw; ++x) {
      std::int32_t word;
      std::memcpy(&word, row + std::size_t{x} * 4, 4);
      _mm_storeu_ps(wide[x].data(), _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero)));
    }
#endif
    for (std::uint32_t x = 0; x < width; ++x) {
      const Taps& t = ht[x];
#if defined(__SSE2__)
      // The four channels of a pixel in one register.
      __m128 c = _mm_setzero_ps();
      for (std::size_t k = 0; k < t.weights.size(); ++k)
        c = _mm_add_ps(c, _mm_mul_ps(_mm_set1_ps(t.weights[k]), _mm_loadu_ps(wide[t.first + k].data())));
      c = _mm_min_ps(_mm_max_ps(_mm_add_ps(c, _mm_set1_ps(0.5f)), _mm_setzero_ps()), _mm_set1_ps(255.0f));
      const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(_mm_cvttps_epi32(c), zero), zero);
      const std::int32_t packed = _mm_cvtsi128_si32(bytes);
      std::memcpy(out + std::size_t{x} * 4, &packed, 4);
#else
      float c[4] = {0, 0, 0, 0};
      for (std::size_t k = 0; k < t.weights.size(); ++k) {
        const std::uint8_t* p = row + (std::size_t{t.first} + k) * 4;
        for (int ch = 0; ch < 4; ++ch) c[ch] += t.weights[k] * p[ch];
      }
      for (int ch = 0; ch < 4; ++ch) out[std::size_t{x} * 4 + ch] = picture_to_byte(c[ch]);
#endif
    }
  }
}

base::Image resize_triangle(const base::Image& image, std::uint32_t width, std::uint32_t height) {
  base::Image out;
  if (width == 0 || height == 0 || image.width == 0 || image.height == 0) return out;
  out.width = width;
  out.height = height;
  out.rgba.resize(std::size_t{width} * height * 4);
  resize_triangle_pixels(image.rgba.data(), image.width, image.height, out.rgba.data(), width, height);
  return out;
}

namespace {

std::uint32_t be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

bool dpi_in_range(double v) { return std::isfinite(v) && v >= 10 && v <= 10000; }

}  // namespace

std::optional<std::pair<double, double>> image_dpi(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) {
    std::uint64_t at = 8;
    for (int chunk = 0; chunk < 64; ++chunk) {
      if (at + 8 > bytes.size()) return std::nullopt;
      const std::uint32_t length = be32(bytes, at);
      const char* type = reinterpret_cast<const char*>(bytes.data() + at + 4);
      if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return std::nullopt;
      if (std::memcmp(type, "pHYs", 4) == 0) {
        const std::uint64_t data = at + 8;
        if (data + 9 > bytes.size() || bytes[data + 8] != 1) return std::nullopt;
        const double x = be32(bytes, data) * 0.0254, y = be32(bytes, data + 4) * 0.0254;
        if (!dpi_in_range(x) || !dpi_in_range(y)) return std::nullopt;
        return std::pair{std::round(x), std::round(y)};
      }
      at += 12 + std::uint64_t{length};  // 64 bits: cannot wrap
    }
    return std::nullopt;
  }
  if (bytes.size() >= 18 && bytes[0] == 0xFF && bytes[1] == 0xD8 && std::memcmp(bytes.data() + 6, "JFIF", 4) == 0 &&
      bytes[10] == 0) {
    const int unit = bytes[13];
    const double dx = bytes[14] << 8 | bytes[15], dy = bytes[16] << 8 | bytes[17];
    if (unit == 1) {
      if (dpi_in_range(dx) && dpi_in_range(dy)) return std::pair{dx, dy};
      return std::nullopt;
    }
    if (unit == 2) {
      const double x = dx * 2.54, y = dy * 2.54;
      if (dpi_in_range(x) && dpi_in_range(y)) return std::pair{std::round(x), std::round(y)};
    }
    return std::nullopt;
  }
  return std::nullopt;
}

namespace {

bool is_bmp(std::span<const std::uint8_t> bytes) { return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M'; }

// A BMP file: the 14-byte file header, then the DIB; the pixel bits start where the file
// header says.
std::optional<base::ImageSize> bmp_size(std::span<const std::uint8_t> bytes) {
  if (!is_bmp(bytes) || bytes.size() < 14) return std::nullopt;
  const auto info = metafile::dib_read_info(bytes.subspan(14));
  if (!info) return std::nullopt;
  return base::ImageSize{info->width, info->height};
}

std::optional<base::Image> decode_bmp(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 14) return std::nullopt;
  const std::uint32_t bits_at = std::uint32_t{bytes[10]} | std::uint32_t{bytes[11]} << 8 |
                                std::uint32_t{bytes[12]} << 16 | std::uint32_t{bytes[13]} << 24;
  if (bits_at < 14 || bits_at > bytes.size()) return std::nullopt;
  const auto dib = bytes.subspan(14);
  // A header with an alpha mask of the top byte (V4 and V5 headers) carries real alpha.
  const std::uint32_t header_size = dib.size() >= 4 ? (dib[0] | dib[1] << 8 | dib[2] << 16 | std::uint32_t{dib[3]} << 24) : 0;
  const bool alpha = header_size >= 56 && dib.size() >= 56 && dib[52] == 0 && dib[53] == 0 && dib[54] == 0 &&
                     dib[55] == 0xFF;
  auto decoded = metafile::dib_decode(dib.first(bits_at - 14), bytes.subspan(bits_at), alpha);
  if (!decoded) return std::nullopt;
  return base::Image{decoded->width, decoded->height, std::move(decoded->pixels)};
}

bool fits(std::uint64_t w, std::uint64_t h) { return w > 0 && h > 0 && w * h * 4 <= kPictureByteLimit; }

std::optional<base::ImageSize> probe(std::span<const std::uint8_t> bytes) {
  if (is_bmp(bytes)) return bmp_size(bytes);
  const auto size = base::probe_image(bytes);
  if (!size) return std::nullopt;
  return *size;
}

}  // namespace

std::optional<std::pair<double, double>> picture_natural_size(std::span<const std::uint8_t> bytes) {
  if (metafile::metafile_sniff(bytes)) return std::nullopt;
  const auto size = probe(bytes);
  if (!size || size->width == 0 || size->height == 0) return std::nullopt;
  const auto dpi = image_dpi(bytes).value_or(std::pair{96.0, 96.0});
  return std::pair{size->width * 96.0 / dpi.first, size->height * 96.0 / dpi.second};
}

std::optional<base::Image> decode_picture(std::span<const std::uint8_t> bytes, std::uint32_t size_class,
                                          base::ImageSize cover) {
  if (bytes.size() > kPictureByteLimit) return std::nullopt;
  if (metafile::metafile_sniff(bytes)) return render_metafile_picture(bytes, size_class, cover);
  const bool bmp = is_bmp(bytes);
  if (!bmp && base::sniff_image_format(bytes) == base::ImageFormat::unknown) return std::nullopt;
  // The header first: a picture too large to hold is refused before any decoding.
  if (const auto size = probe(bytes); size && !fits(size->width, size->height)) return std::nullopt;
  std::optional<base::Image> image;
  if (bmp) {
    image = decode_bmp(bytes);
  } else if (auto decoded = base::decode_image(bytes, {.max_bytes = kPictureByteLimit}, cover)) {
    image = std::move(*decoded);
  }
  if (!image || !fits(image->width, image->height)) return std::nullopt;
  return image;
}

}  // namespace quarvelin::render
