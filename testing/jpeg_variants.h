#pragma once
// JPEG files beyond the baseline colour ones of image_fixtures.h: greyscale, progressive, and a
// file whose frame header claims another size.
#include <cstdint>
#include <vector>

#include "base/image.h"

namespace pelnor::testing {

// A one-component (greyscale) JPEG of one grey level.
std::vector<std::uint8_t> jpeg_grey_file(std::uint32_t w, std::uint32_t h, std::uint8_t level);
// A progressive JPEG of the picture.
std::vector<std::uint8_t> jpeg_progressive_file(const base::Image& image);
// The file with its first frame header's height and width replaced (the scan data unchanged).
std::vector<std::uint8_t> jpeg_with_claimed_size(std::vector<std::uint8_t> jpeg, std::uint16_t w, std::uint16_t h);

}  // namespace pelnor::testing
