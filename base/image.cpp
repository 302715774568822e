#include "base/image.h"

#include <png.h>
#include <jpeglib.h>
#include <gif_lib.h>
#include <webp/decode.h>
#include <webp/demux.h>
#include <tiffio.h>
#include <libdeflate.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>
#include <csetjmp>
#include <cstring>
#include <new>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/num.h"

namespace base {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> magic) {
  if (bytes.size() < magic.size()) return false;
  return std::memcmp(bytes.data(), magic.begin(), magic.size()) == 0;
}

// The picture's byte count when it fits the limit (64-bit: width x height x 4 cannot wrap).
std::optional<std::uint64_t> decoded_bytes(std::uint32_t width, std::uint32_t height, const DecodeLimits& limits) {
  const std::uint64_t bytes = std::uint64_t{width} * height * 4;
  if (bytes > limits.max_bytes) return std::nullopt;
  return bytes;
}

}  // namespace

ImageFormat sniff_image_format(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::png;
  if (starts_with(bytes, {0xFF, 0xD8, 0xFF})) return ImageFormat::jpeg;
  if (starts_with(bytes, {'G', 'I', 'F', '8'})) return ImageFormat::gif;
  if (bytes.size() >= 12 && starts_with(bytes, {'R', 'I', 'F', 'F'}) &&
      std::memcmp(bytes.data() + 8, "WEBP", 4) == 0) {
    return ImageFormat::webp;
  }
  if (starts_with(bytes, {'I', 'I', 42, 0}) || starts_with(bytes, {'M', 'M', 0, 42})) return ImageFormat::tiff;
  return ImageFormat::unknown;
}

namespace {

std::uint32_t png_u32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

#if defined(__SSE2__)
// The four bytes at `p` as the low bytes of eight 16-bit lanes (four used), and back.
__m128i load_pixel(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
}
void store_pixel(std::uint8_t* p, __m128i v) {
  const std::int32_t out = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
  std::memcpy(p, &out, 4);
}
__m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
__m128i pick(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
#endif

int paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes the filter of one row of `n` bytes: `src` the filtered bytes, `dst` where the row goes
// (it may lie before `src` in the same buffer, by at most the rows above it: each byte is read
// before its place is written), `up` the row above, already undone, or zeros; `bpp` bytes a
// pixel. Rows of four-byte pixels take the left neighbour of a whole pixel at once; the others go
// byte by byte. False for an unknown filter type.
bool unfilter_row(std::uint8_t filter, const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t* up,
                  std::size_t n, std::size_t bpp) {
  const std::size_t head = std::min(bpp, n);
  switch (filter) {
    case 0:
      std::memmove(dst, src, n);
      return true;
    case 2:
      for (std::size_t x = 0; x < n; ++x) dst[x] = static_cast<std::uint8_t>(src[x] + up[x]);
      return true;
    case 1:
      for (std::size_t x = 0; x < head; ++x) dst[x] = src[x];
      for (std::size_t x = bpp; x < n; ++x) dst[x] = static_cast<std::uint8_t>(src[x] + dst[x - bpp]);
      return true;
    case 3:
#if defined(__SSE2__)
      if (bpp == 4) {
        __m128i left = _mm_setzero_si128();
        for (std::size_t x = 0; x < n; x += 4) {
          const __m128i b = load_pixel(up + x);
          const __m128i sum = _mm_srli_epi16(_mm_add_epi16(left, b), 1);
          left = _mm_and_si128(_mm_add_epi16(load_pixel(src + x), sum), _mm_set1_epi16(0xff));
          store_pixel(dst + x, left);
        }
        return true;
      }
#endif
      for (std::size_t x = 0; x < head; ++x) dst[x] = static_cast<std::uint8_t>(src[x] + (up[x] >> 1));
      for (std::size_t x = bpp; x < n; ++x) dst[x] = static_cast<std::uint8_t>(src[x] + ((dst[x - bpp] + up[x]) >> 1));
      return true;
    case 4:
#if defined(__SSE2__)
      if (bpp == 4) {
        __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
        for (std::size_t x = 0; x < n; x += 4) {
          const __m128i b = load_pixel(up + x);
          const __m128i pa = abs16(_mm_sub_epi16(b, c)), pb = abs16(_mm_sub_epi16(a, c));
          const __m128i pc = abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
          const __m128i least = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
          const __m128i guess = pick(_mm_cmpeq_epi16(pa, least), a, pick(_mm_cmpeq_epi16(pb, least), b, c));
          a = _mm_and_si128(_mm_add_epi16(load_pixel(src + x), guess), _mm_set1_epi16(0xff));
          store_pixel(dst + x, a);
          c = b;
        }
        return true;
      }
#endif
      for (std::size_t x = 0; x < head; ++x) dst[x] = static_cast<std::uint8_t>(src[x] + up[x]);
      for (std::size_t x = bpp; x < n; ++x) {
        dst[x] = static_cast<std::uint8_t>(src[x] + paeth(dst[x - bpp], up[x], up[x - bpp]));
      }
      return true;
    default: return false;
  }
}

// libpng's own limits on a file it reads: a side of the picture (its default user limit) and the
// data of a chunk other than IDAT (its default chunk allocation limit).
constexpr std::uint32_t kPngMaxSide = 1'000'000;
constexpr std::uint32_t kPngMaxChunk = 8'000'000;

// A chunk type as libpng names it in a message: letters as they are, any other byte as [<hex>].
std::string png_chunk_name(const std::uint8_t* type) {
  std::string name;
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t c = type[i];
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      name += static_cast<char>(c);
    } else {
      name += fmt::format("[{:02X}]", c);
    }
  }
  return name;
}

