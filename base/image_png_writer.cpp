// PNG writing: row filters, a deflate coder made for filtered pictures, and the chunks.
//
// Rendered slides are mostly flat areas, straight edges and gradients, with text and a few
// photos on top. Filtered, such a picture is long runs of repeated pixels and a minority of
// literal bytes. A general LZ77 coder spends most of its time hashing those runs; this one only
// looks for repeats of the pixel before (distance 4), which is where nearly all of a slide's
// redundancy lies, and codes runs and literals with Huffman codes made per block. That is many
// times faster than zlib's fastest level for files a few percent larger.
#include "base/image.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <libdeflate.h>

#include <fmt/format.h>

namespace base {

namespace {

// The processor's optional instructions, asked once: where it has them, the hot loops run in
// copies compiled for them (the same work, so the same bytes).
#if defined(__x86_64__) && defined(__GNUC__)
#define PNG_CPU_COPIES 1
#endif
std::atomic<bool> png_plain_loops{false};  // see png_writer_plain_loops
#if defined(PNG_CPU_COPIES)
bool png_cpu_has(bool (*ask)()) {
  __builtin_cpu_init();
  return ask();
}
bool png_has_bmi2() {
  static const bool has = png_cpu_has([] { return __builtin_cpu_supports("bmi2") != 0; });
  return has && !png_plain_loops.load(std::memory_order_relaxed);
}
bool png_has_avx2() {
  static const bool has = png_cpu_has([] { return __builtin_cpu_supports("avx2") != 0; });
  return has && !png_plain_loops.load(std::memory_order_relaxed);
}
#endif

// ---- Row filters -------------------------------------------------------------------------

std::uint8_t png_paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  const int pa = std::abs(int{b} - c), pb = std::abs(int{a} - c), pc = std::abs(int{a} + b - 2 * c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// A row's filter is chosen by the usual measure of how well a filtered row will compress, the
// sum of its bytes taken as signed values, estimated from every fourth group of 16 bytes: a
// quarter of the work of filtering the row four times, and on slides the same choice nearly
// always. SSE2 (every x86-64 has it) does 16 bytes at a time; scalar loops do the rest.
struct PngRowCosts {
  std::uint64_t none = 0, sub = 0, up = 0, paeth = 0;
};

enum PngFilter : std::uint8_t { kPngNone = 0, kPngSub = 1, kPngUp = 2, kPngPaeth = 4 };

std::uint64_t png_byte_cost(std::uint8_t v) { return v < 128 ? v : 256u - v; }

#if defined(__SSE2__)
std::uint64_t png_sad_signed(__m128i v) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i magnitude = _mm_min_epu8(v, _mm_sub_epi8(zero, v));
  const __m128i sums = _mm_sad_epu8(magnitude, zero);
  return static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

// |x - y| of unsigned bytes.
__m128i png_absdiff(__m128i x, __m128i y) { return _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x)); }
// All ones where x <= y (unsigned bytes).
__m128i png_le(__m128i x, __m128i y) { return _mm_cmpeq_epi8(_mm_min_epu8(x, y), x); }
__m128i png_select(__m128i mask, __m128i x, __m128i y) {
  return _mm_or_si128(_mm_and_si128(mask, x), _mm_andnot_si128(mask, y));
}

// Paeth predictions of 16 bytes from their left (a), above (b) and upper-left (c) neighbours,
// in bytes: pa = |b - c| and pb = |a - c|, and pc = |(b - c) + (a - c)| is pa + pb where the
// two differences have the same sign and |pa - pb| where they do not. Where pa + pb passes 255
// it saturates, which keeps every comparison below as it is (pc is then at least pa and pb).
[[gnu::always_inline]] inline __m128i png_paeth16(__m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i pa = png_absdiff(b, c), pb = png_absdiff(a, c);
  const __m128i b_le_c = _mm_cmpeq_epi8(_mm_subs_epu8(b, c), zero);
  const __m128i a_le_c = _mm_cmpeq_epi8(_mm_subs_epu8(a, c), zero);
  const __m128i same_sign = _mm_cmpeq_epi8(b_le_c, a_le_c);
  const __m128i pc = png_select(same_sign, _mm_adds_epu8(pa, pb), png_absdiff(pa, pb));
  const __m128i take_a = _mm_and_si128(png_le(pa, pb), png_le(pa, pc));
  return png_select(take_a, a, png_select(png_le(pb, pc), b, c));
}

__m128i png_load16(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

// The estimated cost of each filter for a row of `n` bytes.
[[gnu::always_inline]] inline PngRowCosts png_filter_costs(const std::uint8_t* row, const std::uint8_t* above, std::size_t n) {
  PngRowCosts cost;
#if defined(__SSE2__)
  if (n >= 20) {
    // Groups of 16 bytes from byte 4 on (every byte there has a left neighbour).
    for (std::size_t i = 4; i + 16 <= n; i += 64) {
      const __m128i x = png_load16(row + i), a = png_load16(row + i - 4);
      const __m128i b = png_load16(above + i), c = png_load16(above + i - 4);
      cost.none += png_sad_signed(x);
      cost.sub += png_sad_signed(_mm_sub_epi8(x, a));
      cost.up += png_sad_signed(_mm_sub_epi8(x, b));
      cost.paeth += png_sad_signed(_mm_sub_epi8(x, png_paeth16(a, b, c)));
    }
    return cost;
  }
#endif
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t a = i >= 4 ? row[i - 4] : 0, c = i >= 4 ? above[i - 4] : 0;
    cost.none += png_byte_cost(row[i]);
    cost.sub += png_byte_cost(static_cast<std::uint8_t>(row[i] - a));
    cost.up += png_byte_cost(static_cast<std::uint8_t>(row[i] - above[i]));
    cost.paeth += png_byte_cost(static_cast<std::uint8_t>(row[i] - png_paeth(a, above[i], c)));
  }
  return cost;
}

#if defined(__SSE2__)
// Red and blue of four pixels change places (bytes 0 and 2 of each 32-bit word).
[[gnu::always_inline]] inline __m128i png_swap_red_blue(__m128i px) {
  const __m128i green_alpha = _mm_set1_epi32(static_cast<int>(0xFF00FF00u)), low = _mm_set1_epi32(0xFF);
  return _mm_or_si128(_mm_and_si128(px, green_alpha),
                      _mm_or_si128(_mm_and_si128(_mm_srli_epi32(px, 16), low), _mm_slli_epi32(_mm_and_si128(px, low), 16)));
}
#endif

// Where byte `i` of a row goes: in place, or for rows of B, G, R, A pixels with red and blue
// changing places (each filter works on each byte and its neighbours of the same channel, so
// the filtered bytes of a row in either order are the same bytes, in that order).
template <bool kSwap>
constexpr std::size_t png_out_index(std::size_t i) {
  return kSwap && (i & 1) == 0 ? i ^ 2 : i;
}

#if defined(PNG_CPU_COPIES)
// The AVX2 forms of the predictions above, 32 bytes at a time.
[[gnu::target("avx2")]] inline __m256i png_absdiff32(__m256i x, __m256i y) {
  return _mm256_or_si256(_mm256_subs_epu8(x, y), _mm256_subs_epu8(y, x));
}
[[gnu::target("avx2")]] inline __m256i png_le32(__m256i x, __m256i y) {
  return _mm256_cmpeq_epi8(_mm256_min_epu8(x, y), x);
}
[[gnu::target("avx2")]] inline __m256i png_paeth32(__m256i a, __m256i b, __m256i c) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i pa = png_absdiff32(b, c), pb = png_absdiff32(a, c);
  const __m256i b_le_c = _mm256_cmpeq_epi8(_mm256_subs_epu8(b, c), zero);
  const __m256i a_le_c = _mm256_cmpeq_epi8(_mm256_subs_epu8(a, c), zero);
  const __m256i same_sign = _mm256_cmpeq_epi8(b_le_c, a_le_c);
  const __m256i pc = _mm256_blendv_epi8(png_absdiff32(pa, pb), _mm256_adds_epu8(pa, pb), same_sign);
  const __m256i take_a = _mm256_and_si256(png_le32(pa, pb), png_le32(pa, pc));
  return _mm256_blendv_epi8(_mm256_blendv_epi8(c, b, png_le32(pb, pc)), a, take_a);
}
[[gnu::target("avx2")]] inline __m256i png_load32(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
// Two groups of 16 bytes, 64 bytes apart, in one vector.
[[gnu::target("avx2")]] inline __m256i png_load16x2(const std::uint8_t* p) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(png_load16(p)), png_load16(p + 64), 1);
}
[[gnu::target("avx2")]] inline __m256i png_magnitudes32(__m256i v) {
  const __m256i zero = _mm256_setzero_si256();
  return _mm256_sad_epu8(_mm256_min_epu8(v, _mm256_sub_epi8(zero, v)), zero);
}
[[gnu::target("avx2")]] inline std::uint64_t png_sum64x4(__m256i v) {
  const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(s)) + static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
}

