// Picture bytes through the renderer's decoders: the still decode at a size class taken from
// the first byte, the animated-GIF frame walk and the resolution reader. Nothing may crash,
// leak or allocate past the limits.
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "slide-editor/render/images/picture.h"
#include "slide-editor/render/images/picture_cache.h"

FUZZ_TARGET(render_image) {
  using namespace quarvelin::render;
  if (size == 0) return 0;
  const std::uint32_t size_class = 1u << (4 + data[0] % 8);
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  (void)decode_picture(bytes, size_class);
  (void)image_dpi(bytes);
  (void)picture_natural_size(bytes);
  const auto media = std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
  BlipEffects effects;
  effects.grayscale = (data[0] & 0x80) != 0;
  (void)decode_animated_gif(media, effects);
  picture_cache_clear();
  return 0;
}
