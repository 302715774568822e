// Metafile bytes through the whole library: recognised, read record by record, assembled into a
// drawing, its bitmaps taken, and the drawing placed with a few crops.
#include <array>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_target.h"
#include "slide-editor/metafile/drawing.h"
#include "slide-editor/metafile/sniff.h"

using namespace quarvelin::metafile;

FUZZ_TARGET(metafile_parse) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)metafile_sniff(bytes);
  auto drawing = metafile_parse(bytes);
  if (!drawing) return 0;
  static constexpr std::array<std::array<float, 4>, 3> kCrops = {
      {{0, 0, 0, 0}, {0.25f, 0.1f, 0.25f, 0.3f}, {0.9f, 0.9f, 0.9f, 0.9f}}};
  for (const auto& crop : kCrops) (void)metafile_play_cropped(*drawing, {0, 0, 640, 480}, crop);
  for (auto& item : drawing->items) (void)bitmap_take_rgba(item);
  (void)metafile_play_cropped(*drawing, {-10, 5, 90, 50}, {0, 0, 0, 0});
  return 0;
}