// png_filter_costs with two of its groups at a time: the same groups, so the same sums.
[[gnu::target("avx2")]] PngRowCosts png_filter_costs_wide(const std::uint8_t* row, const std::uint8_t* above,
                                                          std::size_t n) {
  if (n < 20) return png_filter_costs(row, above, n);
  __m256i none = _mm256_setzero_si256(), sub = none, up = none, paeth = none;
  std::size_t i = 4;
  for (; i + 64 + 16 <= n; i += 128) {
    const __m256i x = png_load16x2(row + i), a = png_load16x2(row + i - 4);
    const __m256i b = png_load16x2(above + i), c = png_load16x2(above + i - 4);
    none = _mm256_add_epi64(none, png_magnitudes32(x));
    sub = _mm256_add_epi64(sub, png_magnitudes32(_mm256_sub_epi8(x, a)));
    up = _mm256_add_epi64(up, png_magnitudes32(_mm256_sub_epi8(x, b)));
    paeth = _mm256_add_epi64(paeth, png_magnitudes32(_mm256_sub_epi8(x, png_paeth32(a, b, c))));
  }
  PngRowCosts cost{png_sum64x4(none), png_sum64x4(sub), png_sum64x4(up), png_sum64x4(paeth)};
  for (; i + 16 <= n; i += 64) {
    const __m128i x = png_load16(row + i), a = png_load16(row + i - 4);
    const __m128i b = png_load16(above + i), c = png_load16(above + i - 4);
    cost.none += png_sad_signed(x);
    cost.sub += png_sad_signed(_mm_sub_epi8(x, a));
    cost.up += png_sad_signed(_mm_sub_epi8(x, b));
    cost.paeth += png_sad_signed(_mm_sub_epi8(x, png_paeth16(a, b, c)));
  }
  return cost;
}

// The middle of png_apply_filter 32 bytes at a time, from byte `i` on; gives where it stopped.
template <PngFilter kType, bool kSwap>
[[gnu::target("avx2")]] std::size_t png_apply_filter_wide(const std::uint8_t* row, const std::uint8_t* above,
                                                          std::size_t i, std::size_t n, std::uint8_t* out) {
  const __m256i swap = _mm256_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15,  //
                                        2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
  for (; i + 32 <= n; i += 32) {
    const __m256i x = png_load32(row + i);
    __m256i filtered;
    if constexpr (kType == kPngNone) {
      filtered = x;
    } else if constexpr (kType == kPngSub) {
      filtered = _mm256_sub_epi8(x, png_load32(row + i - 4));
    } else if constexpr (kType == kPngUp) {
      filtered = _mm256_sub_epi8(x, png_load32(above + i));
    } else {
      filtered = _mm256_sub_epi8(x, png_paeth32(png_load32(row + i - 4), png_load32(above + i), png_load32(above + i - 4)));
    }
    if constexpr (kSwap) filtered = _mm256_shuffle_epi8(filtered, swap);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), filtered);
  }
  return i;
}
#endif