bool png_letters(const std::uint8_t* type) {
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t c = type[i] & 0xdf;
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

}  // namespace

// The common PNG read without libpng's general machinery: 8-bit RGB or RGBA, not interlaced,
// with no chunk that changes colours (gAMA, cHRM, iCCP, sBIT, tRNS) or holds a palette, every
// chunk's CRC right up to the end of the picture's data. Its IDAT data, the first run of IDAT
// chunks as libpng reads it, is inflated in one go and the rows unfiltered in place. libpng reads
// nothing after that run, and so neither does this. What libpng refuses whatever follows (the
// signature, the header, a chunk ahead of the data that is cut short, too long, misnamed, an
// unknown critical one or a second header) is refused here with libpng's message; any other file
// is left to libpng.
std::optional<Result<Image>> decode_png_direct(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) {
    if (bytes.size() < sizeof kSignature) return fail("PNG: read beyond end of data");
    // The first four bytes right and the line ends changed: a file sent as text.
    return fail(std::memcmp(bytes.data(), kSignature, 4) == 0 ? "PNG: PNG file corrupted by ASCII conversion"
                                                              : "PNG: Not a PNG file");
  }
  const std::size_t size = bytes.size();
  // The chunks ahead of the data, which libpng reads whole: the header first, then any others.
  std::size_t at = sizeof kSignature;
  std::uint32_t width = 0, height = 0;
  std::size_t bpp = 0;
  bool plain = true;
  for (;; ) {
    if (size - at < 8) return fail("PNG: read beyond end of data");
    const std::uint32_t length = png_u32(bytes.data() + at);
    const std::uint8_t* type = bytes.data() + at + 4;
    const std::uint8_t* data = type + 4;
    if (length > 0x7fffffffu) return fail("PNG: PNG unsigned integer out of range");
    if (!png_letters(type)) return fail(fmt::format("PNG: {}: invalid chunk type", png_chunk_name(type)));
    const std::string_view name(reinterpret_cast<const char*>(type), 4);
    if (at == sizeof kSignature && name != "IHDR") {
      return fail(fmt::format("PNG: {}: {}", name, name == "IDAT" ? "Missing IHDR before IDAT" : "missing IHDR"));
    }
    if (name == "IDAT") break;
    if (size - at < 12 || length > size - at - 12) return fail("PNG: read beyond end of data");
    const bool crc_right = libdeflate_crc32(0, type, std::size_t{length} + 4) == png_u32(data + length);
    if (name == "IHDR") {
      if (at != sizeof kSignature) return fail("PNG: IHDR: out of place");
      if (length != 13) return fail("PNG: IHDR: invalid");
      if (!crc_right) return fail("PNG: IHDR: CRC error");
      width = png_u32(data);
      height = png_u32(data + 4);
      if (width == 0 || height == 0 || width > kPngMaxSide || height > kPngMaxSide) {
        return fail("PNG: Invalid IHDR data");
      }
      const std::uint8_t depth = data[8], colour = data[9];
      plain = depth == 8 && (colour == 2 || colour == 6) && data[10] == 0 && data[11] == 0 && data[12] == 0;
      bpp = colour == 6 ? 4 : 3;
    } else if (name == "IEND") {
      return fail("PNG: IEND: out of place");
    } else if ((type[0] & 0x20) == 0 && name != "PLTE") {
      return fail(fmt::format("PNG: {}: unhandled critical chunk", name));
    } else if (length > kPngMaxChunk || !crc_right || name == "PLTE" || name == "gAMA" || name == "cHRM" ||
               name == "iCCP" || name == "sBIT" || name == "tRNS") {
      // libpng skips a chunk too long for it or with a wrong CRC, with a warning; the others
      // change the colours.
      plain = false;
    }
    at += std::size_t{length} + 12;
  }
  if (!plain || !decoded_bytes(width, height, limits)) return std::nullopt;
  const std::size_t stride = std::size_t{width} * bpp;

  // The run of IDAT chunks, each whole with its CRC right.
  std::vector<std::uint8_t> idat;
  while (size - at >= 8 && std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0) {
    const std::uint32_t length = png_u32(bytes.data() + at);
    if (length > 0x7fffffffu || size - at < 12 || length > size - at - 12) return std::nullopt;
    const std::uint8_t* data = bytes.data() + at + 8;
    if (libdeflate_crc32(0, data - 4, std::size_t{length} + 4) != png_u32(data + length)) return std::nullopt;
    idat.insert(idat.end(), data, data + length);
    at += std::size_t{length} + 12;
  }
  if (idat.empty()) return std::nullopt;

  std::vector<std::uint8_t> raw;
  try {
    raw.resize((stride + 1) * height);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  if (inflater == nullptr) return std::nullopt;
  std::size_t got = 0;
  const libdeflate_result inflated =
      libdeflate_zlib_decompress(inflater, idat.data(), idat.size(), raw.data(), raw.size(), &got);
  libdeflate_free_decompressor(inflater);
  if (inflated != LIBDEFLATE_SUCCESS || got != raw.size()) return std::nullopt;

  // Each row is undone into its place in the picture, one byte before the place of the row
  // above's filtered bytes for every row above it (their filter bytes dropped), so that the same
  // buffer ends as the rows of pixels.
  const std::vector<std::uint8_t> zeros(stride, 0);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* src = raw.data() + (stride + 1) * y + 1;
    std::uint8_t* dst = raw.data() + stride * y;
    const std::uint8_t* up = y == 0 ? zeros.data() : dst - stride;
    if (!unfilter_row(src[-1], src, dst, up, stride, bpp)) return std::nullopt;
  }
  raw.resize(stride * height);
  Image out;
  out.width = width;
  out.height = height;
  if (bpp == 4) {
    out.rgba = std::move(raw);
    return out;
  }
  out.rgba.resize(std::size_t{width} * height * 4);
  const std::uint8_t* src = raw.data();
  std::uint8_t* dst = out.rgba.data();
  for (std::size_t i = 0, pixels = std::size_t{width} * height; i < pixels; ++i, src += 3, dst += 4) {
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    dst[3] = 255;
  }
  return out;
}

