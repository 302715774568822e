#pragma once
// Picture bytes to pixels: recognising and decoding the formats, the picture's resolution and
// natural size, resizing, and the premultiplied pixmap the canvas paints.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "base/image.h"
#include "slide-editor/render/canvas.h"

namespace quarvelin::render {

// The renderer's limit on input bytes and on decoded bytes (width x height x 4) of one picture.
inline constexpr std::uint64_t kPictureByteLimit = 0x20000000;

// A premultiplied pixmap from straight RGBA: c' = (c x a + 127) / 255. Nothing when a side
// is 0 or above 65535, or the bytes are fewer than width x height x 4.
PixmapPtr pixmap_from_rgba(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba);

// Separable triangle-filter resampling (vertical pass, then horizontal): weights fall from 1
// at the sample centre to 0 at max(1, input / output) input pixels, normalised per pixel.
base::Image resize_triangle(const base::Image& image, std::uint32_t width, std::uint32_t height);
// The same on any 4-byte pixels (each byte filtered on its own, so premultiplied words work
// too): `src` holds iw x ih pixels, `dst` room for width x height.
void resize_triangle_pixels(const std::uint8_t* src, std::uint32_t iw, std::uint32_t ih, std::uint8_t* dst,
                            std::uint32_t width, std::uint32_t height);

// The resolution a PNG's pHYs chunk or a JFIF header records (dots per inch), or none.
std::optional<std::pair<double, double>> image_dpi(std::span<const std::uint8_t> bytes);

// The picture's size in 96-DPI pixels, or none (metafiles, unreadable headers, a zero side).
std::optional<std::pair<double, double>> picture_natural_size(std::span<const std::uint8_t> bytes);

// Straight RGBA pixels of a PNG, JPEG, GIF (first frame), WebP, TIFF or BMP, recognised from
// the bytes; metafiles go to the metafile picture path. `size_class` is the pixel size the
// picture is wanted at; `cover`, the size it is then reduced to, lets a JPEG come scaled by
// m/8 while it still covers that size (base::decode_jpeg), and a metafile be drawn at
// that size directly. None for anything that cannot be decoded within the limits.
std::optional<base::Image> decode_picture(std::span<const std::uint8_t> bytes, std::uint32_t size_class,
                                          base::ImageSize cover = {});

}  // namespace quarvelin::render
