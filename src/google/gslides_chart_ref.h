#pragma once
// References to a chart picture in a Google file: "gslides:<presentation>/<slide>/<image>", as the
// deck chart listing hands them out, and "gdocs:<document>/<object>". The prefix is optional.
#include <string>
#include <string_view>

#include "base/result.h"

namespace pelnor::google {

inline constexpr std::string_view kGSlidesRefPrefix = "gslides:";
inline constexpr std::string_view kGDocsRefPrefix = "gdocs:";

struct GSlidesChartRef {
  std::string presentation_id;
  std::string slide_id;
  std::string image_id;
  bool operator==(const GSlidesChartRef&) const = default;
};

struct GDocsChartRef {
  std::string document_id;
  std::string object_id;
  bool operator==(const GDocsChartRef&) const = default;
};

// "gslides:<presentation id>/<slide id>/<image id>".
std::string gslides_chart_ref_text(const GSlidesChartRef& ref);

// Reads a reference, trimmed of white space, with or without its prefix: exactly three
// non-empty "/" pieces of id characters (ASCII letters, digits, "-", ".", ":", "_"). Failure
// quotes the text as given: "\"<text>\" is not a Google Slides chart ref: expected
// gslides:<presentation id>/<slide id>/<image id>, as list_charts returns."
base::Result<GSlidesChartRef> gslides_chart_ref_parse(std::string_view reference);

// The same for documents: exactly two pieces. Failure: "\"<text>\" is not a Google Docs chart
// ref: expected gdocs:<document id>/<image id>, as inspect_presentation returns."
base::Result<GDocsChartRef> gdocs_chart_ref_parse(std::string_view reference);

}  // namespace pelnor::google
