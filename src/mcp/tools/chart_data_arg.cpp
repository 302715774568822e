#include "mcp/tools/chart_data_arg.h"

#include <fmt/core.h>

#include "base/fs.h"
#include "base/text.h"
#include "documents/chart_png.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

// The extension is what follows the last dot of the last component; a name whose only dot
// leads it (".png") has none.
bool has_png_extension(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return base::equals_ignore_ascii_case(name.substr(dot + 1), "png");
}

}  // namespace

catalogue::ChartDataArg tool_read_chart_data_arg(const Json& arguments) {
  if (!arguments.is_object()) return std::optional<Json>();
  if (const auto it = arguments.find("chart_data"); it != arguments.end() && !it->is_null()) {
    if (!it->is_object()) return base::fail("chart_data must be a chartData object.");
    return std::optional<Json>(*it);
  }
  const auto path_member = arguments.find("chart_data_path");
  if (path_member == arguments.end() || !path_member->is_string()) return std::optional<Json>();
  const std::string path(base::trim(path_member->get_ref<const std::string&>()));
  if (path.empty()) return std::optional<Json>();

  if (has_png_extension(path)) {
    auto stored = documents::chart_png_read_file(path);
    if (!stored) return base::fail(fmt::format("chart_data_path {}: {}", path, stored.error()));
    if (!*stored) return base::fail(fmt::format("chart_data_path {} is a PNG without Halvestrom chart data.", path));
    return std::move(*stored);
  }

  auto text = base::read_file_bounded(path, kMaxChartDataFile);
  if (!text) {
    const std::string reason = text.error() == 0 ? "larger than 64 MiB" : base::file_read_error_text(text.error());
    return base::fail(fmt::format("could not read chart_data_path {}: {}", path, reason));
  }
  if (!base::is_valid_utf8(*text))
    return base::fail(fmt::format("could not read chart_data_path {}: not valid UTF-8", path));
  auto parsed = base::json::parse(*text);
  if (!parsed) return base::fail(fmt::format("chart_data_path {} is not valid JSON: {}", path, parsed.error()));
  Json value = std::move(*parsed);
  if (value.is_object()) {
    if (const auto inner = value.find("chart_data"); inner != value.end()) value = Json(*inner);
  }
  if (!value.is_object()) return base::fail(fmt::format("chart_data_path {} does not hold a chartData object.", path));
  return std::optional<Json>(std::move(value));
}

}  // namespace pelnor::mcp::tools
