#include "mcp/tools/picture_fit.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <vector>

#include <png.h>

namespace pelnor::mcp::tools {

namespace {

// The source pixels that one target pixel along an axis covers, with their shares (summing to 1).
struct Tap {
  std::uint32_t source;
  float weight;
};

struct Axis {
  std::vector<std::uint32_t> first;  // per target pixel: its first tap in `taps`
  std::vector<Tap> taps;
};

Axis axis_taps(std::uint32_t from, std::uint32_t to) {
  Axis axis;
  axis.first.reserve(to + 1);
  const double scale = static_cast<double>(from) / to;
  for (std::uint32_t i = 0; i < to; ++i) {
    axis.first.push_back(static_cast<std::uint32_t>(axis.taps.size()));
    const double lo = i * scale;
    const double hi = std::min<double>(from, (i + 1) * scale);
    for (auto j = static_cast<std::uint32_t>(lo); j < from && j < hi; ++j) {
      const double share = std::min<double>(hi, j + 1.0) - std::max<double>(lo, j);
      if (share > 0) axis.taps.push_back({j, static_cast<float>(share / (hi - lo))});
    }
  }
  axis.first.push_back(static_cast<std::uint32_t>(axis.taps.size()));
  return axis;
}

std::uint32_t side_for(std::uint32_t side, std::uint32_t longer, std::uint32_t max_edge) {
  const double v = std::round(static_cast<double>(side) * max_edge / longer);
  return static_cast<std::uint32_t>(std::clamp(v, 1.0, static_cast<double>(max_edge)));
}

// The reduced copy written small: without its alpha channel when every pixel is opaque, and with
// the PNG library's own deflate (the house writer favours speed over size, and an inline copy is
// read by an assistant byte for byte). Nothing when the library refuses.
std::optional<std::string> compact_png(const base::Image& image) {
  bool opaque = true;
  for (std::size_t i = 3; i < image.rgba.size() && opaque; i += 4) opaque = image.rgba[i] == 255;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* pixels = image.rgba.data();
  if (opaque) {
    rgb.reserve(image.rgba.size() / 4 * 3);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) rgb.insert(rgb.end(), &image.rgba[i], &image.rgba[i] + 3);
    pixels = rgb.data();
  }
  png_image header{};
  header.version = PNG_IMAGE_VERSION;
  header.width = image.width;
  header.height = image.height;
  header.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&header, nullptr, &size, 0, pixels, 0, nullptr) || size == 0) return std::nullopt;
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&header, out.data(), &size, 0, pixels, 0, nullptr)) return std::nullopt;
  out.resize(size);
  return out;
}

}  // namespace

base::Image image_fit_edge(const base::Image& image, std::uint32_t max_edge) {
  const std::uint32_t longer = std::max(image.width, image.height);
  if (max_edge == 0 || longer <= max_edge || image.width == 0 || image.height == 0) return image;
  const std::uint32_t width = side_for(image.width, longer, max_edge);
  const std::uint32_t height = side_for(image.height, longer, max_edge);
  const Axis across = axis_taps(image.width, width);
  const Axis down = axis_taps(image.height, height);

  // Across each source row, in alpha-weighted colour.
  std::vector<float> rows(static_cast<std::size_t>(width) * image.height * 4);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t* in = image.rgba.data() + static_cast<std::size_t>(y) * image.width * 4;
    float* out = rows.data() + static_cast<std::size_t>(y) * width * 4;
    for (std::uint32_t x = 0; x < width; ++x, out += 4) {
      float r = 0, g = 0, b = 0, a = 0;
      for (std::uint32_t t = across.first[x]; t < across.first[x + 1]; ++t) {
        const std::uint8_t* p = in + static_cast<std::size_t>(across.taps[t].source) * 4;
        const float wa = across.taps[t].weight * p[3];
        r += wa * p[0];
        g += wa * p[1];
        b += wa * p[2];
        a += wa;
      }
      out[0] = r;
      out[1] = g;
      out[2] = b;
      out[3] = a;
    }
  }
  // Then down each column, and back to straight alpha.
  base::Image out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  std::vector<float> sum(static_cast<std::size_t>(width) * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (std::uint32_t t = down.first[y]; t < down.first[y + 1]; ++t) {
      const float w = down.taps[t].weight;
      const float* row = rows.data() + static_cast<std::size_t>(down.taps[t].source) * width * 4;
      for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += w * row[i];
    }
    std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(y) * width * 4;
    for (std::uint32_t x = 0; x < width; ++x) {
      const float* s = sum.data() + static_cast<std::size_t>(x) * 4;
      const float alpha = s[3];
      for (int c = 0; c < 3; ++c) {
        const float v = alpha > 0 ? s[c] / alpha : 0.0f;
        dst[x * 4 + c] = static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
      }
      dst[x * 4 + 3] = static_cast<std::uint8_t>(std::clamp(std::lround(alpha), 0L, 255L));
    }
  }
  return out;
}

base::Result<std::string> png_fit_edge(std::string png, std::uint32_t max_edge) {
  if (max_edge == 0) return png;
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
  const base::ImageSize size = BASE_TRY(base::probe_image(bytes));
  if (std::max(size.width, size.height) <= max_edge) return png;
  const base::Image image = BASE_TRY(base::decode_png(bytes));
  const base::Image reduced = image_fit_edge(image, max_edge);
  if (auto small = compact_png(reduced)) return std::move(*small);
  const std::vector<std::uint8_t> out = BASE_TRY(base::encode_png(reduced));
  return std::string(out.begin(), out.end());
}

}  // namespace pelnor::mcp::tools