namespace {

// Whether a chunk ahead of the picture's data claims more bytes than the file has left. The
// general reader refuses such a file too, but only after allocating what the length claims
// (up to 2 GiB for a few bytes of input).
bool chunk_runs_past_end_before_data(std::span<const std::uint8_t> bytes) {
  constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) return false;
  for (std::size_t at = sizeof kSignature; at + 8 <= bytes.size();) {
    const std::uint32_t length = png_u32(bytes.data() + at);
    if (std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0) return false;
    if (length > bytes.size() - at - 8 || bytes.size() - at - 8 - length < 4) return true;
    at += std::size_t{length} + 12;
  }
  return false;
}

}  // namespace

Result<Image> decode_png(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  if (auto direct = decode_png_direct(bytes, limits)) return std::move(*direct);
  if (chunk_runs_past_end_before_data(bytes)) return fail("PNG: read beyond end of data");
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  // Reads the header only; nothing is allocated for the pixels yet.
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    return fail(fmt::format("PNG: {}", image.message));
  }
  const auto size = decoded_bytes(image.width, image.height, limits);
  if (!size) {
    png_image_free(&image);
    return fail(fmt::format("PNG: picture of {} x {} pixels is too large", image.width, image.height));
  }
  image.format = PNG_FORMAT_RGBA;
  // 16-bit files without colour information are taken as sRGB, as every other reader does,
  // not as linear light.
  image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  Image out;
  try {
    out.rgba.resize(static_cast<std::size_t>(*size));
  } catch (const std::bad_alloc&) {
    png_image_free(&image);
    return fail(fmt::format("PNG: picture of {} x {} pixels is too large", image.width, image.height));
  }
  out.width = image.width;
  out.height = image.height;
  // finish_read frees libpng's state whether it succeeds or fails.
  if (png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) == 0) {
    return fail(fmt::format("PNG: {}", image.message));
  }
  return out;
}

