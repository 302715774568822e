#pragma once
// Chart pictures: PNG files that carry their chart document in one private "prIv" chunk, so the
// picture can be reopened for editing. Pages write them (chart_png_write), the native side reads them.
//
// The chunk's data is a chart payload: byte 0x01 and a zlib stream of the document's JSON text,
// or (older pictures) the JSON text itself, beginning "{" or "[".
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/result.h"

namespace pelnor::documents {

struct PngChunk {
  std::array<char, 4> type{};
  std::string data;
};

// The chunks in file order, also those behind IEND; CRCs are not checked. Errors: "invalid png
// signature", "png chunk length exceeds file size". A remainder too short for a chunk header is
// ignored.
base::Result<std::vector<PngChunk>> png_chunks(std::string_view png);

// The raw data of the first "prIv" chunk (possibly empty), or nothing when there is none.
base::Result<std::optional<std::string>> png_priv_payload(std::string_view png);

// The chart document in a payload. Errors: "empty chart data payload", "unknown chart data codec
// version: 0x..", "failed to inflate chart data: ...", "failed to parse chart data json: ...",
// "failed to parse legacy chart data json: ...".
base::Result<base::json::Json> chart_payload_decode(std::string_view payload);

// The chart payload of a document: byte 0x01 and the zlib stream of its JSON text.
base::Result<std::string> chart_payload_encode(const base::json::Json& document);

// A chart picture: the pixels (width x height x 4 bytes, straight or premultiplied alpha as
// base::encode_png reads them) as a PNG with the document's payload in a "prIv" chunk right
// after the header, so that the picture reopens as the same chart. Errors: the encoder's texts,
// "could not compress the chart data".
enum class PixelAlpha { straight, premultiplied };
base::Result<std::string> chart_png_write(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                                          PixelAlpha alpha, const base::json::Json& document);

// The document of the first "prIv" chunk (later ones are never tried), or nothing when there is none.
base::Result<std::optional<base::json::Json>> png_chart_data(std::string_view png);

// The same for a file; an unreadable file gives "failed to read png file: <reason>".
base::Result<std::optional<base::json::Json>> chart_png_read_file(const std::filesystem::path& path);

}  // namespace pelnor::documents
