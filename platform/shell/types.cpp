#include "platform/shell/types.h"

#include <fmt/format.h>

#include <limits>

namespace pelnor::platform {

base::Status check_image_bytes(const Image& image) {
  // Counted in 64 bits with the overflow caught, so no size wraps round to a short buffer's count.
  const std::uint64_t pixels = std::uint64_t{image.width} * image.height;
  if (pixels > std::numeric_limits<std::uint64_t>::max() / 4)
    return base::fail(fmt::format("image of {}x{} is too large", image.width, image.height));
  if (image.rgba.size() != pixels * 4)
    return base::fail(fmt::format("image of {}x{} needs {} bytes of RGBA, got {}", image.width, image.height,
                                  pixels * 4, image.rgba.size()));
  return {};
}

base::Status check_image(const Image& image) {
  if (image.width == 0 || image.height == 0) return base::fail("image has no pixels");
  return check_image_bytes(image);
}

std::string refusal(std::string_view text) { return fmt::format("shell refuses: {}", text); }

}  // namespace pelnor::platform
