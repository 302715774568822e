/*
 * Splits a chart reference into a kind and its remaining text by testing a small prefix table, and
 * turns kinds and capabilities into the fixed words that go into error JSON. The two name
 * functions are plain switches, and mcp_capability_error joins their words with the quoted tool
 * name into one object. No state is kept between calls.
 */
#include "app/chart_ref.h"

#include "base/json.h"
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
  // " pptx-file:a/b/c " is trimmed first, then matches the 10 characters "pptx-file:" and leaves
  // "a/b/c". "pptx:" alone gives kind pptx with an empty rest.
  for (const auto& p : kPrefixes) {
    if (t.starts_with(p.text)) return {p.kind, std::string(t.substr(p.text.size()))};
  }
  return {ChartRefKind::hub, std::string(t)};
}

std::string_view chart_capability_name(ChartCapability capability) {
  switch (capability) {
    case ChartCapability::read_chart: return "read_chart";
    case ChartCapability::write_chart: return "write_chart";
    case ChartCapability::render: return "render";
    case ChartCapability::export_png: return "export_png";
    case ChartCapability::export_svg: return "export_svg";
    case ChartCapability::native_dialog: return "native_dialog";
    case ChartCapability::browser_bridge: return "browser_bridge";
    case ChartCapability::presentation_access: return "presentation_access";
  }
  return "";
}

std::string mcp_capability_error(std::string_view tool, ChartRefKind head, ChartCapability capability) {
  // Members in ascending key order, as every object the local API writes.
  std::string out = R"({"error":{"capability":")";
  out += chart_capability_name(capability);
  out += R"(","code":"halvestrom.capability_unavailable","head":")";
  out += chart_ref_kind_name(head);
  out += R"(","tool":)";
  // The literal before this ends without an opening quote because append_quoted writes the quotes
  // itself. The capability and kind are fixed words, so they go in as they are.
  base::json::append_quoted(out, tool);
  out += "}}";
  return out;
}

}  // namespace pelnor::app
