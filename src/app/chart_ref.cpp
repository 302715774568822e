#include "app/chart_ref.h"

#include "base/text.h"

namespace pelnor::app {

std::string_view chart_ref_kind_name(ChartRefKind kind) {
  switch (kind) {
    case ChartRefKind::hub: return "hub";
    case ChartRefKind::ce: return "ce";
    case ChartRefKind::pptx: return "pptx";
    case ChartRefKind::pptx_file: return "pptx_file";
    case ChartRefKind::gslides: return "gslides";
  }
  return "hub";
}

ClassifiedChartRef chart_ref_classify(std::string_view reference) {
  struct Prefix {
    std::string_view text;
    ChartRefKind kind;
  };
  // No prefix is a prefix of another, so the order does not matter.
  static constexpr Prefix kPrefixes[] = {
      {"ce:", ChartRefKind::ce},
      {"pptx-file:", ChartRefKind::pptx_file},
      {"gslides:", ChartRefKind::gslides},
      {"pptx:", ChartRefKind::pptx},
  };
  const std::string_view t = base::trim(reference);
  for (const auto& p : kPrefixes) {
    if (t.starts_with(p.text)) return {p.kind, std::string(t.substr(p.text.size()))};
  }
  return {ChartRefKind::hub, std::string(t)};
}

}  // namespace pelnor::app