// Writes one row of `n` bytes filtered by None, Sub, Up or Paeth to `out`: one loop per filter,
// so that the choice is not made again every 16 bytes. With `kSwap` the row's pixels are B, G,
// R, A and `out` gets R, G, B, A.
template <PngFilter kType, bool kSwap, bool kWide>
[[gnu::always_inline]] inline void png_apply_filter(const std::uint8_t* row, const std::uint8_t* above, std::size_t n, std::uint8_t* out) {
  std::size_t i = 0;
  // The first pixel has no left neighbour: Sub keeps it, Paeth predicts the byte above.
  for (; i < 4 && i < n; ++i) {
    const std::uint8_t predicted = kType == kPngNone || kType == kPngSub ? 0 : above[i];
    out[png_out_index<kSwap>(i)] = static_cast<std::uint8_t>(row[i] - predicted);
  }
#if defined(PNG_CPU_COPIES)
  if constexpr (kWide) i = png_apply_filter_wide<kType, kSwap>(row, above, i, n, out);
#endif
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const __m128i x = png_load16(row + i);
    __m128i filtered;
    if constexpr (kType == kPngNone) {
      filtered = x;
    } else if constexpr (kType == kPngSub) {
      filtered = _mm_sub_epi8(x, png_load16(row + i - 4));
    } else if constexpr (kType == kPngUp) {
      filtered = _mm_sub_epi8(x, png_load16(above + i));
    } else {
      filtered = _mm_sub_epi8(x, png_paeth16(png_load16(row + i - 4), png_load16(above + i), png_load16(above + i - 4)));
    }
    if constexpr (kSwap) filtered = png_swap_red_blue(filtered);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), filtered);
  }
#endif
  for (; i < n; ++i) {
    std::uint8_t predicted = 0;
    if constexpr (kType == kPngSub) {
      predicted = row[i - 4];
    } else if constexpr (kType == kPngUp) {
      predicted = above[i];
    } else if constexpr (kType == kPngPaeth) {
      predicted = png_paeth(row[i - 4], above[i], above[i - 4]);
    }
    out[png_out_index<kSwap>(i)] = static_cast<std::uint8_t>(row[i] - predicted);
  }
}

// Filters one row of `n` bytes into `out` (a filter-type byte, then the row) with the one of
// None, Sub, Up and Paeth of least estimated cost, or returns false without writing anything
// when the row equals the one above (common on slides: Up makes it all zeros, which the coder
// takes as such). The first row is filtered against a row of zeros (`above` is then that row),
// where Up and Paeth equal None and Sub: it chooses between those. The estimate sums whole
// pixels, so it is the same for a row in either byte order.
template <bool kSwap, bool kWide>
[[gnu::always_inline]] inline bool png_filter_row_body(const std::uint8_t* row, const std::uint8_t* above, bool first,
                                                       std::size_t n, std::uint8_t* out) {
  if (!first && std::memcmp(row, above, n) == 0) return false;
  PngRowCosts cost;
#if defined(PNG_CPU_COPIES)
  if constexpr (kWide) cost = png_filter_costs_wide(row, above, n);
#endif
  if constexpr (!kWide) cost = png_filter_costs(row, above, n);
  std::uint64_t best_cost = cost.none;
  PngFilter best = kPngNone;
  if (cost.sub < best_cost) best_cost = cost.sub, best = kPngSub;
  if (!first && cost.up < best_cost) best_cost = cost.up, best = kPngUp;
  if (!first && cost.paeth < best_cost) best_cost = cost.paeth, best = kPngPaeth;
  out[0] = best;
  switch (best) {
    case kPngNone:
      if constexpr (kSwap) {
        png_apply_filter<kPngNone, true, kWide>(row, above, n, out + 1);
      } else {
        std::memcpy(out + 1, row, n);
      }
      break;
    case kPngSub: png_apply_filter<kPngSub, kSwap, kWide>(row, above, n, out + 1); break;
    case kPngUp: png_apply_filter<kPngUp, kSwap, kWide>(row, above, n, out + 1); break;
    case kPngPaeth: png_apply_filter<kPngPaeth, kSwap, kWide>(row, above, n, out + 1); break;
  }
  return true;
}

template <bool kSwap>
bool png_filter_row_plain(const std::uint8_t* row, const std::uint8_t* above, bool first, std::size_t n,
                          std::uint8_t* out) {
  return png_filter_row_body<kSwap, false>(row, above, first, n, out);
}
#if defined(PNG_CPU_COPIES)
// The same work with AVX2: 32 bytes at a time, and the 16-byte steps in its three-operand
// encoding, which spares the register copies that Paeth's predictions otherwise take.
template <bool kSwap>
[[gnu::target("avx2")]] bool png_filter_row_avx2(const std::uint8_t* row, const std::uint8_t* above, bool first,
                                                 std::size_t n, std::uint8_t* out) {
  return png_filter_row_body<kSwap, true>(row, above, first, n, out);
}
#endif

template <bool kSwap>
bool png_filter_row(const std::uint8_t* row, const std::uint8_t* above, bool first, std::size_t n,
                    std::uint8_t* out) {
#if defined(PNG_CPU_COPIES)
  if (png_has_avx2()) return png_filter_row_avx2<kSwap>(row, above, first, n, out);
#endif
  return png_filter_row_plain<kSwap>(row, above, first, n, out);
}

// ---- Premultiplied alpha -----------------------------------------------------------------

// Whether every pixel of a row of `n` bytes is opaque: its words ANDed together, 16 bytes at a
// time with SSE2.
bool png_row_opaque(const std::uint8_t* row, std::size_t n) {
  std::size_t i = 0;
  std::uint32_t all = 0xFFFFFFFFu;
#if defined(__SSE2__)
  __m128i acc = _mm_set1_epi8(-1);
  for (; i + 16 <= n; i += 16) acc = _mm_and_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)));
  acc = _mm_and_si128(acc, _mm_srli_si128(acc, 8));
  acc = _mm_and_si128(acc, _mm_srli_si128(acc, 4));
  all = static_cast<std::uint32_t>(_mm_cvtsi128_si32(acc));
