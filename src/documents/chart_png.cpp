/*
 * Packs a chart document into a PNG and gets it back out. Reading goes from the file through the
 * chunk walk to the first private chunk, whose first byte picks the decoder; a picture without
 * that chunk is an empty success, while a broken chunk or payload is an error. Writing compresses
 * the JSON, encodes the pixels and splices the payload into the encoder's output as one extra
 * chunk.
 */
#include "documents/chart_png.h"

#include <fmt/format.h>
#include <zlib.h>

#include <cstring>

#include "base/encode.h"
#include "base/fs.h"
#include "base/image.h"
#include "base/json.h"

namespace pelnor::documents {

namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
// By the PNG naming rules the lower-case first letter marks the chunk as ancillary, so viewers
// that do not know it still show the picture. chart_png_write spells the same type out as a
// literal; change both together.
constexpr std::array<char, 4> kChartChunk = {'p', 'r', 'I', 'v'};
// Chart documents are small; these bound what a crafted file can make us hold.
constexpr std::size_t kMaxChartJson = std::size_t{64} << 20;
constexpr std::uint64_t kMaxPngFile = std::uint64_t{256} << 20;

// Needs four bytes from `at` on. Each goes through unsigned char first, as a negative char would
// widen with its upper bits set and spoil the sum.
std::uint32_t read_be32(std::string_view bytes, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

// Walks the chunks in file order, calling visit(type, data) for each; the texts of png_chunks.
// The lengths are summed in 64 bits so that a length of 0xFFFFFFFF cannot wrap. Kept out of line:
// inlined, GCC 12 misreads moving its error text into the caller's result as a read past a short
// string's buffer (-Warray-bounds).
template <class Visit>
[[gnu::noinline]] base::Status walk_chunks(std::string_view png, Visit&& visit) {
  if (png.size() < 8 || png.substr(0, 8) != kPngSignature) return base::fail("invalid png signature");
  // The smallest chunk takes 12 bytes (length, type, CRC), so below 8 + 12 = 20 there is nothing
  // to visit and no error.
  if (png.size() < 20) return {};
  std::uint64_t p = 8;
  const std::uint64_t size = png.size();
  for (;;) {
    const std::uint64_t length = read_be32(png, p);
    // Must come before the visit, which slices `length` bytes at p + 8. A chunk may end exactly
    // with the file: p = 8, length 0 and size 20 pass.
    if (p + length + 12 > size) return base::fail("png chunk length exceeds file size");
    visit(png.substr(p + 4, 4), png.substr(p + 8, length));
    // Another 12 bytes must follow, which keeps the next read_be32 in range. With p = 8, length 13
    // and size 45 the sum is 45, so the walk goes on to a last empty chunk at 33.
    if (p + length + 24 > size) break;
    p += length + 12;
  }
  return {};
}

}  // namespace

base::Result<std::vector<PngChunk>> png_chunks(std::string_view png) {
  std::vector<PngChunk> chunks;
  BASE_TRY_VOID(walk_chunks(png, [&](std::string_view type, std::string_view data) {
    PngChunk chunk;
    std::memcpy(chunk.type.data(), type.data(), 4);
    chunk.data.assign(data);
    chunks.push_back(std::move(chunk));
  }));
  return chunks;
}

base::Result<std::optional<std::string>> png_priv_payload(std::string_view png) {
  // The whole file is walked: a broken chunk anywhere fails, even behind a good "prIv".
  std::optional<std::string_view> first;
  BASE_TRY_VOID(walk_chunks(png, [&](std::string_view type, std::string_view data) {
    if (!first && type == std::string_view(kChartChunk.data(), 4)) first = data;
  }));
  if (!first) return std::optional<std::string>();
  return std::optional<std::string>(std::string(*first));
}

base::Result<base::json::Json> chart_payload_decode(std::string_view payload) {
  if (payload.empty()) return base::fail("empty chart data payload");
  const auto first = static_cast<unsigned char>(payload[0]);
  if (first == 0x01) {
    const std::string text = BASE_TRY_CONTEXT(base::zlib_inflate(payload.substr(1), kMaxChartJson), "failed to inflate chart data: ");
    auto value = base::json::parse(text);
    if (!value) return base::fail("failed to parse chart data json: " + value.error());
    return std::move(*value);
  }
  // The older form has no version byte; its opening bracket tells it apart. Even a space before
  // the JSON ends below as unknown version 0x20.
  if (first == '{' || first == '[') {
    auto value = base::json::parse(payload);
    if (!value) return base::fail("failed to parse legacy chart data json: " + value.error());
    return std::move(*value);
  }
  return base::fail(fmt::format("unknown chart data codec version: 0x{:02x}", first));
}

base::Result<std::optional<base::json::Json>> png_chart_data(std::string_view png) {
  const auto payload = BASE_TRY(png_priv_payload(png));
  if (!payload) return std::optional<base::json::Json>();
  return std::optional<base::json::Json>(BASE_TRY(chart_payload_decode(*payload)));
}

base::Result<std::optional<base::json::Json>> chart_png_read_file(const std::filesystem::path& path) {
  auto bytes = base::read_file_bounded(path, kMaxPngFile);
  // Error 0 stands for the size limit, not an errno, so it gets its own text first.
  if (!bytes && bytes.error() == 0)
    return base::fail(fmt::format("failed to read png file: larger than {} bytes", kMaxPngFile));
  if (!bytes) return base::fail("failed to read png file: " + base::file_read_error_text(bytes.error()));
  return png_chart_data(*bytes);
}

namespace {

void put_be32(std::string& out, std::uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

std::string chunk_bytes(std::string_view type, std::string_view data) {
  std::string out;
  out.reserve(data.size() + 12);
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  out.append(type);
  out.append(data);
  // The CRC covers type and data but not the length, as PNG requires; the second call carries on
  // from the first.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
  crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
  put_be32(out, static_cast<std::uint32_t>(crc));
  return out;
}

}  // namespace

base::Result<std::string> chart_payload_encode(const base::json::Json& document) {
  const std::string text = base::json::write(document);
  // Going in, this is the room after the version byte, enough for the worst case. compress2
  // replaces it with the bytes really used, and the resize below cuts off the rest.
  uLongf size = compressBound(text.size());
  std::string out(size + 1, '\0');
  out[0] = '\x01';
  if (compress2(reinterpret_cast<Bytef*>(out.data() + 1), &size, reinterpret_cast<const Bytef*>(text.data()),
                text.size(), Z_DEFAULT_COMPRESSION) != Z_OK) {
    return base::fail("could not compress the chart data");
  }
  out.resize(size + 1);
  return out;
}

base::Result<std::string> chart_png_write(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                                          PixelAlpha alpha, const base::json::Json& document) {
  const std::string payload = BASE_TRY(chart_payload_encode(document));
  auto png =
      base::encode_png(width, height, rgba,
                       alpha == PixelAlpha::premultiplied ? base::PngAlpha::premultiplied : base::PngAlpha::straight);
  if (!png) return base::fail(png.error());
  // The signature (8 bytes) and the IHDR chunk (25) first, then the chart chunk.
  constexpr std::size_t kAfterHeader = 8 + 25;
  // Guards the slice and the subtraction below, which would wrap on a shorter output.
  if (png->size() < kAfterHeader) return base::fail("short PNG");
  std::string out;
  out.reserve(png->size() + payload.size() + 12);
  out.append(reinterpret_cast<const char*>(png->data()), kAfterHeader);
  out += chunk_bytes("prIv", payload);
  out.append(reinterpret_cast<const char*>(png->data()) + kAfterHeader, png->size() - kAfterHeader);
  return out;
}

}  // namespace pelnor::documents
