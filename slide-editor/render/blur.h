#pragma once
// The Gaussian blur of layers: three box passes per axis, which stay within a few per cent of
// the true kernel, in linear time whatever the standard deviation.
#include <cstdint>

namespace quarvelin::render {

// Blurs premultiplied 32-bit pixels in place (all four channels alike); pixels outside the
// image count as transparent. `stride` is in pixels. Sigma below 0.3 leaves the image as is.
void gaussian_blur_argb(std::uint32_t* pixels, int width, int height, int stride, double sigma);

}  // namespace quarvelin::render
