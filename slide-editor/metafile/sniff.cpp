#include "slide-editor/metafile/sniff.h"

#include "slide-editor/metafile/le_bytes.h"

namespace quarvelin::metafile {

bool metafile_sniff(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return false;
  const std::uint32_t first = le32(bytes, 0);
  // An EMF header record; with its size present, the signature alone decides (never WMF).
  if (first == 1 && bytes.size() >= 44) return le32(bytes, 40) == 0x464D4520;
  if (first == 0x9AC6CDD7) return true;  // placeable WMF
  const std::uint16_t type = le16(bytes, 0), header_words = le16(bytes, 2);
  if ((type == 1 || type == 2) && header_words == 9 && bytes.size() >= 6) {
    const std::uint16_t version = le16(bytes, 4);
    return version == 0x0100 || version == 0x0300;
  }
  return false;
}

}  // namespace quarvelin::metafile
