// Bitmap records' pixel path: a DIB block (header, colour table, bits) decoded, then the
// transfer, crop and mirror steps that records apply. Input: a flags byte, an 8-byte transfer
// code, four 8-byte source numbers, then the block.
#include <cstdint>
#include <cstring>
#include <span>

#include "fuzz/fuzz_target.h"
#include "fuzz/fuzz_reader.h"
#include "slide-editor/metafile/dib.h"

using namespace quarvelin::metafile;

FUZZ_TARGET(metafile_dib) {
  FuzzReader in(data, size);
  const uint8_t flags = in.byte();
  std::uint64_t code = 0;
  for (int i = 0; i < 8; ++i) code |= std::uint64_t{in.byte()} << (8 * i);
  double src[4];
  for (auto& v : src) {
    unsigned char raw[8];
    for (auto& b : raw) b = in.byte();
    std::memcpy(&v, raw, sizeof v);
  }
  const std::string_view rest = in.rest();
  const std::span<const std::uint8_t> block(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
  const auto info = dib_read_info(block);
  if (!info) return 0;
  const std::uint64_t bits_at = info->color_table_offset + std::uint64_t{4} * info->color_entries;
  if (bits_at > block.size()) return 0;
  auto bmp = dib_decode(block.first(static_cast<std::size_t>(bits_at)), block.subspan(static_cast<std::size_t>(bits_at)),
                        (flags & 1) != 0);
  if (!bmp) return 0;
  bitmap_apply_transfer(*bmp, code);
  const auto cropped = bitmap_crop_to_source(*bmp, source_rect_to_int(src[0], src[1], src[2], src[3]), {0, 0, 100, 100});
  if (cropped) {
    DecodedBitmap b = cropped->bitmap;
    bitmap_mirror(b, (flags & 2) != 0, (flags & 4) != 0);
  }
  bitmap_mirror(*bmp, (flags & 8) != 0, (flags & 16) != 0);
  return 0;
}
