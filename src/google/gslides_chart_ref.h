#pragma once
// References to a chart image on a Google Slides slide: "gslides:<presentation>/<slide>/<image>",
// as the deck chart listing hands them out.
#include <string>
#include <string_view>

#include "base/result.h"

namespace pelnor::google {

inline constexpr std::string_view kGSlidesRefPrefix = "gslides:";

struct GSlidesChartRef {
  std::string presentation_id;
  std::string slide_id;
  std::string image_id;
  bool operator==(const GSlidesChartRef&) const = default;
};

// "gslides:<presentation id>/<slide id>/<image id>".
std::string gslides_chart_ref_text(const GSlidesChartRef& ref);

// Reads a reference, trimmed of white space, with or without its prefix: exactly three non-empty
// "/" pieces. Failure: "\"<text>\" is not a Google Slides chart ref: expected
// gslides:<presentation id>/<slide id>/<image id>, as list_charts returns."
base::Result<GSlidesChartRef> gslides_chart_ref_parse(std::string_view reference);

}  // namespace pelnor::google
