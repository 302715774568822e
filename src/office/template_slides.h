#pragma once
// The slides of a PowerPoint template for its guide editor: the list of slides with their keys,
// and one slide drawn as a PNG picture by its key. Both read the whole package: run them on the
// blocking pool.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace pelnor::office {

// {"title", "slides": [{"key", "number", "layout", "title", "text_boxes", "images_and_charts"}]}
// in deck order. Errors: the package reader's.
base::Result<nlohmann::json> pptx_template_slide_list(std::string_view bytes, std::string_view title);

// The slide whose slide id the key names (decimal, one optional leading "+"), drawn `width_px`
// wide. Errors: "\"<key>\" is not a slide id.", "The deck has no slide <key>.", and the slide
// renderer's loading and drawing texts.
base::Result<std::string> pptx_template_slide_png(std::string_view bytes, std::string_view key, std::uint32_t width_px);

}  // namespace pelnor::office