// ---- JPEG -------------------------------------------------------------------------------

namespace {

std::unexpected<std::string> too_large(const char* format, std::uint64_t width, std::uint64_t height) {
  return fail(fmt::format("{}: picture of {} x {} pixels is too large", format, width, height));
}

// libjpeg reports failures through error_exit, which must not return: it jumps back into
// run_jpeg. Everything between the setjmp and the jump is plain data or owned by libjpeg's own
// pools, which jpeg_destroy_decompress frees.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void jpeg_error_jump(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}
void jpeg_message_ignored(j_common_ptr, int) {}
void jpeg_output_ignored(j_common_ptr) {}

// A progressive file can hold thousands of tiny scans, each a full pass over the picture.
constexpr int kMaxJpegScans = 500;
void jpeg_scan_guard(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxJpegScans);
    std::longjmp(err->jump, 1);
  }
}

enum class JpegOutcome { failed, too_large, ok };

std::uint8_t mul255(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

// With `out` null only the header is read into `size`.
JpegOutcome run_jpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, ImageSize cover, ImageSize* size,
                     Image* out, JpegError* err) {
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err->mgr);
  err->mgr.error_exit = jpeg_error_jump;
  err->mgr.emit_message = jpeg_message_ignored;
  err->mgr.output_message = jpeg_output_ignored;
  err->message[0] = '\0';
  jpeg_progress_mgr progress{};
  progress.progress_monitor = jpeg_scan_guard;
  if (setjmp(err->jump)) {
    jpeg_destroy_decompress(&cinfo);
    return JpegOutcome::failed;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.progress = &progress;
  // The codec's own memory (whole-picture coefficient buffers of progressive files hold about
  // six bytes a pixel) is bounded too: twice the pixel limit plus room for its tables.
  const std::uint64_t codec_memory = std::min<std::uint64_t>(limits.max_bytes, std::uint64_t{1} << 40) * 2 + (16u << 20);
  cinfo.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(codec_memory, LONG_MAX));
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  *size = {cinfo.image_width, cinfo.image_height};
  if (out == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    return JpegOutcome::ok;
  }
  if (!decoded_bytes(cinfo.image_width, cinfo.image_height, limits) || cinfo.image_width == 0 ||
      cinfo.image_height == 0) {
    jpeg_destroy_decompress(&cinfo);
    return JpegOutcome::too_large;
  }
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  // The decoder's sides at m/8 are the picture's times m / 8, rounded up.
  const auto covers = [&](std::uint64_t m) {
    return (std::uint64_t{cinfo.image_width} * m + 7) / 8 >= cover.width &&
           (std::uint64_t{cinfo.image_height} * m + 7) / 8 >= cover.height;
  };
  if (cover.width > 0 && cover.height > 0) {
    for (std::uint32_t m = 1; m < 8; ++m) {
      if (!covers(m)) continue;
      cinfo.scale_num = m;
      cinfo.scale_denom = 8;
      break;
    }
  }
  jpeg_start_decompress(&cinfo);
  const std::size_t stride = std::size_t{cinfo.output_width} * 4;
  // The vector lives in the caller's frame; a jump past this point leaves it sized, never leaked.
  out->rgba.assign(stride * cinfo.output_height, 0);
  out->width = cinfo.output_width;
  out->height = cinfo.output_height;
  const bool inverted = cinfo.saw_Adobe_marker;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out->rgba.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (!cmyk) continue;
    for (std::size_t x = 0; x < stride; x += 4) {
      unsigned c = row[x], m = row[x + 1], y = row[x + 2], k = row[x + 3];
      // Adobe writes CMYK inverted (0 = full ink); plain CMYK has 255 = full ink.
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      row[x] = mul255(c, k);
      row[x + 1] = mul255(m, k);
      row[x + 2] = mul255(y, k);
      row[x + 3] = 255;
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return JpegOutcome::ok;
}

}  // namespace

