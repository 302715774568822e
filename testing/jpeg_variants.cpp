/*
 * Compresses grey or RGB pixels to JPEG in memory through one shared helper, and can rewrite the
 * size in a finished file's frame header. The helper leaves density at the library's defaults.
 * Patching works on bytes alone, so it accepts the output of either builder.
 */
#include "testing/jpeg_variants.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>

namespace pelnor::testing {
namespace {

std::vector<std::uint8_t> compress(std::uint32_t w, std::uint32_t h, int components, J_COLOR_SPACE space,
                                   bool progressive, const std::vector<std::uint8_t>& pixels) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = components;
  cinfo.in_color_space = space;
  // Must follow in_color_space, from which it picks the file's colour space, and precede the
  // quality and progression calls, whose settings it would overwrite.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + std::size_t{cinfo.next_scanline} * w * components);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  // Size and pointer are final only after jpeg_finish_compress. The buffer is not the
  // compressor's, so it needs its own free.
  std::vector<std::uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> jpeg_grey_file(std::uint32_t w, std::uint32_t h, std::uint8_t level) {
  return compress(w, h, 1, JCS_GRAYSCALE, false, std::vector<std::uint8_t>(std::size_t{w} * h, level));
}

std::vector<std::uint8_t> jpeg_progressive_file(const base::Image& image) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t{image.width} * image.height * 3);
  // Drops alpha without blending, so a transparent pixel shows its stored RGB. An incomplete last
  // pixel is skipped.
  for (std::size_t i = 0; i + 4 <= image.rgba.size(); i += 4)
    rgb.insert(rgb.end(), {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]});
  return compress(image.width, image.height, 3, JCS_RGB, true, rgb);
}

std::vector<std::uint8_t> jpeg_with_claimed_size(std::vector<std::uint8_t> jpeg, std::uint16_t w, std::uint16_t h) {
  for (std::size_t i = 2; i + 8 < jpeg.size();) {
    // Segments must follow each other directly; a byte other than 0xFF here ends the walk with the
    // file unchanged.
    if (jpeg[i] != 0xFF) break;
    const std::uint8_t marker = jpeg[i + 1];
    const std::size_t length = (std::size_t{jpeg[i + 2]} << 8) | jpeg[i + 3];
    // Huffman tables (0xC4) fall outside this range and are stepped over like other segments.
    if (marker >= 0xC0 && marker <= 0xC2) {
      jpeg[i + 5] = static_cast<std::uint8_t>(h >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(h);
      jpeg[i + 7] = static_cast<std::uint8_t>(w >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(w);
      break;
    }
    i += 2 + length;
  }
  return jpeg;
}

}  // namespace pelnor::testing
