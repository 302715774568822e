#pragma once
// Picture files for decoder and renderer tests, written in code with each codec's own encoder
// (no binary fixtures). Every builder takes straight RGBA pixels.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/image.h"

namespace pelnor::testing {

using Bytes = std::vector<std::uint8_t>;

// A picture of one colour.
base::Image solid_image(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                        std::uint8_t a = 255);
// Left half one colour, right half the other (each colour as 0xAABBGGRR, R in the low byte).
base::Image two_colour_image(std::uint32_t w, std::uint32_t h, std::uint32_t left, std::uint32_t right);

// A PNG; with `phys`, a pHYs chunk of (x, y) pixels per unit and the unit byte.
Bytes png_file(const base::Image& image, std::optional<std::pair<std::uint32_t, std::uint32_t>> phys = {},
               std::uint8_t unit = 1);

// A baseline JFIF JPEG with the given density unit (0 none, 1 per inch, 2 per cm) and densities.
Bytes jpeg_file(const base::Image& image, std::uint8_t density_unit = 1, std::uint16_t x_density = 72,
                std::uint16_t y_density = 72);
// A CMYK JPEG (as Adobe writes it: inverted, 255 = no ink) of one colour.
Bytes jpeg_cmyk_file(std::uint32_t w, std::uint32_t h, std::uint8_t c, std::uint8_t m, std::uint8_t y,
                     std::uint8_t k);
// A one-component (greyscale) JPEG of one grey level.
Bytes jpeg_grey_file(std::uint32_t w, std::uint32_t h, std::uint8_t level);
// A progressive JPEG of the picture.
Bytes jpeg_progressive_file(const base::Image& image);
// The file with its first frame header's height and width replaced (the scan data unchanged).
Bytes jpeg_with_claimed_size(Bytes jpeg, std::uint16_t w, std::uint16_t h);

// One frame of a GIF: a rectangle of pixels at (left, top) of the logical screen. Pixels with
// alpha 0 use the transparent index.
struct GifFrameSpec {
  base::Image image;
  std::uint32_t left = 0, top = 0;
  std::uint32_t delay_cs = 0;  // hundredths of a second
  int disposal = 0;            // 0 unspecified, 1 keep, 2 background, 3 previous
};
// All frames share one global palette built from their colours (at most 255 of them).
Bytes gif_file(std::uint32_t screen_w, std::uint32_t screen_h, const std::vector<GifFrameSpec>& frames);

// A lossless WebP.
Bytes webp_file(const base::Image& image);

// An 8-bit RGBA TIFF with the given Orientation tag (1 = top-left).
Bytes tiff_file(const base::Image& image, std::uint16_t orientation = 1);

// A 24-bit bottom-up BMP (alpha dropped).
Bytes bmp_file(const base::Image& image);

}  // namespace pelnor::testing
