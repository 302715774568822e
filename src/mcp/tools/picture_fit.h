#pragma once
// A PNG made to fit a longest edge, for the pictures a tool result carries inline: the files on
// disk keep their size, the copy in the result is reduced by area averaging (each pixel of the
// copy is the mean of the source pixels it covers, weighted by alpha, so transparent pixels lend
// no colour) and written compact.
#include <cstdint>
#include <string>

#include "base/image.h"
#include "base/result.h"

namespace pelnor::mcp::tools {

// `image` reduced so that its longer side is at most `max_edge` pixels (its proportions kept,
// each side at least 1); an image that already fits comes back as it is. `max_edge` 0 keeps it.
// One pass over the source rows, with two rows of sums kept.
base::Image image_fit_edge(const base::Image& image, std::uint32_t max_edge);

// A PNG to attach: its bytes, the size of the picture they come from and the size attached, and
// (when asked for and reduced) the reduced pixels the bytes were written from.
struct FittedPng {
  std::string png;
  base::ImageSize full;
  base::ImageSize attached;
  base::Image pixels;
  bool reduced() const { return full != attached; }
};

// The PNG bytes, decoded, reduced as above and written again (base::encode_png_compact) when a
// side exceeds `max_edge`; otherwise the bytes unchanged (read only as far as the header).
// Errors are the decoder's and writer's. With `keep_pixels`, a reduced picture keeps its pixels.
base::Result<FittedPng> png_fit_edge(std::string png, std::uint32_t max_edge, bool keep_pixels = false);

}  // namespace pelnor::mcp::tools
