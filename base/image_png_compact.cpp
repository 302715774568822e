// The compact PNG writer: pictures sent over a wire, where bytes count more than the few
// milliseconds a general deflate coder takes on a small picture.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <libdeflate.h>

#include <fmt/format.h>

#include "base/image.h"

namespace base {

// Named, not anonymous: the files of base are compiled together, and their helpers share names.
namespace png_compact {

// Turns an RGBA picture into a complete PNG held in memory. encode_png_compact checks the size,
// chooses three or four bytes a pixel for the whole picture, then has filter_row try five filters
// on each row and keeps the one that cost rates lowest. The chosen rows, each led by its filter
// number, collect in one buffer that libdeflate compresses in a single call, and put_chunk frames
// the result. Rows must go top to bottom, because each is predicted from the unfiltered row above
// it.
constexpr int kDeflateLevel = 6;

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put_chunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t n) {
  put_u32(out, static_cast<std::uint32_t>(n));
  // An index rather than a pointer, since the inserts below may move the vector's storage. The CRC
  // starts here because it covers type and data but not the length.
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  if (n > 0) out.insert(out.end(), data, data + n);
  put_u32(out, static_cast<std::uint32_t>(libdeflate_crc32(0, out.data() + type_at, n + 4)));
}

// The sum of the filtered bytes read as signed, the usual measure of how well a row will deflate.
std::uint64_t cost(const std::uint8_t* row, std::size_t n) {
  std::uint64_t sum = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i total = zero;
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    // The smaller of v and 0 - v, as unsigned bytes, is the signed magnitude: 0xFF gives min(255,
    // 1) = 1, and 0x80 stays 128. The sum of absolute differences against zero then adds each half
    // of the vector into its own 64-bit lane.
    total = _mm_add_epi64(total, _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero));
  }
  sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(total)) +
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(total, total)));
#endif
  for (; i < n; ++i) sum += row[i] < 128 ? row[i] : 256 - row[i];
  return sum;
}

std::uint8_t paeth(int a, int b, int c) {
  // Distances of a + b - c from a, b and c, simplified. With a = 10, b = 20, c = 12 they are 8, 2
  // and 6, so b is predicted. Ties go to a, then b, as PNG decoders expect.
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : (pb <= pc ? b : c));
}

#if defined(__SSE2__)
__m128i load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
void store(std::uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
__m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
__m128i pick(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
// The Paeth prediction of eight bytes, in 16-bit lanes.
__m128i paeth8(__m128i a, __m128i b, __m128i c) {
  // Sixteen bits are needed because a + b - 2c runs from -510 to 510.
  const __m128i pa = abs16(_mm_sub_epi16(b, c)), pb = abs16(_mm_sub_epi16(a, c));
  const __m128i pc = abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
  const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
  // Testing a before b against the least distance settles ties exactly as paeth does, so vector
  // and scalar bytes agree.
  return pick(_mm_cmpeq_epi16(pa, least), a, pick(_mm_cmpeq_epi16(pb, least), b, c));
}
#endif

// Writes `cur` (n bytes, bpp a pixel; `up` the unfiltered row above, or zeros) filtered by
// type `f` into `out`: 16 bytes at a time where the processor can, the rest one by one.
void filter_row(int f, const std::uint8_t* cur, const std::uint8_t* up, std::size_t n, std::size_t bpp,
                std::uint8_t* out) {
  const std::size_t head = std::min(bpp, n);
  if (f == 0) {
    std::memcpy(out, cur, n);
    return;
  }
  // The first pixel has nothing on its left.
  for (std::size_t i = 0; i < head; ++i) {
    const int b = up[i];
    // With a and c taken as 0, Average halves b, and Paeth always comes out as b, so it shares
    // Up's branch.
    const int predicted = f == 1 ? 0 : f == 3 ? b >> 1 : b;
    out[i] = static_cast<std::uint8_t>(cur[i] - predicted);
  }
  std::size_t i = head;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    // Neighbours come from the unfiltered input, never from out, so 16 bytes can be done at once
    // even though they overlap the pixel to their left.
    const __m128i x = load(cur + i), a = load(cur + i - bpp), b = load(up + i);
    __m128i predicted;
    switch (f) {
      case 1: predicted = a; break;
      case 2: predicted = b; break;
      case 3:
        // _mm_avg_epu8 rounds up but PNG's Average rounds down, so 1 is taken off when a + b is
        // odd: 3 and 6 average to 5, corrected to 4.
        predicted = _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
        break;
      default: {
        const __m128i c = load(up + i - bpp);
        const __m128i low = paeth8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
        const __m128i high = paeth8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
        predicted = _mm_packus_epi16(low, high);
      }
    }
    store(out + i, _mm_sub_epi8(x, predicted));
  }
#endif
  for (; i < n; ++i) {
    const int a = cur[i - bpp], b = up[i], c = up[i - bpp];
    const int predicted = f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) >> 1 : paeth(a, b, c);
    // Differences wrap modulo 256, and the decoder's addition wraps back: 5 - 250 is stored as 11.
    out[i] = static_cast<std::uint8_t>(cur[i] - predicted);
  }
}

}  // namespace png_compact

