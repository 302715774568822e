#pragma once
// Colour effects of a picture fill (colour change to transparent, grayscale, brightness and
// contrast, duotone, bi-level, alpha inversion), applied to the decoded picture before it
// becomes a pixmap.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "slide-editor/model/color.h"
#include "slide-editor/model/fill.h"

namespace quarvelin::render {

// The effect settings of a picture fill, as the model's picture fill holds them.
struct BlipEffects {
  std::optional<double> bi_level_threshold;  // 0..1
  // Resolved duotone pair; a colour that is not a plain sRGB colour counts as opaque black.
  std::optional<std::pair<model::Rgba, model::Rgba>> duotone;
  double brightness = 0;  // -1..1
  double contrast = 0;    // -1..1
  bool grayscale = false;
  std::optional<model::Rgba> color_key;  // pixels near it become transparent
  bool alpha_invert = false;
};

// The settings of a picture fill whose duotone pair is already resolved to plain colours.
BlipEffects blip_effects_of(const model::BlipFill& blip);

// Changes straight RGBA pixels in place (exactly width x height pixels; the buffer must hold
// that many). No setting at all leaves the pixels untouched, not even rounded.
void apply_blip_effects(std::span<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height,
                        const BlipEffects& effects);

// FNV-1a 64 over the settings' bit patterns; equal settings give equal digests.
std::uint64_t blip_effects_digest(const BlipEffects& effects);

}  // namespace quarvelin::render
