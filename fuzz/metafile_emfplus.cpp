// Fuzz bytes played as EMF+ records: they follow an EMF+ Header (dual flag clear) inside EMF
// comments of a minimal EMF, which is then parsed, its bitmaps taken and the drawing placed.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "slide-editor/metafile/drawing.h"

using namespace quarvelin::metafile;

namespace fuzz_metafile_emfplus {

void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An EMF header of 88 bytes: bounds and frame of a 100 x 100 picture at 96 dpi.
std::vector<std::uint8_t> emf_header() {
  std::vector<std::uint8_t> b;
  put32(b, 1), put32(b, 88);
  for (std::uint32_t v : {0u, 0u, 100u, 100u, 0u, 0u, 2646u, 2646u}) put32(b, v);
  put32(b, 0x464D4520), put32(b, 0x10000), put32(b, 0), put32(b, 0);
  for (int i = 0; i < 4; ++i) b.push_back(0);
  put32(b, 0), put32(b, 0), put32(b, 0);
  for (std::uint32_t v : {1000u, 1000u, 265u, 265u}) put32(b, v);
  return b;
}

// An EMR_COMMENT of EMF+ records.
void comment(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> records) {
  const std::size_t padded = (records.size() + 3) / 4 * 4;
  put32(out, 70), put32(out, static_cast<std::uint32_t>(16 + padded));
  put32(out, static_cast<std::uint32_t>(4 + records.size())), put32(out, 0x2B464D45);
  out.insert(out.end(), records.begin(), records.end());
  out.resize(out.size() + padded - records.size(), 0);
}

}  // namespace fuzz_metafile_emfplus

FUZZ_TARGET(metafile_emfplus) {
  using namespace fuzz_metafile_emfplus;
  std::vector<std::uint8_t> emf = emf_header();
  // The Header record: Type 0x4001, Flags 0, Size 28, DataSize 16, dpi 96.
  std::vector<std::uint8_t> header = {0x01, 0x40, 0, 0};
  put32(header, 28), put32(header, 16), put32(header, 0xDBC01002), put32(header, 1), put32(header, 96), put32(header, 96);
  comment(emf, header);
  // The input in comments of at most 64 KiB each, as writers split long record runs.
  const std::span<const std::uint8_t> input(data, size);
  for (std::size_t at = 0; at < size; at += 65'536) comment(emf, input.subspan(at, std::min<std::size_t>(65'536, size - at)));
  for (std::uint32_t v : {14u, 20u, 0u, 16u, 20u}) put32(emf, v);
  auto drawing = metafile_parse(emf);
  if (!drawing) return 0;
  static constexpr std::array<std::array<float, 4>, 2> kCrops = {{{0, 0, 0, 0}, {0.25f, 0.1f, 0.25f, 0.3f}}};
  for (const auto& crop : kCrops) (void)metafile_play_cropped(*drawing, {0, 0, 640, 480}, crop);
  for (auto& item : drawing->items) (void)bitmap_take_rgba(item);
  return 0;
}