Result<std::vector<std::uint8_t>> encode_png_compact(const Image& image) {
  using namespace png_compact;
  const std::uint32_t width = image.width, height = image.height;
  if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu) {
    return fail(fmt::format("picture of {} x {} pixels cannot be a PNG", width, height));
  }
  // Cannot wrap in 64 bits, because both sides were limited to 2^31 - 1 just above.
  const std::uint64_t needed = std::uint64_t{width} * height * 4;
  if (image.rgba.size() != needed) {
    return fail(fmt::format("picture of {} x {} pixels needs {} bytes, got {}", width, height, needed,
                            image.rgba.size()));
  }
  bool opaque = true;
  // One pixel that is not fully opaque keeps the alpha channel for the whole picture.
  for (std::size_t i = 3; i < image.rgba.size() && opaque; i += 4) opaque = image.rgba[i] == 255;
  const std::size_t bpp = opaque ? 3 : 4;
  const std::size_t stride = std::size_t{width} * bpp;

  std::vector<std::uint8_t> raw, zeros, cur, above;
  std::array<std::vector<std::uint8_t>, 5> tried;
  // Declared outside the try block so that the handler can free it.
  libdeflate_compressor* deflater = nullptr;
  std::vector<std::uint8_t> packed, out;
  try {
    raw.resize((stride + 1) * height);
    zeros.assign(stride, 0);
    cur.resize(stride);
    above.assign(stride, 0);
    for (auto& t : tried) t.resize(stride);
    for (std::uint32_t y = 0; y < height; ++y) {
      const std::uint8_t* src = image.rgba.data() + std::size_t{width} * 4 * y;
      if (opaque) {
        for (std::uint32_t x = 0; x < width; ++x) std::memcpy(cur.data() + std::size_t{x} * 3, src + std::size_t{x} * 4, 3);
      } else {
        std::memcpy(cur.data(), src, stride);
      }
      int best = 0;
      std::uint64_t best_cost = UINT64_MAX;
      for (int f = 0; f < 5; ++f) {
        filter_row(f, cur.data(), above.data(), stride, bpp, tried[f].data());
        const std::uint64_t c = cost(tried[f].data(), stride);
        // Strictly less, so a tie keeps the lower filter number; a row of zeros stays at None.
        if (c < best_cost) {
          best_cost = c;
          best = f;
        }
      }
      std::uint8_t* dst = raw.data() + (stride + 1) * y;
      dst[0] = static_cast<std::uint8_t>(best);
      std::memcpy(dst + 1, tried[best].data(), stride);
      // The unfiltered row becomes the next row's above; the old buffer is overwritten on the next
      // pass.
      std::swap(cur, above);
    }
    deflater = libdeflate_alloc_compressor(kDeflateLevel);
    if (deflater == nullptr) return fail(std::string("out of memory"));
    packed.resize(libdeflate_zlib_compress_bound(deflater, raw.size()));
    const std::size_t n = libdeflate_zlib_compress(deflater, raw.data(), raw.size(), packed.data(), packed.size());
    libdeflate_free_compressor(deflater);
    // Cleared because the appends below can still throw, and the handler would otherwise free it
    // twice.
    deflater = nullptr;
    // libdeflate returns 0 when the output does not fit. The upper bound is PNG's limit on a chunk
    // length, as the stream goes into a single IDAT.
    if (n == 0 || n > 0x7fffffffu) return fail(std::string("out of memory"));
    // The signature and the framing of three chunks, with IHDR's 13 bytes, take 57 bytes, so 64
    // spare bytes avoid a reallocation.
    out.reserve(n + 64);
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.insert(out.end(), std::begin(kSignature), std::end(kSignature));
    std::uint8_t header[13];
    for (int i = 0; i < 4; ++i) {
      header[i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
      header[4 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    header[8] = 8;
    // Colour type 2 is RGB and 6 is RGBA; this must agree with bpp, from which the row length was
    // computed.
    header[9] = opaque ? 2 : 6;
    header[10] = header[11] = header[12] = 0;
    put_chunk(out, "IHDR", header, sizeof header);
    put_chunk(out, "IDAT", packed.data(), n);
    put_chunk(out, "IEND", nullptr, 0);
  } catch (const std::bad_alloc&) {
    if (deflater != nullptr) libdeflate_free_compressor(deflater);
    return fail(std::string("out of memory"));
  }
  return out;
}

}  // namespace base
