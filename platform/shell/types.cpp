#include "platform/shell/types.h"

#include <fmt/format.h>

namespace pelnor::platform {

base::Status check_image(const Image& image) {
  const std::uint64_t expected = std::uint64_t{image.width} * image.height * 4;
  if (image.width == 0 || image.height == 0) return base::fail("image has no pixels");
  if (image.rgba.size() != expected)
    return base::fail(fmt::format("image of {}x{} needs {} bytes of RGBA, got {}", image.width, image.height,
                                  expected, image.rgba.size()));
  return {};
}

std::string refusal(std::string_view text) { return fmt::format("shell refuses: {}", text); }

}  // namespace pelnor::platform
