/*
 * Gathers a picture fill's colour settings into a flat struct, applies them to decoded RGBA bytes
 * in place, and hashes them to a 64-bit number. For each pixel the colour key is tested first;
 * grayscale, contrast with brightness, duotone and bi-level then follow in that order, each
 * working on the result of the step before. Channels stay unclamped doubles between steps and
 * become bytes once at the end.
 */
#include "slide-editor/render/images/blip_effects.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "base/num.h"

namespace quarvelin::render {

BlipEffects blip_effects_of(const model::BlipFill& blip) {
  BlipEffects e;
  e.bi_level_threshold = blip.bi_level_threshold;
  if (blip.duotone) {
    auto plain = [](const model::Color& c) -> model::Rgba {
      const auto* srgb = std::get_if<model::SrgbColor>(&c.base);
      return srgb != nullptr && c.transforms.empty() ? srgb->value : model::Rgba{0xFF000000u};
    };
    e.duotone = std::pair{plain(blip.duotone->first), plain(blip.duotone->second)};
  }
  e.brightness = blip.brightness;
  e.contrast = blip.contrast;
  e.grayscale = blip.grayscale;
  e.color_key = blip.color_key;
  e.alpha_invert = blip.alpha_invert;
  return e;
}

namespace {

std::uint8_t blip_effects_channel(model::Rgba c, int shift) { return static_cast<std::uint8_t>(c >> shift); }

// Clamping comes before the cast because converting an out-of-range double to a byte is undefined.
std::uint8_t store(double v) { return static_cast<std::uint8_t>(base::clamp_f64(std::round(v), 0, 255)); }

}  // namespace

void apply_blip_effects(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                        const BlipEffects& e) {
  if (e.brightness == 0 && e.contrast == 0 && !e.grayscale && !e.color_key && !e.duotone && !e.bi_level_threshold &&
      !e.alpha_invert) {
    return;
  }
  const std::size_t pixels = std::min<std::size_t>(std::size_t{width} * height, rgba.size() / 4);
  const double s = e.grayscale ? 0 : 1;
  const double c = base::clamp_f64(e.contrast, -1, 1);
  // Contrast 0.5 gives a slope of 1 / 0.505, about 1.98, and -0.5 gives 0.5; the 0.99 keeps
  // contrast 1 at slope 100 instead of dividing by zero.
  const double f = c >= 0 ? 1 / (1 - 0.99 * c) : 1 + c;
  // Brightness 0.2 adds 51 at contrast 0, where f is 1, but 25.5 at contrast -1, where f is 0.
  const double bo = base::clamp_f64(e.brightness, -1, 1) * 255 * (f + 1) / 2;
  double r1 = 0, g1 = 0, b1 = 0, r2 = 0, g2 = 0, b2 = 0;
  if (e.duotone) {
    r1 = blip_effects_channel(e.duotone->first, 0), g1 = blip_effects_channel(e.duotone->first, 8), b1 = blip_effects_channel(e.duotone->first, 16);
    r2 = blip_effects_channel(e.duotone->second, 0), g2 = blip_effects_channel(e.duotone->second, 8), b2 = blip_effects_channel(e.duotone->second, 16);
  }
  const double threshold = e.bi_level_threshold ? *e.bi_level_threshold * 255 : 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    std::uint8_t* p = &rgba[i * 4];
    if (e.color_key) {
      const int r0 = blip_effects_channel(*e.color_key, 0), g0 = blip_effects_channel(*e.color_key, 8), b0 = blip_effects_channel(*e.color_key, 16);
      // Compared with the incoming bytes before any other effect: a key value of 200 matches 193
      // to 207. The continue also skips alpha inversion, which would turn the cleared alpha into
      // 255.
      if (std::abs(p[0] - r0) < 8 && std::abs(p[1] - g0) < 8 && std::abs(p[2] - b0) < 8) {
        p[3] = 0;
        continue;
      }
    }
    double R = p[0], G = p[1], B = p[2];
    const double Y = 0.2126 * R + 0.7152 * G + 0.0722 * B;
    R = (R - Y) * s + Y, G = (G - Y) * s + Y, B = (B - Y) * s + Y;
    R = (R - 127.5) * f + 127.5 + bo, G = (G - 127.5) * f + 127.5 + bo, B = (B - 127.5) * f + 127.5 + bo;
    if (e.duotone) {
      const double t = std::clamp((0.2126 * R + 0.7152 * G + 0.0722 * B) / 255, 0.0, 1.0);
      R = r1 + t * (r2 - r1), G = g1 + t * (g2 - g1), B = b1 + t * (b2 - b1);
    }
    if (e.bi_level_threshold) {
      // Measured after duotone, so the cut applies to the recoloured pixel; a threshold of 0.5
      // means 127.5, so grey 128 turns white and 127 black.
      const double L = 0.2126 * R + 0.7152 * G + 0.0722 * B;
      R = G = B = L >= threshold ? 255 : 0;
    }
    p[0] = store(R), p[1] = store(G), p[2] = store(B);
    if (e.alpha_invert) p[3] = static_cast<std::uint8_t>(255 - p[3]);
  }
}

std::uint64_t blip_effects_digest(const BlipEffects& e) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&](std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x100000001b3ull;
    }
  };
  mix(std::bit_cast<std::uint64_t>(e.brightness));
  mix(std::bit_cast<std::uint64_t>(e.contrast));
  mix(e.grayscale ? 1 : 0);
  // All bits set marks an absent threshold, which keeps it apart from a threshold of 0.0, whose
  // bits are all zero.
  mix(e.bi_level_threshold ? std::bit_cast<std::uint64_t>(*e.bi_level_threshold) : ~std::uint64_t{0});
  mix(e.alpha_invert ? 1 : 0);
  if (e.color_key) {
    mix(0x636b6579);  // marker: colour change on
    mix(*e.color_key);
  }
  if (e.duotone) {
    mix(e.duotone->first);
    mix(e.duotone->second);
  }
  return h;
}

}  // namespace quarvelin::render