#endif
  for (; i + 4 <= n; i += 4) {
    std::uint32_t word;
    std::memcpy(&word, row + i, 4);
    all &= word;
  }
  return (all >> 24) == 0xFF;  // little-endian: alpha is the top byte
}

// A row of premultiplied pixels in straight alpha: each colour divided by its alpha, rounded,
// at most 255. Opaque and fully transparent pixels stay as they are.
void png_unpremultiply_row(const std::uint8_t* row, std::size_t n, std::uint8_t* out) {
  for (std::size_t i = 0; i + 4 <= n; i += 4) {
    const unsigned a = row[i + 3];
    if (a == 0 || a == 255) {
      std::memcpy(out + i, row + i, 4);
      continue;
    }
    for (std::size_t c = 0; c < 3; ++c) out[i + c] = static_cast<std::uint8_t>(std::min(255u, (row[i + c] * 255u + a / 2) / a));
    out[i + 3] = static_cast<std::uint8_t>(a);
  }
}

// ---- Adler-32 (RFC 1950) -----------------------------------------------------------------

// libdeflate's Adler-32 picks the widest vectors the processor has at run time; zlib's takes a
// byte at a time, which costs more than coding a flat slide.
std::uint32_t png_adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t n) {
  return n == 0 ? adler : libdeflate_adler32(adler, data, n);
}

// The Adler-32 after `n` more zero bytes: s1 stays, s2 grows by n s1.
std::uint32_t png_adler32_zeros(std::uint32_t adler, std::size_t n) {
  constexpr std::uint64_t kMod = 65521;
  const std::uint64_t s1 = adler & 0xFFFF, s2 = adler >> 16;
  return static_cast<std::uint32_t>((s2 + n % kMod * s1) % kMod << 16 | s1);
}

// ---- Deflate (RFC 1951) ------------------------------------------------------------------

// Bits go out least significant first, as deflate packs them. Up to 63 bits wait in a 64-bit
// word: `add` puts bits in without writing anything, and `drain` stores the whole word and
// moves on by the whole bytes in it, so that a hot loop adds two codes and drains once without
// a branch. `drain` needs 8 bytes of room at `at`, which the owner of the buffer keeps. Hot
// loops copy the writer into a local and back, so that its fields stay in registers while bytes
// are stored.
struct PngBits {
  std::uint8_t* at = nullptr;  // where the next whole byte goes
  std::uint64_t acc = 0;       // the bits not yet stored, `filled` of them
  unsigned filled = 0;

  // Up to 32 bits; at most 63 may wait.
  void add(std::uint32_t bits, unsigned count) {
    acc |= std::uint64_t{bits} << filled;
    filled += count;
  }
  void drain() {
    static_assert(std::endian::native == std::endian::little);  // the first bits first
    std::memcpy(at, &acc, 8);
    at += filled >> 3;
    acc >>= filled & ~7u;
    filled &= 7;
  }
  void put(std::uint32_t bits, unsigned count) {
    add(bits, count);
    drain();
  }
  // Pads with zero bits to a whole byte.
  void align_to_byte() { filled = (filled + 7) & ~7u; }
};

// Code lengths of a Huffman code for `freq`, none longer than `limit`. Symbols of frequency 0
// get length 0, except that at least two symbols always get a code, so that every code is
// complete (some decoders refuse a code of one symbol). A code that comes out too deep is made
// again from halved frequencies, which flattens the tree until it fits.
void png_huffman_lengths(const std::uint32_t* freq, std::size_t n, unsigned limit, std::uint8_t* lengths) {
  std::array<std::uint32_t, 288> f{};
  std::copy(freq, freq + n, f.begin());
  std::size_t used = static_cast<std::size_t>(std::count_if(f.begin(), f.begin() + n, [](auto v) { return v != 0; }));
  for (std::size_t s = 0; used < 2 && s < n; ++s) {
    if (f[s] == 0) f[s] = 1, ++used;
  }
  for (;;) {
    // Leaves sorted by frequency, then internal nodes in the order they are made (their
    // frequencies rise too): the two smallest are always at the front of one of the two.
    std::array<std::uint16_t, 288> leaf{};
    std::size_t m = 0;
    for (std::size_t s = 0; s < n; ++s) {
      if (f[s] != 0) leaf[m++] = static_cast<std::uint16_t>(s);
    }
    std::stable_sort(leaf.begin(), leaf.begin() + m, [&](auto a, auto b) { return f[a] < f[b]; });
    std::array<std::uint64_t, 2 * 288> weight{};
    std::array<std::uint16_t, 2 * 288> parent{};
    for (std::size_t i = 0; i < m; ++i) weight[i] = f[leaf[i]];
    std::size_t next_leaf = 0, next_node = m;
    const auto take = [&](std::size_t made) {
      if (next_leaf < m && (next_node >= made || weight[next_leaf] <= weight[next_node])) return next_leaf++;
      return next_node++;
    };
    for (std::size_t made = m; made < 2 * m - 1; ++made) {
      const std::size_t a = take(made), b = take(made);
      weight[made] = weight[a] + weight[b];
      parent[a] = parent[b] = static_cast<std::uint16_t>(made);
    }
    // Parents come after their children: depths follow from the root down.
    std::array<std::uint8_t, 2 * 288> depth{};
    unsigned deepest = 0;
    for (std::size_t i = 2 * m - 2; i-- > 0;) {
      depth[i] = static_cast<std::uint8_t>(depth[parent[i]] + 1);
      deepest = std::max<unsigned>(deepest, depth[i]);
    }
    if (deepest <= limit) {
      std::fill(lengths, lengths + n, std::uint8_t{0});
      for (std::size_t i = 0; i < m; ++i) lengths[leaf[i]] = depth[i];
      return;
    }
    for (std::size_t s = 0; s < n; ++s) {
      if (f[s] != 0) f[s] = std::max<std::uint32_t>(1, f[s] / 2);
    }
  }
}

