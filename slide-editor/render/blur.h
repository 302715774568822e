#pragma once
// The Gaussian blur of layers: three box passes per axis, which stay within a few per cent of
// the true kernel, in linear time whatever the standard deviation.
#include <cstdint>
#include <optional>

namespace quarvelin::render {

// Pixel columns x0..x1 and rows y0..y1, inclusive; empty when x1 < x0.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

// How many pixels the blur of this standard deviation carries a pixel along each axis (0 where
// it leaves the image as is, below 0.3).
int gaussian_blur_reach(double sigma);

// Blurs premultiplied 32-bit pixels in place (all four channels alike); pixels outside the
// image count as transparent. `stride` is in pixels. `within`, when given, holds every pixel
// that is not transparent (only it is searched for the content). Gives the box outside which
// every pixel is transparent afterwards (empty when all are); nothing when the image is left
// as is unseen (sigma below 0.3, no pixels).
std::optional<PixelBox> gaussian_blur_argb(std::uint32_t* pixels, int width, int height, int stride, double sigma,
                                           std::optional<PixelBox> within = std::nullopt);

// The same blur of the alpha channel alone, for pixels that are one colour at varying
// coverage: each pixel afterwards is `rgb` (0xRRGGBB, straight) at its blurred alpha. Its
// alpha is exactly gaussian_blur_argb's, for a quarter of the work.
std::optional<PixelBox> gaussian_blur_alpha_argb(std::uint32_t* pixels, int width, int height, int stride,
                                                 double sigma, std::uint32_t rgb,
                                                 std::optional<PixelBox> within = std::nullopt);

}  // namespace quarvelin::render
