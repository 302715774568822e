// Fuzzes the PNG writer with pictures of any size made from the input: runs of one pixel, copies
// of the row above, small steps and noise, so that every row filter and both the run and the
// literal codes of the deflate coder are reached, in straight or premultiplied alpha.
// Checks: the PNG decodes (libpng) to exactly the pixels given, premultiplied ones divided out
// (rounded, at most 255; transparent and opaque pixels as they are); a premultiplied picture
// gives the same bytes as its straight form; the same pixels handed over as B, G, R, A, and the
// writer's plain loops in place of its AVX2 and BMI2 copies, give the same bytes too; a buffer
// of the wrong size is refused.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "base/image.h"
#include "fuzz/fuzz_reader.h"

namespace fuzz_image_png_writer_fuzz {

constexpr std::size_t kMaxPixels = std::size_t{1} << 17;

std::vector<std::uint8_t> make_pixels(FuzzReader& in, std::uint32_t width, std::uint32_t height) {
  const std::size_t stride = std::size_t{width} * 4;
  std::vector<std::uint8_t> px(stride * height);
  std::uint8_t* p = px.data();
  std::uint8_t current[4];
  for (auto& c : current) c = in.byte();
  for (std::size_t i = 0; i < px.size(); i += 4) {
    // One op byte picks what the next run of pixels is, and for how long.
    if ((i / 4) % 8 == 0 || in.byte() < 64) {
      const std::uint8_t op = in.byte();
      switch (op % 5) {
        case 0: break;  // the same pixel again
        case 1: for (auto& c : current) c = in.byte(); break;
        case 2: for (auto& c : current) c = static_cast<std::uint8_t>(c + (in.byte() % 5) - 2); break;
        case 3:
          if (i >= stride) std::memcpy(current, p + i - stride, 4);
          break;
        default: current[3] = (op & 0x80) ? 255 : 0; break;
      }
    }
    std::memcpy(p + i, current, 4);
  }
  return px;
}

std::vector<std::uint8_t> straight_of(const std::vector<std::uint8_t>& premultiplied) {
  std::vector<std::uint8_t> out(premultiplied);
  for (std::size_t i = 0; i < out.size(); i += 4) {
    const unsigned a = out[i + 3];
    if (a == 0 || a == 255) continue;
    for (std::size_t c = 0; c < 3; ++c) out[i + c] = static_cast<std::uint8_t>(std::min(255u, (out[i + c] * 255u + a / 2) / a));
  }
  return out;
}

}  // namespace fuzz_image_png_writer_fuzz

FUZZ_TARGET(image_png_writer_fuzz) {
  using namespace fuzz_image_png_writer_fuzz;
  FuzzReader in(data, size);
  const std::uint8_t flags = in.byte();
  const auto u16 = [&in] {
    const unsigned lo = in.byte();
    return lo | (unsigned{in.byte()} << 8);
  };
  const std::uint32_t width = 1 + u16() % 2048;
  std::uint32_t height = 1 + u16() % 1024;
  height = static_cast<std::uint32_t>(std::max<std::size_t>(1, std::min<std::size_t>(height, kMaxPixels / width)));
  const bool premultiplied = flags & 1;
  const std::vector<std::uint8_t> pixels = make_pixels(in, width, height);

  const auto alpha = premultiplied ? base::PngAlpha::premultiplied : base::PngAlpha::straight;
  auto png = base::encode_png(width, height, pixels, alpha);
  if (!png) std::abort();
  auto decoded = base::decode_png(*png);
  if (!decoded || decoded->width != width || decoded->height != height) std::abort();
  const std::vector<std::uint8_t> expected = premultiplied ? straight_of(pixels) : pixels;
  if (decoded->rgba != expected) std::abort();
  if (premultiplied) {
    auto straight = base::encode_png(width, height, expected);
    if (!straight || *straight != *png) std::abort();
  }
  if (flags & 4) {
    std::vector<std::uint8_t> bgra(pixels);
    for (std::size_t i = 0; i < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
    base::png_writer_plain_loops((flags & 8) != 0);
    auto swapped = base::encode_png(width, height, bgra, alpha, base::PngOrder::bgra);
    base::png_writer_plain_loops(false);
    if (!swapped || *swapped != *png) std::abort();
  } else if (flags & 8) {
    base::png_writer_plain_loops(true);
    auto plain = base::encode_png(width, height, pixels, alpha);
    base::png_writer_plain_loops(false);
    if (!plain || *plain != *png) std::abort();
  }
  if (flags & 2) {
    const std::span<const std::uint8_t> short_by_one(pixels.data(), pixels.size() - 1);
    auto refused = base::encode_png(width, height, short_by_one, alpha);
    if (refused || !refused.error().starts_with("picture of ")) std::abort();
  }
  return 0;
}
