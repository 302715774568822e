#include "documents/chart_png.h"

#include <fmt/format.h>

#include <cstring>

#include "base/encode.h"
#include "base/fs.h"

namespace pelnor::documents {

namespace {

constexpr std::string_view kPngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr std::array<char, 4> kChartChunk = {'p', 'r', 'I', 'v'};
// Chart documents are small; these bound what a crafted file can make us hold.
constexpr std::size_t kMaxChartJson = std::size_t{64} << 20;
constexpr std::uint64_t kMaxPngFile = std::uint64_t{256} << 20;

std::uint32_t read_be32(std::string_view bytes, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) |
         std::uint32_t{static_cast<unsigned char>(bytes[at + 3])};
}

}  // namespace

base::Result<std::vector<PngChunk>> png_chunks(std::string_view png) {
  if (png.size() < 8 || png.substr(0, 8) != kPngSignature) return base::fail("invalid png signature");
  std::vector<PngChunk> chunks;
  if (png.size() < 20) return chunks;
  std::uint64_t p = 8;
  const std::uint64_t size = png.size();
  for (;;) {
    const std::uint64_t length = read_be32(png, p);
    if (p + length + 12 > size) return base::fail("png chunk length exceeds file size");
    PngChunk chunk;
    std::memcpy(chunk.type.data(), png.data() + p + 4, 4);
    chunk.data.assign(png.substr(p + 8, length));
    chunks.push_back(std::move(chunk));
    if (p + length + 24 > size) break;
    p += length + 12;
  }
  return chunks;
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
  if (first == '{' || first == '[') {
    auto value = base::json::parse(payload);
    if (!value) return base::fail("failed to parse legacy chart data json: " + value.error());
    return std::move(*value);
  }
  return base::fail(fmt::format("unknown chart data codec version: 0x{:02x}", first));
}

base::Result<std::optional<base::json::Json>> png_chart_data(std::string_view png) {
  const auto chunks = BASE_TRY(png_chunks(png));
  for (const PngChunk& chunk : chunks) {
    if (chunk.type == kChartChunk) return std::optional<base::json::Json>(BASE_TRY(chart_payload_decode(chunk.data)));
  }
  return std::optional<base::json::Json>();
}

base::Result<std::optional<base::json::Json>> chart_png_read_file(const std::filesystem::path& path) {
  auto bytes = base::read_file_bounded(path, kMaxPngFile);
  if (!bytes && bytes.error() == 0)
    return base::fail(fmt::format("failed to read png file: larger than {} bytes", kMaxPngFile));
  if (!bytes) return base::fail("failed to read png file: " + base::errno_text(bytes.error()));
  return png_chart_data(*bytes);
}

}  // namespace pelnor::documents
