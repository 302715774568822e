// Fuzzes the JPEG to PNG preparation with any bytes (seeds: small JPEGs).
// Checks: nothing crashes; bytes that are not a JPEG come back unchanged; a JPEG comes back as
// a PNG or with one of the two message prefixes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "google/gslides_jpeg_to_png.h"

FUZZ_TARGET(gslides_jpeg_to_png_fuzz) {
  std::vector<std::uint8_t> bytes(data, data + size);
  const bool jpeg = size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
  auto out = pelnor::google::gslides_jpeg_to_png(bytes);
  if (!jpeg) {
    if (!out || *out != bytes) std::abort();
    return 0;
  }
  if (out) {
    if (out->size() < 8 || (*out)[0] != 0x89 || (*out)[1] != 'P') std::abort();
  } else if (!out.error().starts_with("could not read the JPEG: ") &&
             !out.error().starts_with("could not convert the JPEG to PNG: ")) {
    std::abort();
  }
  return 0;
}
