// One EMF+ object: the first byte is the object type, the rest its bytes.
#include <cstdint>
#include <span>

#include "fuzz/fuzz_target.h"
#include "slide-editor/metafile/emfplus.h"

using namespace quarvelin::metafile;

FUZZ_TARGET(metafile_emfplus_object) {
  if (size < 1) return 0;
  PictureTree tree;
  const auto object = emfplus_parse_object(data[0] & 0x7F, std::span<const std::uint8_t>(data + 1, size - 1), tree);
  if (object) {
    if (const auto* brush = std::get_if<PlusBrush>(&*object)) (void)brush_single_colour(*brush);
  }
  return 0;
}
