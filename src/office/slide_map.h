#pragma once
// The slide map of a deck: per slide its key (sldId), position, layout name, title, first
// twelve text shapes with a label, and its count of pictures and charts; read from the bytes
// of a .pptx without rendering. A key of the map renders to a PNG through the slide renderer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "documents/document_jobs.h"
#include "pptx_file/package.h"

namespace pelnor::office {

struct SlideMapTextShape {
  std::string kind;   // "TITLE", "CTRTITLE", "BODY", ...; "" for a shape that is no placeholder
  std::string label;
  std::string text;   // at most 160 scalar values
  bool operator==(const SlideMapTextShape&) const = default;
};

struct SlideTextScan {
  std::vector<SlideMapTextShape> shapes;
  std::uint64_t pictures_and_charts = 0;
};

// {"slides": [...], "title": title}. Errors: the package reader's and the slide list's.
base::Result<nlohmann::json> slide_map_read(std::string_view bytes, std::string_view title);
// The same, under the name the deck commands call it by.
inline base::Result<nlohmann::json> pptx_slide_map(std::string_view bytes, std::string_view title) {
  return slide_map_read(bytes, title);
}
nlohmann::json slide_map_entries(const pptx_file::PptxPackage& package, const std::vector<pptx_file::SlideEntry>& slides);
// Never fails: malformed XML ends the scan with what was finished.
SlideTextScan slide_text_scan(std::string_view slide_xml);
// The name of the slide's layout ("" when none is found).
std::string slide_layout_name(const pptx_file::PptxPackage& package, std::string_view slide_part);

// The slide renderer: a loaded deck's slide (by index) as PNG bytes at a width in pixels.
// Errors: "that revision of the presentation is no longer loaded", "the presentation has no
// slide size".
using SlidePngRender =
    std::function<base::Result<std::string>(std::string_view revision, std::size_t slide_index, std::uint32_t width_px)>;
using SlideDeckLoad = std::function<base::Result<std::shared_ptr<const documents::SlideRevision>>(std::string)>;

// The slide whose sldId the key names, rendered at `width_px`. Errors: "\"<key>\" is not a slide
// id.", "The deck has no slide <key>.", and the loader's and renderer's own.
base::Result<std::string> slide_picture_by_key(const SlideDeckLoad& deck_load, const SlidePngRender& png_render,
                                               std::string bytes, std::string_view key, std::uint32_t width_px);

}  // namespace pelnor::office
