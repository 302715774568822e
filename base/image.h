#pragma once
// Pictures in and out: decoding of outside picture files into one pixel form, and PNG writing.
//
// Every decoder gives the same `Image`: 8-bit RGBA, straight (not premultiplied) alpha, rows
// top to bottom without padding. Decoders check the size a header claims against
// `DecodeLimits` before they allocate anything for the pixels, so a small crafted file cannot
// ask for gigabytes. The size is computed in 64 bits (width x height x 4 cannot wrap).
//
// Decoders are pure functions of their input: no global state, safe on any thread.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace base {

// A decoded picture: width x height pixels of R, G, B, A bytes (straight alpha).
struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  bool operator==(const Image&) const = default;
};

// The largest decoded picture any decoder produces unless told otherwise: 256 MiB of RGBA,
// that is 64 Mi pixels (an 8192 x 8192 picture fits; 100000 x 100000 does not).
inline constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{1} << 28;

struct DecodeLimits {
  // Largest width x height x 4 accepted, checked before the pixels are allocated.
  std::uint64_t max_bytes = kMaxDecodedBytes;
};

// The container a picture file's first bytes announce; decoders of the other formats sit
// beside the PNG one and share `Image`, `DecodeLimits` and the error forms below.
enum class ImageFormat { unknown, png, jpeg, gif, webp, tiff };
ImageFormat sniff_image_format(std::span<const std::uint8_t> bytes);

// Decodes a PNG of any colour type, bit depth or interlacing into 8-bit RGBA (16-bit samples
// are reduced, palettes and grey expanded, tRNS applied). Errors:
//   "PNG: <libpng's message>"                          not a PNG, broken or truncated data
//   "PNG: picture of <w> x <h> pixels is too large"     the limit refused it (no allocation)
Result<Image> decode_png(std::span<const std::uint8_t> bytes, const DecodeLimits& limits = {});

// How PNGs are written: 8-bit RGBA, no interlacing, zlib's default compression, every
// adaptive row filter (libpng picks one per row) and no chunk besides IHDR, IDAT and IEND,
// so equal pixels give equal bytes.
//
// Encodes `rgba` (straight alpha, width x height x 4 bytes, rows without padding). Errors:
//   "picture of <w> x <h> pixels needs <n> bytes, got <m>"   the buffer does not match
//   "picture of <w> x <h> pixels cannot be a PNG"            a side is 0 or above 2^31 - 1
//   "<libpng's message>"                                     libpng refused (out of memory)
Result<std::vector<std::uint8_t>> encode_png(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba);
inline Result<std::vector<std::uint8_t>> encode_png(const Image& image) {
  return encode_png(image.width, image.height, image.rgba);
}

}  // namespace base
