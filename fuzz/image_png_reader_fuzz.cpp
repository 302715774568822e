// Fuzzes the PNG reader's direct path (8-bit RGB and RGBA, not interlaced) against libpng. The
// input is not the file: it chooses a picture's size, colour type, each row's filter byte and
// its filtered bytes, the deflate level, how the data is split over IDAT chunks (with a chunk
// between two of them where asked) and which other chunks come before them, one of them named by
// the input; the file is then made with right CRCs, so that every input reaches the row filters
// instead of stopping at a checksum. With the first byte's top bit set, the rest of the input is
// handed to the readers as it stands.
// Checks, for the file made, the same file with one byte flipped and the input as it stands:
// decode_png and libpng agree on whether the file decodes and, where it does, on every pixel; and
// wherever the direct path decides alone, it decides as libpng does.
#include <libdeflate.h>
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "base/image.h"
#include "fuzz/fuzz_reader.h"
#include "fuzz/fuzz_target.h"

namespace fuzz_image_png_reader_fuzz {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, std::string_view type, const std::uint8_t* data, std::size_t n) {
  put_u32(out, static_cast<std::uint32_t>(n));
  const std::size_t at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data, data + n);
  put_u32(out, libdeflate_crc32(0, out.data() + at, n + 4));
}

// Pictures above this many bytes are refused by both sides, so a header may claim any size.
constexpr std::uint64_t kMaxBytes = std::uint64_t{1} << 24;

// libpng's reading of the file as 8-bit RGBA, with 16-bit samples taken as sRGB as decode_png
// takes them, or false where it refuses the file or the picture is above kMaxBytes.
bool libpng_read(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& rgba, std::uint32_t& w,
                 std::uint32_t& h) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return false;
  if (std::uint64_t{image.width} * image.height * 4 > kMaxBytes) {
    png_image_free(&image);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  w = image.width;
  h = image.height;
  rgba.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

// Whether a chunk ahead of the data claims more bytes than the file holds. libpng reads such a
// chunk whole and so refuses the file, but only after allocating what it claims (up to 2 GiB).
bool claims_past_end(std::span<const std::uint8_t> file) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0) return false;
  for (std::size_t at = 8; file.size() - at >= 8;) {
    const std::uint32_t length = std::uint32_t{file[at]} << 24 | std::uint32_t{file[at + 1]} << 16 |
                                 std::uint32_t{file[at + 2]} << 8 | file[at + 3];
    if (std::memcmp(file.data() + at + 4, "IDAT", 4) == 0) return false;
    if (file.size() - at < 12 || length > file.size() - at - 12) return true;
    at += std::size_t{length} + 12;
  }
  return false;
}

// Both readers, and the direct path where it decides, agree on the file.
void check(std::span<const std::uint8_t> file) {
  const base::DecodeLimits limits{kMaxBytes};
  std::vector<std::uint8_t> theirs;
  std::uint32_t w = 0, h = 0;
  const bool read = !claims_past_end(file) && libpng_read(file, theirs, w, h);
  const auto ours = base::decode_png(file, limits);
  if (ours.has_value() != read) std::abort();
  if (read && (ours->width != w || ours->height != h || ours->rgba != theirs)) std::abort();
  if (const auto direct = base::decode_png_direct(file, limits)) {
    if (direct->has_value() != read) std::abort();
    if (read && (*direct)->rgba != theirs) std::abort();
  }
}

FUZZ_TARGET(image_png_reader_fuzz) {
  FuzzReader in(data, size);
  const std::uint8_t mode = in.byte();
  if (mode & 0x80) {
    const std::string_view rest = in.rest();
    check({reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size()});
    return 0;
  }
  const std::uint32_t width = 1 + in.byte() % 40, height = 1 + in.byte() % 40;
  const std::uint8_t colour = (mode & 1) ? 6 : 2;
  const std::size_t bpp = colour == 6 ? 4 : 3, stride = width * bpp;
  std::vector<std::uint8_t> raw;
  raw.reserve((stride + 1) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Filter type 5 (unknown) only where the input asks for broken files.
    raw.push_back(static_cast<std::uint8_t>(in.byte() % ((mode & 2) ? 6 : 5)));
    const std::uint8_t step = in.byte();
    for (std::size_t x = 0; x < stride; ++x) raw.push_back(static_cast<std::uint8_t>(step < 128 ? in.byte() : step * x));
  }
  libdeflate_compressor* deflater = libdeflate_alloc_compressor(in.byte() % 13);
  if (deflater == nullptr) return 0;
  std::vector<std::uint8_t> packed(libdeflate_zlib_compress_bound(deflater, raw.size()));
  packed.resize(libdeflate_zlib_compress(deflater, raw.data(), raw.size(), packed.data(), packed.size()));
  libdeflate_free_compressor(deflater);
  if (packed.empty()) return 0;

  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::uint8_t ihdr[13] = {};
  for (int i = 0; i < 4; ++i) {
    ihdr[i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
    ihdr[4 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
  }
  ihdr[8] = 8;
  ihdr[9] = colour;
  put_chunk(file, "IHDR", ihdr, sizeof ihdr);
  if (mode & 4) put_chunk(file, "tEXt", reinterpret_cast<const std::uint8_t*>("Title\0x"), 7);
  if (mode & 8) put_chunk(file, "sRGB", reinterpret_cast<const std::uint8_t*>("\0"), 1);
  if (mode & 32) {
    // A chunk of the input's naming: an unknown critical or ancillary one, or no name at all.
    const char name[4] = {static_cast<char>(in.byte()), static_cast<char>(in.byte()), static_cast<char>(in.byte()),
                          static_cast<char>(in.byte())};
    put_chunk(file, std::string_view(name, 4), reinterpret_cast<const std::uint8_t*>("abc"), 3);
  }
  // The data over one to four IDAT chunks, an empty one among them where asked.
  const std::size_t pieces = 1 + in.byte() % 4;
  std::size_t at = 0;
  for (std::size_t i = 0; i < pieces; ++i) {
    const std::size_t n = i + 1 == pieces ? packed.size() - at : (packed.size() - at) * (1 + in.byte() % 7) / 8;
    // Another chunk between the first two pieces where asked, which ends the data for libpng.
    if (i == 1 && (mode & 64)) put_chunk(file, "tEXt", reinterpret_cast<const std::uint8_t*>("Note\0y"), 6);
    put_chunk(file, "IDAT", packed.data() + at, n);
    at += n;
  }
  put_chunk(file, "IEND", nullptr, 0);

  check(file);
  if (mode & 16) {
    // One byte flipped anywhere.
    const std::size_t where = (std::size_t{in.byte()} << 8 | in.byte()) % file.size();
    file[where] ^= static_cast<std::uint8_t>(1 + in.byte() % 255);
    check(file);
  }
  return 0;
}

}  // namespace fuzz_image_png_reader_fuzz