// The canonical codes of RFC 1951 3.2.2 for the lengths, bit-reversed for the writer.
void png_huffman_codes(const std::uint8_t* lengths, std::size_t n, std::uint16_t* codes) {
  std::array<std::uint16_t, 16> count{}, next{};
  for (std::size_t s = 0; s < n; ++s) ++count[lengths[s]];
  count[0] = 0;
  for (unsigned bits = 1, code = 0; bits < 16; ++bits) {
    code = (code + count[bits - 1]) << 1;
    next[bits] = static_cast<std::uint16_t>(code);
  }
  for (std::size_t s = 0; s < n; ++s) {
    const unsigned len = lengths[s];
    if (len == 0) continue;
    unsigned code = next[len]++, reversed = 0;
    for (unsigned i = 0; i < len; ++i, code >>= 1) reversed = reversed << 1 | (code & 1);
    codes[s] = static_cast<std::uint16_t>(reversed);
  }
}

// Length symbols 257..285 with their extra bits, for every match length 3..258.
struct PngLengthCode {
  std::uint16_t symbol;
  std::uint8_t extra_bits;
  std::uint8_t extra;
};
constexpr std::array<PngLengthCode, 259> png_length_codes() {
  constexpr std::uint16_t base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr std::uint8_t bits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  std::array<PngLengthCode, 259> table{};
  for (unsigned code = 0; code < 29; ++code) {
    const unsigned last = code == 28 ? 258 : base[code] + (1u << bits[code]) - 1;
    for (unsigned len = base[code]; len <= last && len <= 258; ++len) {
      // 258 has a code of its own (285), not 227 + 31 with 284.
      if (len == 258 && code != 28) continue;
      table[len] = {static_cast<std::uint16_t>(257 + code), bits[code], static_cast<std::uint8_t>(len - base[code])};
    }
  }
  return table;
}
constexpr std::array<PngLengthCode, 259> kPngLengthCodes = png_length_codes();

// Every match is a repeat of the pixel before: distance 4, distance code 3.
constexpr unsigned kPngDistanceSymbol = 3;
constexpr unsigned kPngMinMatch = 3, kPngMaxMatch = 258;
constexpr unsigned kPngEndOfBlock = 256;
// Tokens per block: enough that the code tables cost little, few enough that the codes follow
// the picture from flat areas to photos.
constexpr std::size_t kPngBlockTokens = std::size_t{1} << 16;

// The most bytes a block takes: its header, well under 1 KiB, and tokens of at most 21 bits,
// with the 8 bytes `PngBits::drain` stores past its position.
constexpr std::size_t png_block_bytes(std::size_t tokens) { return 1024 + tokens * 3 + 8; }

// The tokens' bits, two tokens at a time: their codes are joined first, so that only one shift
// waits on the bits already waiting; at most 42 bits on top of at most 7, then one store. The
// writer stays in registers throughout.
[[gnu::always_inline]] inline void png_put_tokens_body(PngBits& bits, const std::uint16_t* tokens, std::size_t n,
                                                       const std::uint32_t* token_bits) {
  constexpr std::uint32_t kBitsMask = 0xFFFFFF;
  std::uint8_t* at = bits.at;
  std::uint64_t acc = bits.acc;
  unsigned filled = bits.filled;
  std::size_t t = 0;
  for (; t + 2 <= n; t += 2) {
    const std::uint32_t first = token_bits[tokens[t]], second = token_bits[tokens[t + 1]];
    const unsigned first_count = first >> 24;
    const std::uint64_t pair = (first & kBitsMask) | std::uint64_t{second & kBitsMask} << first_count;
    acc |= pair << filled;
    filled += first_count + (second >> 24);
    std::memcpy(at, &acc, 8);
    at += filled >> 3;
    acc >>= filled & ~7u;
    filled &= 7;
  }
  bits.at = at;
  bits.acc = acc;
  bits.filled = filled;
  if (t < n) bits.put(token_bits[tokens[t]] & kBitsMask, token_bits[tokens[t]] >> 24);
}

void png_put_tokens_plain(PngBits& bits, const std::uint16_t* tokens, std::size_t n, const std::uint32_t* token_bits) {
  png_put_tokens_body(bits, tokens, n, token_bits);
}
#if defined(PNG_CPU_COPIES)
// Shifts by a variable count without touching the flags: one instruction in place of three.
[[gnu::target("bmi2")]] void png_put_tokens_bmi2(PngBits& bits, const std::uint16_t* tokens, std::size_t n,
                                                 const std::uint32_t* token_bits) {
  png_put_tokens_body(bits, tokens, n, token_bits);
}
#endif

void png_put_tokens(PngBits& bits, const std::uint16_t* tokens, std::size_t n, const std::uint32_t* token_bits) {
#if defined(PNG_CPU_COPIES)
  if (png_has_bmi2()) return png_put_tokens_bmi2(bits, tokens, n, token_bits);
#endif
  png_put_tokens_plain(bits, tokens, n, token_bits);
}