Result<Image> decode_jpeg(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, ImageSize cover) {
  JpegError err;
  ImageSize size;
  Image out;
  switch (run_jpeg(bytes, limits, cover, &size, &out, &err)) {
    case JpegOutcome::failed: return fail(fmt::format("JPEG: {}", err.message));
    case JpegOutcome::too_large: return too_large("JPEG", size.width, size.height);
    case JpegOutcome::ok: break;
  }
  return out;
}

// ---- GIF --------------------------------------------------------------------------------

namespace {

struct GifSource {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
};

int gif_read(GifFileType* gif, GifByteType* buffer, int length) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  if (length <= 0) return 0;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), src->bytes.size() - src->pos);
  if (n > 0) std::memcpy(buffer, src->bytes.data() + src->pos, n);
  src->pos += n;
  return static_cast<int>(n);
}

}  // namespace

struct GifDecoder::State {
  GifSource source;
  GifFileType* gif = nullptr;
  DecodeLimits limits;
  std::vector<std::uint8_t> screen;  // RGBA of the logical screen
  std::vector<std::uint8_t> line;
  bool done = false;
  // The disposal of the frame shown last, applied before the next one is drawn.
  int pending_disposal = DISPOSAL_UNSPECIFIED;
  std::uint32_t pending_x0 = 0, pending_y0 = 0, pending_x1 = 0, pending_y1 = 0;
  std::vector<std::uint8_t> saved;  // the screen to restore for DISPOSE_PREVIOUS
  ~State() {
    if (gif != nullptr) {
      int error = 0;
      DGifCloseFile(gif, &error);
    }
  }
};

GifDecoder::GifDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
GifDecoder::GifDecoder(GifDecoder&& other) noexcept = default;
GifDecoder& GifDecoder::operator=(GifDecoder&& other) noexcept = default;
GifDecoder::~GifDecoder() = default;

std::uint32_t GifDecoder::screen_width() const { return static_cast<std::uint32_t>(state_->gif->SWidth); }
std::uint32_t GifDecoder::screen_height() const { return static_cast<std::uint32_t>(state_->gif->SHeight); }

Result<GifDecoder> GifDecoder::open(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  auto state = std::make_unique<State>();
  state->source.bytes = bytes;
  state->limits = limits;
  int error = 0;
  state->gif = DGifOpen(&state->source, gif_read, &error);
  if (state->gif == nullptr) {
    const char* text = GifErrorString(error);
    return fail(fmt::format("GIF: {}", text != nullptr ? text : "cannot open"));
  }
  const auto w = static_cast<std::uint32_t>(std::max(state->gif->SWidth, 0));
  const auto h = static_cast<std::uint32_t>(std::max(state->gif->SHeight, 0));
  const auto size = decoded_bytes(w, h, limits);
  if (!size || w == 0 || h == 0) return too_large("GIF", w, h);
  try {
    state->screen.assign(static_cast<std::size_t>(*size), 0);
  } catch (const std::bad_alloc&) {
    return too_large("GIF", w, h);
  }
  return GifDecoder(std::move(state));
}

