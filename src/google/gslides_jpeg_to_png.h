#pragma once
// Pictures go to Google Slides through the bucket as PNG: a JPEG is decoded and written again
// as PNG; any other bytes pass unchanged.
#include <cstdint>
#include <vector>

#include "base/result.h"

namespace pelnor::google {

// Decoded JPEGs above this many RGBA bytes are refused before any pixel is decoded.
inline constexpr std::uint64_t kJpegDecodeLimit = 0x20000000;

// "could not read the JPEG: ..." or "could not convert the JPEG to PNG: ..." on failure.
base::Result<std::vector<std::uint8_t>> gslides_jpeg_to_png(std::vector<std::uint8_t> bytes);

}  // namespace pelnor::google