#if defined(__SSE2__)
// A step of literals: how many bytes from here on go as literals before a repeat of at least 3
// bytes of the byte four before begins (`repeat_follows`), or all that the step looked at. The
// bytes go to `tokens` as 16-bit tokens, all that were looked at; the count says how many count.
struct PngLiterals {
  unsigned count;
  bool repeat_follows;
};
[[gnu::always_inline]] inline PngLiterals png_literals16(const std::uint8_t* p, std::uint16_t* tokens) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 4));
  const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, before)));
  const unsigned starts = same & same >> 1 & same >> 2 & 0x3FFF;
  const __m128i zero = _mm_setzero_si128();
  _mm_storeu_si128(reinterpret_cast<__m128i*>(tokens), _mm_unpacklo_epi8(x, zero));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(tokens + 8), _mm_unpackhi_epi8(x, zero));
  return {starts == 0 ? 14u : static_cast<unsigned>(std::countr_zero(starts)), starts != 0};
}
#endif
#if defined(PNG_CPU_COPIES)
[[gnu::target("avx2")]] inline PngLiterals png_literals32(const std::uint8_t* p, std::uint16_t* tokens) {
  const __m256i x = png_load32(p), before = png_load32(p - 4);
  const auto same = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, before)));
  const std::uint32_t starts = same & same >> 1 & same >> 2 & 0x3FFFFFFFu;
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(tokens), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(x)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(tokens + 16), _mm256_cvtepu8_epi16(_mm256_extracti128_si256(x, 1)));
  return {starts == 0 ? 30u : static_cast<unsigned>(std::countr_zero(starts)), starts != 0};
}
// How many bytes from `i` on (at most `max`) repeat the byte four before them, 32 at a time.
[[gnu::target("avx2")]] inline std::size_t png_repeat_length_wide(const std::uint8_t* data, std::size_t i,
                                                                  std::size_t max) {
  std::size_t k = 0;
  for (; k + 32 <= max; k += 32) {
    const auto same = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(png_load32(data + i + k), png_load32(data + i + k - 4))));
    if (same != 0xFFFFFFFFu) return k + static_cast<std::size_t>(std::countr_one(same));
  }
  for (; k + 16 <= max; k += 16) {
    const auto same = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(png_load16(data + i + k), png_load16(data + i + k - 4))));
    if (same != 0xFFFF) return k + static_cast<std::size_t>(std::countr_one(same));
  }
  while (k < max && data[i + k] == data[i + k - 4]) ++k;
  return k;
}
#endif

// A zlib stream (RFC 1950) of dynamic-Huffman deflate blocks, fed a filtered row at a time.
// Matches never reach back into an earlier row, so each row is coded on its own.
class PngDeflater {
 public:
  explicit PngDeflater(std::vector<std::uint8_t>& out)
      : out_(out),
        buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kPngBufferBytes)),
        tokens_(std::make_unique_for_overwrite<std::uint16_t[]>(kPngBlockTokens + kPngTokenSlack)) {
    bits_.at = buffer_.get();
    // CMF 0x78: deflate with a 32 KiB window; FLG 0x01: the fastest-level hint and check bits.
    bits_.put(0x0178, 16);
  }

  void add(const std::uint8_t* data, std::size_t n) {
    adler_ = png_adler32(adler_, data, n);
#if defined(PNG_CPU_COPIES)
    if (png_has_avx2()) return add_tokens_avx2(data, n);
#endif
    add_tokens_plain(data, n);
  }

  void add_tokens_plain(const std::uint8_t* data, std::size_t n) { add_tokens<false>(data, n); }
#if defined(PNG_CPU_COPIES)
  [[gnu::target("avx2")]] void add_tokens_avx2(const std::uint8_t* data, std::size_t n) { add_tokens<true>(data, n); }
#endif

  // The tokens of `n` bytes: repeats of the byte four before of at least 3 bytes, and literals.
  // A block ends after exactly kPngBlockTokens tokens, so that the blocks, and the bytes, are
  // the same whichever copy of the loop made them.
  template <bool kWide>
  [[gnu::always_inline]] void add_tokens(const std::uint8_t* data, std::size_t n) {
    std::size_t i = 0;
    for (; i < n && i < 4; ++i) push(data[i]);
    while (i < n) {
      if (count_ >= kPngBlockTokens) write_block(false);
#if defined(__SSE2__)
      // Literals go 14 (or with AVX2 30) at a time until a repeat of at least 3 bytes begins.
      if (i + 16 <= n) {
        PngLiterals step;
#if defined(PNG_CPU_COPIES)
        if constexpr (kWide) {
          step = i + 32 <= n ? png_literals32(data + i, tokens_.get() + count_) : png_literals16(data + i, tokens_.get() + count_);
        }
#endif
        if constexpr (!kWide) step = png_literals16(data + i, tokens_.get() + count_);
        const std::size_t room = kPngBlockTokens - count_;
        if (step.count > room) step = {static_cast<unsigned>(room), false};
        count_ += step.count;
        i += step.count;
        if (!step.repeat_follows) continue;
        if (count_ >= kPngBlockTokens) write_block(false);
      }
#endif
      std::size_t run = 0;
#if defined(PNG_CPU_COPIES)
      if constexpr (kWide) run = png_repeat_length_wide(data, i, std::min<std::size_t>(n - i, kPngMaxMatch));
#endif
      if constexpr (!kWide) run = repeat_length(data, i, std::min<std::size_t>(n - i, kPngMaxMatch));
      if (run >= kPngMinMatch) {
        tokens_[count_++] = static_cast<std::uint16_t>(256 + run);
        i += run;
      } else {
        tokens_[count_++] = data[i];
        ++i;
      }
    }
  }

  // A row equal to the one above, coded without being written out: filter type Up and `n`
  // zero bytes, the first pixel's as literals and the rest as repeats.
  void add_unchanged_row(std::size_t n) {
    constexpr std::uint8_t kUp = kPngUp;
    adler_ = png_adler32_zeros(png_adler32(adler_, &kUp, 1), n);
    push(kUp);
    const std::size_t head = std::min<std::size_t>(n, 4);
    for (std::size_t k = 0; k < head; ++k) push(0);
    std::size_t left = n - head;
    for (; left >= kPngMinMatch; left -= std::min<std::size_t>(left, kPngMaxMatch)) {
      push(static_cast<std::uint16_t>(256 + std::min<std::size_t>(left, kPngMaxMatch)));
    }
    for (; left > 0; --left) push(0);
  }

  // The last block and the Adler-32 of everything added.
  void finish() {
    write_block(true);
    bits_.align_to_byte();
    reserve(16);
    for (int shift = 24; shift >= 0; shift -= 8) bits_.put((adler_ >> shift) & 0xFF, 8);
    hand_over();
  }

 private:
  // Tokens written past the count by the 32-wide literal stores.
  static constexpr std::size_t kPngTokenSlack = 32;
  // The bits are written into a buffer of a block's size, which stays in cache, and handed to
  // `out` when the next block needs the room.
  static constexpr std::size_t kPngBufferBytes = png_block_bytes(kPngBlockTokens + kPngTokenSlack);

  void hand_over() {
    out_.insert(out_.end(), buffer_.get(), bits_.at);
    bits_.at = buffer_.get();
  }
  void reserve(std::size_t bytes) {
    if (static_cast<std::size_t>(bits_.at - buffer_.get()) + bytes > kPngBufferBytes) hand_over();
  }

  void push(std::uint16_t token) {
    if (count_ >= kPngBlockTokens) write_block(false);
    tokens_[count_++] = token;
  }

  // How many bytes from `i` on (at most `max`) repeat the byte four before them.
  [[gnu::always_inline]] static std::size_t repeat_length(const std::uint8_t* data, std::size_t i, std::size_t max) {
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; k + 16 <= max; k += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + k));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + k - 4));
      const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, before)));
      if (same != 0xFFFF) return k + static_cast<std::size_t>(std::countr_one(same));
    }