Result<std::optional<GifFrame>> GifDecoder::next_frame() {
  State& s = *state_;
  if (s.done) return std::optional<GifFrame>{};
  GifFileType* gif = s.gif;
  const auto sw = static_cast<std::uint32_t>(gif->SWidth), sh = static_cast<std::uint32_t>(gif->SHeight);
  auto broken = [&](const char* fallback) -> Result<std::optional<GifFrame>> {
    s.done = true;
    const char* text = GifErrorString(gif->Error);
    return fail(fmt::format("GIF: {}", text != nullptr ? text : fallback));
  };
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return broken("damaged record");
    if (type == TERMINATE_RECORD_TYPE) {
      s.done = true;
      return std::optional<GifFrame>{};
    }
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return broken("damaged extension");
      if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) {
        DGifExtensionToGCB(ext[0], ext + 1, &gcb);
      }
      while (ext != nullptr) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return broken("damaged extension");
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return broken("damaged image descriptor");
    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0) return broken("empty frame");
    const auto fw = static_cast<std::uint32_t>(desc.Width), fh = static_cast<std::uint32_t>(desc.Height);
    // Every row of the frame is read, also those outside the screen: bound the work too.
    if (!decoded_bytes(fw, fh, s.limits)) {
      s.done = true;
      return fail(fmt::format("GIF: frame of {} x {} pixels is too large", fw, fh));
    }
    // The previous frame's disposal.
    if (s.pending_disposal == DISPOSE_BACKGROUND) {
      for (std::uint32_t y = s.pending_y0; y < s.pending_y1; ++y) {
        std::memset(&s.screen[(std::size_t{y} * sw + s.pending_x0) * 4], 0,
                    std::size_t{s.pending_x1 - s.pending_x0} * 4);
      }
    } else if (s.pending_disposal == DISPOSE_PREVIOUS && s.saved.size() == s.screen.size()) {
      s.screen = s.saved;
    }
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) s.saved = s.screen;
    const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
    s.line.assign(fw, 0);
    const auto fx = static_cast<std::int64_t>(desc.Left), fy = static_cast<std::int64_t>(desc.Top);
    auto draw_row = [&](std::uint32_t row) {
      const std::int64_t y = fy + row;
      if (y < 0 || y >= sh) return;
      for (std::uint32_t i = 0; i < fw; ++i) {
        const std::int64_t x = fx + i;
        if (x < 0 || x >= sw) continue;
        const int index = s.line[i];
        if (index == gcb.TransparentColor) continue;
        std::uint8_t* px = &s.screen[(static_cast<std::size_t>(y) * sw + static_cast<std::size_t>(x)) * 4];
        if (map != nullptr && index < map->ColorCount) {
          px[0] = map->Colors[index].Red;
          px[1] = map->Colors[index].Green;
          px[2] = map->Colors[index].Blue;
        } else {
          px[0] = px[1] = px[2] = 0;  // an index past the table (or no table at all): black
        }
        px[3] = 255;
      }
    };
    if (desc.Interlace) {
      static constexpr std::uint32_t start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (std::uint32_t row = start[pass]; row < fh; row += step[pass]) {
          if (DGifGetLine(gif, s.line.data(), desc.Width) == GIF_ERROR) return broken("damaged pixels");
          draw_row(row);
        }
      }
    } else {
      for (std::uint32_t row = 0; row < fh; ++row) {
        if (DGifGetLine(gif, s.line.data(), desc.Width) == GIF_ERROR) return broken("damaged pixels");
        draw_row(row);
      }
    }
    s.pending_disposal = gcb.DisposalMode;
    s.pending_x0 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(fx, 0, sw));
    s.pending_y0 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(fy, 0, sh));
    s.pending_x1 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(fx + fw, 0, sw));
    s.pending_y1 = static_cast<std::uint32_t>(std::clamp<std::int64_t>(fy + fh, 0, sh));
    GifFrame frame;
    frame.image.width = sw;
    frame.image.height = sh;
    frame.image.rgba = s.screen;
    frame.delay_numerator = static_cast<std::uint32_t>(std::max(gcb.DelayTime, 0)) * 10;  // hundredths
    frame.delay_denominator = 1;
    return std::optional<GifFrame>(std::move(frame));
  }
}

Result<Image> decode_gif(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  auto decoder = GifDecoder::open(bytes, limits);
  if (!decoder) return fail(decoder.error());
  auto frame = decoder->next_frame();
  if (!frame) return fail(frame.error());
  if (!*frame) return fail(std::string("GIF: no frame"));
  return std::move((*frame)->image);
}

// ---- WebP -------------------------------------------------------------------------------

