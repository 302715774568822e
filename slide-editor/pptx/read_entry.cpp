/*
 * Holds the presentation entry that runs over a given package reader, and the table lookup that
 * names a media file's content type from its extension.
 */
#include "slide-editor/pptx/read_entry.h"

#include <array>
#include <utility>

#include "base/text.h"

namespace quarvelin::pptx {

std::expected<model::Presentation, PptxError> pptx_read_presentation(std::span<const uint8_t> bytes,
                                                                     const PackageReader& inner) {
  auto outcome = inner(bytes);
  if (!outcome) return std::unexpected(std::move(outcome).error());
  // Only the presentation is passed on; the outcome's list of skipped slides is dropped here.
  return std::move(outcome->presentation);
}

std::string_view media_content_type_by_ext(std::string_view name) {
  // Keys are lower case and carry no dot, to match the extension as prepared below. The array size
  // has to follow the number of rows.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 27> kTypes = {{
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpe", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"bmp", "image/bmp"},
      {"tif", "image/tiff"},
      {"tiff", "image/tiff"},
      {"svg", "image/svg+xml"},
      {"emf", "image/x-emf"},
      {"wmf", "image/x-wmf"},
      {"webp", "image/webp"},
      {"mp4", "video/mp4"},
      {"m4v", "video/mp4"},
      {"mov", "video/quicktime"},
      {"wmv", "video/x-ms-wmv"},
      {"avi", "video/x-msvideo"},
      {"webm", "video/webm"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
      {"m4a", "audio/mp4"},
      {"wma", "audio/x-ms-wma"},
      {"ogg", "audio/ogg"},
      {"flac", "audio/flac"},
      {"glb", "model/gltf-binary"},
      {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {"fntdata", "application/x-fontdata"},
  }};
  constexpr std::string_view kDefault = "application/octet-stream";
  const size_t dot = name.rfind('.');
  // Needed because npos + 1 wraps to 0: a file named just "png" would otherwise be taken as its
  // own extension.
  if (dot == std::string_view::npos) return kDefault;
  // "Photo.PNG" gives "png", and "a.tar.gz" gives "gz", which is not listed and ends at the
  // default.
  const std::string ext = base::ascii_lower(name.substr(dot + 1));
  if (ext.empty()) return kDefault;
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return type;
  }
  return kDefault;
}

}  // namespace quarvelin::pptx