#endif
    while (k + 8 <= max) {
      std::uint64_t a = 0, b = 0;
      std::memcpy(&a, data + i + k, 8);
      std::memcpy(&b, data + i + k - 4, 8);
      if (a != b) return k + static_cast<std::size_t>(std::countr_zero(a ^ b) / 8);
      k += 8;
    }
    while (k < max && data[i + k] == data[i + k - 4]) ++k;
    return k;
  }

  void write_block(bool last) {
    const std::uint16_t* tokens = tokens_.get();
    // Counted in four tables, so that runs of one symbol do not wait on their own counts.
    std::array<std::array<std::uint32_t, 515>, 4> counts{};
    std::size_t t = 0;
    for (; t + 4 <= count_; t += 4) {
      ++counts[0][tokens[t]];
      ++counts[1][tokens[t + 1]];
      ++counts[2][tokens[t + 2]];
      ++counts[3][tokens[t + 3]];
    }
    for (; t < count_; ++t) ++counts[0][tokens[t]];
    std::array<std::uint32_t, 286> freq{};
    for (unsigned token = 0; token < 515; ++token) {
      const std::uint32_t n = counts[0][token] + counts[1][token] + counts[2][token] + counts[3][token];
      if (n != 0) freq[token < 256 ? token : kPngLengthCodes[token - 256].symbol] += n;
    }
    freq[kPngEndOfBlock] = 1;
    std::array<std::uint8_t, 286> lit_len{};
    png_huffman_lengths(freq.data(), freq.size(), 15, lit_len.data());
    std::array<std::uint16_t, 286> lit_code{};
    png_huffman_codes(lit_len.data(), lit_len.size(), lit_code.data());
    // Each match length as one run of bits: its symbol's code, the extra bits and the distance
    // (code 3 is the second of the two one-bit distance codes): at most 15 + 5 + 1 bits.
    // Every token's bits, with their count in the top byte: a literal's code, or a match's
    // length code, extra bits and distance code as one run.
    std::array<std::uint32_t, 256 + kPngMaxMatch + 1> token_bits{};
    for (unsigned token = 0; token < 256; ++token) token_bits[token] = lit_code[token] | std::uint32_t{lit_len[token]} << 24;
    for (unsigned len = kPngMinMatch; len <= kPngMaxMatch; ++len) {
      const PngLengthCode& lc = kPngLengthCodes[len];
      const unsigned code_bits = lit_len[lc.symbol], count = code_bits + lc.extra_bits + 1;
      token_bits[256 + len] = lit_code[lc.symbol] | std::uint32_t{lc.extra} << code_bits |
                              1u << (code_bits + lc.extra_bits) | count << 24;
    }

    reserve(png_block_bytes(count_));
    bits_.put(last ? 1 : 0, 1);
    bits_.put(2, 2);  // dynamic Huffman codes
    write_code_lengths(lit_len);
    png_put_tokens(bits_, tokens, count_, token_bits.data());
    bits_.put(lit_code[kPngEndOfBlock], lit_len[kPngEndOfBlock]);
    count_ = 0;
  }

  // The block header after its type: the literal/length code's lengths and the distance
  // code's (codes 0 and 3 of one bit each, so that the code is complete), run-length coded
  // with symbols 16 to 18 and themselves Huffman coded.
  void write_code_lengths(const std::array<std::uint8_t, 286>& lit_len) {
    std::size_t hlit = 286;
    while (hlit > 257 && lit_len[hlit - 1] == 0) --hlit;
    constexpr std::size_t hdist = kPngDistanceSymbol + 1;
    std::array<std::uint8_t, 286 + hdist> all{};
    std::copy(lit_len.begin(), lit_len.begin() + static_cast<std::ptrdiff_t>(hlit), all.begin());
    all[hlit] = 1;
    all[hlit + kPngDistanceSymbol] = 1;
    const std::size_t total = hlit + hdist;

    // Symbol and extra value of each run-length step.
    struct Step {
      std::uint8_t symbol, extra;
    };
    std::array<Step, 286 + hdist> steps{};
    std::size_t count = 0;
    for (std::size_t i = 0; i < total;) {
      const std::uint8_t len = all[i];
      std::size_t run = 1;
      while (i + run < total && all[i + run] == len) ++run;
      if (len == 0 && run >= 11) {
        run = std::min<std::size_t>(run, 138);
        steps[count++] = {18, static_cast<std::uint8_t>(run - 11)};
      } else if (len == 0 && run >= 3) {
        steps[count++] = {17, static_cast<std::uint8_t>(run - 3)};
      } else if (len != 0 && run >= 4) {
        run = std::min<std::size_t>(run, 7);  // the length itself, then 3 to 6 repeats of it
        steps[count++] = {len, 0};
        steps[count++] = {16, static_cast<std::uint8_t>(run - 4)};
      } else {
        run = 1;
        steps[count++] = {len, 0};
      }
      i += run;
    }
    std::array<std::uint32_t, 19> freq{};
    for (std::size_t s = 0; s < count; ++s) ++freq[steps[s].symbol];
    std::array<std::uint8_t, 19> cl_len{};
    png_huffman_lengths(freq.data(), freq.size(), 7, cl_len.data());
    std::array<std::uint16_t, 19> cl_code{};
    png_huffman_codes(cl_len.data(), cl_len.size(), cl_code.data());
    static constexpr std::uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::size_t hclen = 19;
    while (hclen > 4 && cl_len[kOrder[hclen - 1]] == 0) --hclen;

    bits_.put(static_cast<std::uint32_t>(hlit - 257), 5);
    bits_.put(static_cast<std::uint32_t>(hdist - 1), 5);
    bits_.put(static_cast<std::uint32_t>(hclen - 4), 4);
    for (std::size_t i = 0; i < hclen; ++i) bits_.put(cl_len[kOrder[i]], 3);
    static constexpr std::uint8_t kExtraBits[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
    for (std::size_t s = 0; s < count; ++s) {
      const Step step = steps[s];
      bits_.put(cl_code[step.symbol], cl_len[step.symbol]);
      if (kExtraBits[step.symbol] != 0) bits_.put(step.extra, kExtraBits[step.symbol]);
    }
  }

  std::vector<std::uint8_t>& out_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  PngBits bits_;
  std::unique_ptr<std::uint16_t[]> tokens_;  // a literal byte, or 256 + the length of a repeat
  std::size_t count_ = 0;
  std::uint32_t adler_ = 1;
};