Result<Image> decode_webp(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) {
    return fail(std::string("WebP: unreadable header"));
  }
  if (features.width <= 0 || features.height <= 0) return fail(std::string("WebP: unreadable header"));
  const auto w = static_cast<std::uint32_t>(features.width), h = static_cast<std::uint32_t>(features.height);
  const auto size = decoded_bytes(w, h, limits);
  if (!size) return too_large("WebP", w, h);
  Image out;
  out.width = w;
  out.height = h;
  out.rgba.assign(static_cast<std::size_t>(*size), 0);
  if (!features.has_animation) {
    if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.rgba.data(), out.rgba.size(), static_cast<int>(w * 4)) ==
        nullptr) {
      return fail(std::string("WebP: damaged picture data"));
    }
    return out;
  }
  // An animation: its first frame placed on the canvas.
  WebPData data{bytes.data(), bytes.size()};
  WebPDemuxer* demux = WebPDemux(&data);
  if (demux == nullptr) return fail(std::string("WebP: damaged container"));
  const std::uint32_t cw = WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH), ch = WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT);
  WebPIterator it;
  bool ok = cw == w && ch == h && WebPDemuxGetFrame(demux, 1, &it) != 0;
  if (ok) {
    int fw = 0, fh = 0;
    ok = WebPGetInfo(it.fragment.bytes, it.fragment.size, &fw, &fh) != 0 && fw > 0 && fh > 0 &&
         decoded_bytes(static_cast<std::uint32_t>(fw), static_cast<std::uint32_t>(fh), limits).has_value();
    if (ok) {
      std::vector<std::uint8_t> frame(std::size_t(fw) * fh * 4);
      ok = WebPDecodeRGBAInto(it.fragment.bytes, it.fragment.size, frame.data(), frame.size(), fw * 4) != nullptr;
      for (int y = 0; ok && y < fh; ++y) {
        const std::int64_t ty = std::int64_t{it.y_offset} + y;
        if (ty < 0 || ty >= h) continue;
        const std::int64_t tx0 = it.x_offset;
        const int n = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{w} - tx0, 0, fw));
        if (tx0 < 0 || n <= 0) continue;
        std::memcpy(&out.rgba[(static_cast<std::size_t>(ty) * w + static_cast<std::size_t>(tx0)) * 4],
                    &frame[std::size_t(y) * fw * 4], std::size_t(n) * 4);
      }
    }
    WebPDemuxReleaseIterator(&it);
  }
  WebPDemuxDelete(demux);
  if (!ok) return fail(std::string("WebP: damaged animation frame"));
  return out;
}

// ---- TIFF -------------------------------------------------------------------------------

namespace {

struct TiffSource {
  std::span<const std::uint8_t> bytes;
  std::uint64_t pos = 0;
  char message[256] = "unreadable file";
};

tmsize_t tiff_read(thandle_t h, void* buffer, tmsize_t n) {
  auto* src = static_cast<TiffSource*>(h);
  if (n <= 0 || src->pos >= src->bytes.size()) return 0;
  const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(n), src->bytes.size() - src->pos));
  std::memcpy(buffer, src->bytes.data() + src->pos, k);
  src->pos += k;
  return static_cast<tmsize_t>(k);
}
tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return 0; }
toff_t tiff_seek(thandle_t h, toff_t offset, int whence) {
  auto* src = static_cast<TiffSource*>(h);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = src->pos;
  if (whence == SEEK_END) base = src->bytes.size();
  const auto target = base::checked_add<std::uint64_t>(base, offset);
  if (!target) return static_cast<toff_t>(-1);
  src->pos = *target;
  return *target;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<TiffSource*>(h)->bytes.size(); }
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

int tiff_error(TIFF*, void* user, const char*, const char* format, va_list args) {
  if (user != nullptr) std::vsnprintf(static_cast<TiffSource*>(user)->message, 256, format, args);
  return 1;  // handled: the process-wide handler stays silent
}
int tiff_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Messages raised before a handle exists go to the process-wide handlers: keep them quiet.
void tiff_silence_globals() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

TIFF* tiff_open(TiffSource& src, const DecodeLimits& limits) {
  tiff_silence_globals();
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return nullptr;
  // No single buffer of the codec's may pass twice the caller's limit either (a strip of
  // 16-bit RGBA samples holds eight bytes a pixel), plus room for its small tables.
  const std::uint64_t single = std::min<std::uint64_t>(limits.max_bytes, std::uint64_t{1} << 40) * 2 + (1u << 20);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(single));
  TIFFOpenOptionsSetErrorHandlerExtR(options, tiff_error, &src);
  TIFFOpenOptionsSetWarningHandlerExtR(options, tiff_warning, &src);
  TIFF* tif = TIFFClientOpenExt("memory", "rm", &src, tiff_read, tiff_write, tiff_seek, tiff_close, tiff_size,
                                tiff_map, tiff_unmap, options);
  TIFFOpenOptionsFree(options);
  return tif;
}

}  // namespace

