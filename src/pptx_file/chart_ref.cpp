/*
 * Turns a chart picture reference into text and back, splitting from the right so that a file id
 * may itself contain slashes.
 */
#include "pptx_file/chart_ref.h"

#include <charconv>

#include "base/text.h"

namespace pelnor::pptx_file {
namespace {

// Digits only: from_chars alone would take a leading "-" or stop early without complaint.
bool read_u32(std::string_view digits, std::uint32_t& out) {
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  // A number past 4294967295 fails through `ec`; leading zeros pass, so "007" reads as 7.
  return ec == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

std::string pptx_file_chart_ref_text(const PptxFileChartRef& ref) {
  return std::string(kPptxFileRefPrefix) + ref.file_id + "/" + std::to_string(ref.slide_id) + "/" +
         std::to_string(ref.shape_id);
}

base::Result<PptxFileChartRef> pptx_file_chart_ref_parse(std::string_view reference) {
  const std::string_view text = base::trim(reference);
  std::string_view rest = text;
  if (rest.starts_with(kPptxFileRefPrefix)) rest.remove_prefix(kPptxFileRefPrefix.size());
  const auto last = rest.rfind('/');
  // With the last slash at 0, last - 1 would wrap around and the search would find that same slash
  // again.
  const auto middle = last == std::string_view::npos || last == 0 ? std::string_view::npos : rest.rfind('/', last - 1);
  if (last == std::string_view::npos || middle == std::string_view::npos) {
    return base::fail(std::string(text) +
                      " is not a presentation chart ref. Expected pptx-file:<file>/<slide id>/<shape id>, as returned "
                      "by list_charts with file_path.");
  }
  PptxFileChartRef ref;
  // For "a/b/256/7" the slashes used are at 3 and 7, so the slide id is the 3 characters from 4,
  // "256", and the file id is "a/b".
  if (!read_u32(rest.substr(middle + 1, last - middle - 1), ref.slide_id)) {
    return base::fail(std::string(text) + ": slide id must be a number.");
  }
  if (!read_u32(rest.substr(last + 1), ref.shape_id)) return base::fail(std::string(text) + ": shape id must be a number.");
  ref.file_id = std::string(rest.substr(0, middle));
  if (ref.file_id.empty()) return base::fail(std::string(text) + ": the file id is empty.");
  return ref;
}

}  // namespace pelnor::pptx_file
