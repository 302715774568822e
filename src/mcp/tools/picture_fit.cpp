#include "mcp/tools/picture_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <vector>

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

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// A target row from its sums of alpha-weighted colour: back to straight alpha.
void write_row(const float* sum, std::uint32_t width, std::uint8_t* dst) {
  for (std::uint32_t x = 0; x < width; ++x, sum += 4, dst += 4) {
    const float alpha = sum[3];
    const float unweight = alpha > 0 ? 1.0f / alpha : 0.0f;
    dst[0] = to_byte(sum[0] * unweight);
    dst[1] = to_byte(sum[1] * unweight);
    dst[2] = to_byte(sum[2] * unweight);
    dst[3] = to_byte(alpha);
  }
}

// The reduction by a whole factor `k` on both axes: each target pixel the plain mean of a k x k
// block, in integers (colours weighted by alpha as above).
base::Image reduce_by_blocks(const base::Image& image, std::uint32_t k, std::uint32_t width, std::uint32_t height) {
  base::Image out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  const std::size_t row_sums = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint32_t> sum(row_sums);
  const std::uint32_t area = k * k;
  for (std::uint32_t y = 0; y < height; ++y) {
    std::fill(sum.begin(), sum.end(), 0u);
    for (std::uint32_t dy = 0; dy < k; ++dy) {
      const std::uint8_t* in = image.rgba.data() + (static_cast<std::size_t>(y) * k + dy) * image.width * 4;
      std::uint32_t* s = sum.data();
      for (std::uint32_t x = 0; x < width; ++x, s += 4) {
        for (std::uint32_t dx = 0; dx < k; ++dx, in += 4) {
          const std::uint32_t a = in[3];
          s[0] += in[0] * a;
          s[1] += in[1] * a;
          s[2] += in[2] * a;
          s[3] += a;
        }
      }
    }
    std::uint8_t* dst = out.rgba.data() + static_cast<std::size_t>(y) * width * 4;
    // Rounded half up, by a multiplication rather than three divisions a pixel: a quotient that
    // is no half lies at least 1 / (2 x alpha) from one, far more than the tiny nudge up.
    const double per_area = 1.0 / area;
    for (std::size_t i = 0; i < row_sums; i += 4) {
      const std::uint32_t alpha = sum[i + 3];
      const double per_alpha = alpha > 0 ? 1.0 / alpha : 0.0;
      for (int c = 0; c < 3; ++c) dst[i + c] = static_cast<std::uint8_t>(sum[i + c] * per_alpha + 0.5 + 1e-10);
      dst[i + 3] = static_cast<std::uint8_t>(alpha * per_area + 0.5 + 1e-10);
    }
  }
  return out;
}

}  // namespace

base::Image image_fit_edge(const base::Image& image, std::uint32_t max_edge) {
  const std::uint32_t longer = std::max(image.width, image.height);
  if (max_edge == 0 || longer <= max_edge || image.width == 0 || image.height == 0) return image;
  const std::uint32_t width = side_for(image.width, longer, max_edge);
  const std::uint32_t height = side_for(image.height, longer, max_edge);
  // A slide of 1280 px shown at 640 (or 320, 256, 128), the usual case, is a mean of whole blocks.
  const std::uint32_t k = image.width / width;
  if (k >= 2 && k <= 64 && image.width == width * k && image.height == height * k) {
    return reduce_by_blocks(image, k, width, height);
  }
  const Axis across = axis_taps(image.width, width);
  const Axis down = axis_taps(image.height, height);

  // Per source row, the target rows it lends to (at most two, as nothing is enlarged) with its
  // share of each, and per target row the last source row it takes.
  struct Share {
    std::uint32_t target;
    float weight;
  };
  std::vector<std::array<Share, 2>> lends(image.height);
  std::vector<std::uint8_t> lend_count(image.height, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t t = down.first[y]; t < down.first[y + 1]; ++t) {
      const std::uint32_t source = down.taps[t].source;
      if (lend_count[source] < 2) lends[source][lend_count[source]++] = {y, down.taps[t].weight};
    }
  }

  base::Image out{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  const std::size_t row_floats = static_cast<std::size_t>(width) * 4;
  std::vector<float> across_row(row_floats);
  // The sums of target rows y and y + 1, by y's parity.
  std::array<std::vector<float>, 2> sums{std::vector<float>(row_floats), std::vector<float>(row_floats)};
  std::uint32_t next = 0;  // the first target row not written yet
  for (std::uint32_t sy = 0; sy < image.height; ++sy) {
    const std::uint8_t* in = image.rgba.data() + static_cast<std::size_t>(sy) * image.width * 4;
    float* o = across_row.data();
    for (std::uint32_t x = 0; x < width; ++x, o += 4) {
      float r = 0, g = 0, b = 0, a = 0;
      for (std::uint32_t t = across.first[x]; t < across.first[x + 1]; ++t) {
        const std::uint8_t* p = in + static_cast<std::size_t>(across.taps[t].source) * 4;
        const float wa = across.taps[t].weight * p[3];
        r += wa * p[0];
        g += wa * p[1];
        b += wa * p[2];
        a += wa;
      }
      o[0] = r;
      o[1] = g;
      o[2] = b;
      o[3] = a;
    }
    for (std::uint8_t k = 0; k < lend_count[sy]; ++k) {
      const Share share = lends[sy][k];
      float* sum = sums[share.target & 1].data();
      for (std::size_t i = 0; i < row_floats; ++i) sum[i] += share.weight * across_row[i];
    }
    // A target row is complete once its last source row is in.
    while (next < height && down.taps[down.first[next + 1] - 1].source <= sy) {
      std::vector<float>& sum = sums[next & 1];
      write_row(sum.data(), width, out.rgba.data() + static_cast<std::size_t>(next) * width * 4);
      std::fill(sum.begin(), sum.end(), 0.0f);
      ++next;
    }
  }
  return out;
}

base::Result<FittedPng> png_fit_edge(std::string png, std::uint32_t max_edge, bool keep_pixels) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(png.data()), png.size());
  const base::ImageSize size = BASE_TRY(base::probe_image(bytes));
  if (max_edge == 0 || std::max(size.width, size.height) <= max_edge) return FittedPng{std::move(png), size, size, {}};
  const base::Image image = BASE_TRY(base::decode_png(bytes));
  base::Image reduced = image_fit_edge(image, max_edge);
  const std::vector<std::uint8_t> out = BASE_TRY(base::encode_png_compact(reduced));
  FittedPng fitted{std::string(out.begin(), out.end()), size, {reduced.width, reduced.height}, {}};
  if (keep_pixels) fitted.pixels = std::move(reduced);
  return fitted;
}

}  // namespace pelnor::mcp::tools