Result<Image> decode_tiff(std::span<const std::uint8_t> bytes, const DecodeLimits& limits) {
  TiffSource src{bytes};
  TIFF* tif = tiff_open(src, limits);
  if (tif == nullptr) return fail(fmt::format("TIFF: {}", src.message));
  struct Closer {
    TIFF* t;
    ~Closer() { TIFFClose(t); }
  } closer{tif};
  char emsg[1024] = "";
  TIFFRGBAImage img;
  if (TIFFRGBAImageOK(tif, emsg) == 0 || TIFFRGBAImageBegin(&img, tif, 0, emsg) == 0) {
    return fail(fmt::format("TIFF: {}", emsg));
  }
  struct Ender {
    TIFFRGBAImage* i;
    ~Ender() { TIFFRGBAImageEnd(i); }
  } ender{&img};
  const std::uint32_t w = img.width, h = img.height;
  const auto size = decoded_bytes(w, h, limits);
  if (!size || w == 0 || h == 0) return too_large("TIFF", w, h);
  Image out;
  out.width = w;
  out.height = h;
  out.rgba.assign(static_cast<std::size_t>(*size), 0);
  // Rows in the order the file stores them: the Orientation tag is not applied.
  img.req_orientation = img.orientation;
  if (TIFFRGBAImageGet(&img, reinterpret_cast<std::uint32_t*>(out.rgba.data()), w, h) == 0) {
    return fail(fmt::format("TIFF: {}", src.message));
  }
  // The codec gives packed A-B-G-R words: R, G, B, A bytes in memory on little-endian machines.
  static_assert(std::endian::native == std::endian::little);
  if (img.alpha != 0) {
    // Its output is premultiplied; ours is straight.
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
      const unsigned a = out.rgba[i + 3];
      if (a == 0 || a == 255) continue;
      for (int c = 0; c < 3; ++c) {
        out.rgba[i + c] = static_cast<std::uint8_t>(std::min(255u, (out.rgba[i + c] * 255u + a / 2) / a));
      }
    }
  }
  return out;
}

// ---- Any format ------------------------------------------------------------------------

Result<ImageSize> probe_image(std::span<const std::uint8_t> bytes) {
  auto be32 = [&](std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
           bytes[at + 3];
  };
  switch (sniff_image_format(bytes)) {
    case ImageFormat::png:
      if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        return fail(std::string("PNG: no header chunk"));
      }
      return ImageSize{be32(16), be32(20)};
    case ImageFormat::jpeg: {
      JpegError err;
      ImageSize size;
      if (run_jpeg(bytes, {}, {}, &size, nullptr, &err) != JpegOutcome::ok) return fail(fmt::format("JPEG: {}", err.message));
      return size;
    }
    case ImageFormat::gif:
      if (bytes.size() < 10) return fail(std::string("GIF: no screen descriptor"));
      return ImageSize{std::uint32_t{bytes[6]} | std::uint32_t{bytes[7]} << 8,
                       std::uint32_t{bytes[8]} | std::uint32_t{bytes[9]} << 8};
    case ImageFormat::webp: {
      int w = 0, h = 0;
      if (WebPGetInfo(bytes.data(), bytes.size(), &w, &h) == 0) return fail(std::string("WebP: unreadable header"));
      return ImageSize{static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
    }
    case ImageFormat::tiff: {
      TiffSource src{bytes};
      TIFF* tif = tiff_open(src, {});
      if (tif == nullptr) return fail(fmt::format("TIFF: {}", src.message));
      std::uint32_t w = 0, h = 0;
      const bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) == 1;
      TIFFClose(tif);
      if (!ok) return fail(std::string("TIFF: no picture size"));
      return ImageSize{w, h};
    }
    case ImageFormat::unknown: break;
  }
  return fail(std::string("unrecognised picture format"));
}

Result<Image> decode_image(std::span<const std::uint8_t> bytes, const DecodeLimits& limits, ImageSize cover) {
  switch (sniff_image_format(bytes)) {
    case ImageFormat::png: return decode_png(bytes, limits);
    case ImageFormat::jpeg: return decode_jpeg(bytes, limits, cover);
    case ImageFormat::gif: return decode_gif(bytes, limits);
    case ImageFormat::webp: return decode_webp(bytes, limits);
    case ImageFormat::tiff: return decode_tiff(bytes, limits);
    case ImageFormat::unknown: break;
  }
  return fail(std::string("unrecognised picture format"));
}

}  // namespace base
