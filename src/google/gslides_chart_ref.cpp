#include "google/gslides_chart_ref.h"

#include <algorithm>
#include <vector>

#include "base/text.h"

namespace pelnor::google {
namespace {

bool gslides_chart_ref_id_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == ':' || c == '_';
}

// The "/" pieces after an optional prefix when there are exactly `count` of them, each a
// non-empty run of id characters; otherwise nothing.
std::vector<std::string> ref_pieces(std::string_view reference, std::string_view prefix, std::size_t count) {
  std::string_view rest = base::trim(reference);
  if (rest.starts_with(prefix)) rest.remove_prefix(prefix.size());
  std::vector<std::string> pieces;
  for (;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view piece = rest.substr(0, slash);
    if (piece.empty() || !std::ranges::all_of(piece, gslides_chart_ref_id_char) || pieces.size() == count) return {};
    pieces.emplace_back(piece);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (pieces.size() != count) return {};
  return pieces;
}

}  // namespace

std::string gslides_chart_ref_text(const GSlidesChartRef& ref) {
  return std::string(kGSlidesRefPrefix) + ref.presentation_id + "/" + ref.slide_id + "/" + ref.image_id;
}

base::Result<GSlidesChartRef> gslides_chart_ref_parse(std::string_view reference) {
  auto pieces = ref_pieces(reference, kGSlidesRefPrefix, 3);
  if (pieces.empty()) {
    return base::fail("\"" + std::string(reference) +
                      "\" is not a Google Slides chart ref: expected gslides:<presentation id>/<slide id>/<image id>, "
                      "as list_charts returns.");
  }
  return GSlidesChartRef{std::move(pieces[0]), std::move(pieces[1]), std::move(pieces[2])};
}

base::Result<GDocsChartRef> gdocs_chart_ref_parse(std::string_view reference) {
  auto pieces = ref_pieces(reference, kGDocsRefPrefix, 2);
  if (pieces.empty()) {
    return base::fail("\"" + std::string(reference) +
                      "\" is not a Google Docs chart ref: expected gdocs:<document id>/<image id>, as "
                      "inspect_presentation returns.");
  }
  return GDocsChartRef{std::move(pieces[0]), std::move(pieces[1])};
}

}  // namespace pelnor::google
