#include "google/gslides_chart_ref.h"

#include "base/text.h"

namespace pelnor::google {

std::string gslides_chart_ref_text(const GSlidesChartRef& ref) {
  return std::string(kGSlidesRefPrefix) + ref.presentation_id + "/" + ref.slide_id + "/" + ref.image_id;
}

base::Result<GSlidesChartRef> gslides_chart_ref_parse(std::string_view reference) {
  const std::string_view text = base::trim(reference);
  std::string_view rest = text;
  if (rest.starts_with(kGSlidesRefPrefix)) rest.remove_prefix(kGSlidesRefPrefix.size());
  const auto first = rest.find('/');
  const auto second = first == std::string_view::npos ? first : rest.find('/', first + 1);
  GSlidesChartRef ref;
  if (second != std::string_view::npos && rest.find('/', second + 1) == std::string_view::npos) {
    ref.presentation_id = std::string(rest.substr(0, first));
    ref.slide_id = std::string(rest.substr(first + 1, second - first - 1));
    ref.image_id = std::string(rest.substr(second + 1));
  }
  if (ref.presentation_id.empty() || ref.slide_id.empty() || ref.image_id.empty()) {
    return base::fail("\"" + std::string(text) +
                      "\" is not a Google Slides chart ref: expected gslides:<presentation id>/<slide id>/<image id>, "
                      "as list_charts returns.");
  }
  return ref;
}

}  // namespace pelnor::google
