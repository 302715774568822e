#pragma once
// References to a chart picture inside a .pptx file on disk: "pptx-file:<file id>/<slide id>/<shape id>",
// as the file chart listing hands them out.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace pelnor::pptx_file {

inline constexpr std::string_view kPptxFileRefPrefix = "pptx-file:";

struct PptxFileChartRef {
  std::string file_id;
  std::uint32_t slide_id = 0;
  std::uint32_t shape_id = 0;
  bool operator==(const PptxFileChartRef&) const = default;
};

// "pptx-file:<file id>/<slide id>/<shape id>".
std::string pptx_file_chart_ref_text(const PptxFileChartRef& ref);

// Reads a reference, trimmed of white space, with or without its prefix. The two ids are the
// last two "/" pieces (decimal, 0 to 4294967295); the file id is everything before them.
// Failures (the trimmed text first): "<text> is not a presentation chart ref. Expected
// pptx-file:<file>/<slide id>/<shape id>, as returned by list_charts with file_path.",
// "<text>: slide id must be a number.", "<text>: shape id must be a number.",
// "<text>: the file id is empty.".
base::Result<PptxFileChartRef> pptx_file_chart_ref_parse(std::string_view reference);

}  // namespace pelnor::pptx_file
