#pragma once
// A canonical text form of a metafile picture, for reviewing pictures and for golden files:
// how it was recognised, its frame, its drawing size and every item (and, with a crop, the
// canvas commands playback makes of it).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quarvelin::metafile {

// Lines of text, numbers to 3 decimals. `crop` adds the commands for a 1000-pixel-wide
// destination of the drawing's proportions.
std::string metafile_dump_text(std::span<const std::uint8_t> bytes,
                               const std::optional<std::array<float, 4>>& crop = std::nullopt);

}  // namespace quarvelin::metafile
