#include "google/gslides_jpeg_to_png.h"

#include <string_view>

#include "base/image.h"

namespace pelnor::google {

base::Result<std::vector<std::uint8_t>> gslides_jpeg_to_png(std::vector<std::uint8_t> bytes) {
  const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
  if (!jpeg) return bytes;
  auto image = base::decode_jpeg(bytes, base::DecodeLimits{kJpegDecodeLimit});
  if (!image) {
    std::string_view message = image.error();
    if (message.ends_with("is too large")) return base::fail("could not read the JPEG: the picture is too large");
    if (message.starts_with("JPEG: ")) message.remove_prefix(6);
    return base::fail("could not read the JPEG: " + std::string(message));
  }
  auto png = base::encode_png(*image);
  if (!png) return base::fail("could not convert the JPEG to PNG: " + png.error());
  return std::move(*png);
}

}  // namespace pelnor::google