// ---- Chunks --------------------------------------------------------------------------------

void png_put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                             static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  out.insert(out.end(), b, b + 4);
}

// Appends one chunk: length, type, data and the CRC over type and data.
void png_put_chunk(std::vector<std::uint8_t>& out, const char (&type)[5], const std::uint8_t* data, std::size_t n) {
  png_put_u32(out, static_cast<std::uint32_t>(n));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type, type + 4);
  if (n != 0) out.insert(out.end(), data, data + n);
  png_put_u32(out, static_cast<std::uint32_t>(libdeflate_crc32(0, out.data() + type_at, n + 4)));
}

// IDAT chunks hold at most this many bytes (a chunk length must stay below 2^31).
constexpr std::size_t kPngIdatBytes = std::size_t{1} << 30;

}  // namespace

void png_writer_plain_loops(bool on) { png_plain_loops.store(on, std::memory_order_relaxed); }

Result<std::vector<std::uint8_t>> encode_png(std::uint32_t width, std::uint32_t height,
                                             std::span<const std::uint8_t> rgba, PngAlpha alpha, PngOrder order) {
  const std::uint64_t needed = std::uint64_t{width} * height * 4;
  if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
    return fail(fmt::format("picture of {} x {} pixels cannot be a PNG", width, height));
  }
  if (needed != rgba.size()) {
    return fail(fmt::format("picture of {} x {} pixels needs {} bytes, got {}", width, height, needed, rgba.size()));
  }
  try {
    const std::size_t stride = std::size_t{width} * 4;
    std::vector<std::uint8_t> out;
    out.reserve((stride + 1) * height / 8 + 1024);
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    out.insert(out.end(), kSignature, kSignature + 8);
    std::uint8_t header[13] = {};
    for (int i = 0; i < 4; ++i) {
      header[i] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
      header[4 + i] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    header[8] = 8;  // bits per sample
    header[9] = 6;  // RGBA; compression, filter method and interlacing stay 0
    png_put_chunk(out, "IHDR", header, sizeof header);

    // The zlib stream goes straight after the IDAT chunk's length and type, which are filled in
    // once its size is known. The row buffer is left uninitialised: each row is written before
    // it is coded.
    const std::size_t idat_at = out.size();
    out.resize(idat_at + 8);
    {
      const std::vector<std::uint8_t> zero_row(stride, 0);  // what the first row is filtered against
      auto filtered = std::make_unique_for_overwrite<std::uint8_t[]>(stride + 1);
      // Premultiplied rows with a translucent pixel are made straight in one of two rows, in
      // turn, so that the row above stays at hand for the filters; opaque rows are used as
      // they are.
      std::unique_ptr<std::uint8_t[]> straight;
      if (alpha == PngAlpha::premultiplied) straight = std::make_unique_for_overwrite<std::uint8_t[]>(2 * stride);
      PngDeflater deflater(out);
      const std::uint8_t* above = zero_row.data();
      for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = rgba.data() + stride * y;
        if (straight && !png_row_opaque(row, stride)) {
          std::uint8_t* made = straight.get() + stride * (y & 1);
          png_unpremultiply_row(row, stride, made);
          row = made;
        }
        const bool changed = order == PngOrder::bgra ? png_filter_row<true>(row, above, y == 0, stride, filtered.get())
                                                     : png_filter_row<false>(row, above, y == 0, stride, filtered.get());
        if (changed) {
          deflater.add(filtered.get(), stride + 1);
        } else {
          deflater.add_unchanged_row(stride);
        }
        above = row;
      }
      deflater.finish();
    }
    const std::size_t zlib_size = out.size() - idat_at - 8;
    if (zlib_size <= kPngIdatBytes) {
      for (int i = 0; i < 4; ++i) out[idat_at + i] = static_cast<std::uint8_t>(zlib_size >> (24 - 8 * i));
      std::memcpy(out.data() + idat_at + 4, "IDAT", 4);
      png_put_u32(out, static_cast<std::uint32_t>(libdeflate_crc32(0, out.data() + idat_at + 4, zlib_size + 4)));
    } else {
      // Beyond what one chunk may hold: the stream is cut into several.
      const std::vector<std::uint8_t> zlib(out.begin() + static_cast<std::ptrdiff_t>(idat_at + 8), out.end());
      out.resize(idat_at);
      for (std::size_t at = 0; at < zlib_size; at += kPngIdatBytes) {
        png_put_chunk(out, "IDAT", zlib.data() + at, std::min(kPngIdatBytes, zlib_size - at));
      }
    }
    png_put_chunk(out, "IEND", nullptr, 0);
    return out;
  } catch (const std::bad_alloc&) {
    return fail(std::string("out of memory"));
  }
}

}  // namespace base
