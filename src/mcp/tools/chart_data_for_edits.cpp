#include "mcp/tools/chart_data_for_edits.h"

#include <algorithm>

#include "base/text.h"
#include "base/text_join.h"
#include "mcp/catalogue/chart_types.h"
#include "mcp/catalogue/tool_args.h"
#include "mcp/tools/chart_house_style.h"
#include "mcp/tools/chart_ops.h"
#include "mcp/tools/tool_args.h"
#include "mcp/tools/tool_bodies.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

// create_chart members that would put the chart somewhere other than a hidden Hub window: a
// live PowerPoint deck, the active Slides tab, or a window shown to the user.
constexpr std::string_view kSurfaceMembers[] = {"surface", "show", "pptx_connection_id", "presentation_id"};

std::string edit_name(std::size_t k) { return "edits[" + std::to_string(k) + "] insert_chart: "; }

// The rest of the first line that begins "chart_ref: ", trimmed; empty when there is none.
std::string created_chart_ref(std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.starts_with("chart_ref: ")) return std::string(base::trim(line.substr(11)));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {};
}

base::Task<void> close_chart_window(HubClient& hub, std::uint16_t port, std::string chart_ref) {
  Json body = Json::object();
  body["window_label"] = std::move(chart_ref);
  auto request = hub_post_json(hub, port, "/mcp/close", std::move(body));
  (void)co_await std::move(request);
}

// The chart data of one insertion, or the message that ends the run; its warnings go to
// `warnings`.
base::Task<base::Result<Json>> build_one(HubClient& hub, std::uint16_t port, const TargetChartDefaults& defaults,
                                         Json spec, std::size_t k, std::vector<std::string>& warnings) {
  catalogue::chart_type_canonicalize(spec);
  if (spec.is_object()) {
    for (std::string_view key : kSurfaceMembers) spec.erase(std::string(key));
  }
  catalogue::chart_template_args(spec, defaults.chart_defaults_id);
  chart_spec_apply_house_style(spec, defaults.brand_style ? &*defaults.brand_style : nullptr);

  // A build that fails once its window is open closes that window itself and says only why.
  auto create = tool_create_chart_for_insertion(hub, spec);
  ChartBuilt built_chart = co_await std::move(create);
  const ChartToolOutcome& created = built_chart.outcome;
  if (created.is_error) co_return base::fail(edit_name(k) + "could not build the chart: " + created.text);
  const std::string chart_ref = created_chart_ref(created.text);
  if (chart_ref.empty()) co_return base::fail(edit_name(k) + "the chart was not created.");
  for (std::string& w : built_chart.warnings)
    if (std::find(warnings.begin(), warnings.end(), w) == warnings.end()) warnings.push_back(std::move(w));

  auto read = tool_apply_ops_future(hub, "get_chart_data", chart_ref, Json{{"chart_ref", chart_ref}}, port);
  ChartToolOutcome data = co_await std::move(read);
  co_await close_chart_window(hub, port, chart_ref);
  if (data.is_error) co_return base::fail(std::move(data.text));

  base::Result<Json> parsed = base::json::parse(data.text);
  const Json* chart_data = parsed ? base::json::find(*parsed, {"chart_data"}) : nullptr;
  if (!chart_data || !chart_data->is_object()) co_return base::fail(edit_name(k) + "the built chart returned no data.");

  const std::set<std::string> asked = categories_series_args(spec);
  // A recipe without labels of its own builds the recipe's worked example, as create_chart
  // shows it: there is nothing to compare it with.
  const Json* recipe = base::json::find(spec, {"recipe"});
  const bool recipe_only = asked.empty() && recipe && recipe->is_string();
  if (!recipe_only) {
    const std::set<std::string> built = series_data_labels(*chart_data);
    if (asked != built) {
      co_return base::fail(edit_name(k) + "the built chart does not hold what was asked for (asked for " +
                           base::join(label_set_to_list(asked), ", ") + "; the chart has " + base::join(label_set_to_list(built), ", ") +
                           "). Nothing was written.");
    }
  }
  co_return Json(*chart_data);
}

}  // namespace

std::vector<Json*> insert_chart_ops(std::span<Json> ops) {
  std::vector<Json*> out;
  for (Json& op : ops) {
    const Json* name = base::json::find(op, {"op"});
    if (name && name->is_string() && name->get_ref<const std::string&>() == "insert_chart") out.push_back(&op);
  }
  return out;
}

std::vector<std::string> label_set_to_list(const std::set<std::string>& labels) {
  return std::vector<std::string>(labels.begin(), labels.end());
}

namespace {

// Builds the charts of edit `k` in place; the first failure's message, or nothing.
base::Task<std::optional<std::string>> build_edit_charts(Json& edit, HubClient& hub, const TargetChartDefaults& defaults,
                                                         std::uint16_t port, std::size_t k,
                                                         std::vector<std::string>& warnings) {
  if (!edit.is_object()) co_return std::nullopt;
  auto ops = edit.find("ops");
  if (ops == edit.end() || !ops->is_array()) co_return std::nullopt;
  for (Json* op : insert_chart_ops(ops->get_ref<Json::array_t&>())) {
    auto chart = op->find("chart");
    if (chart == op->end()) continue;
    auto build = build_one(hub, port, defaults, *chart, k, warnings);
    base::Result<Json> chart_data = co_await std::move(build);
    if (!chart_data) co_return std::move(chart_data).error();
    op->erase("chart");
    (*op)["chart_data"] = std::move(*chart_data);
  }
  co_return std::nullopt;
}

}  // namespace

base::Task<base::Result<Json>> tool_build_chart_data_for_edit(Json edits, HubClient& hub, TargetChartDefaults defaults,
                                                              std::uint16_t port) {
  if (!edits.is_array()) co_return edits;
  std::vector<std::string> warnings;
  for (std::size_t k = 0; k < edits.size(); ++k) {
    auto building = build_edit_charts(edits[k], hub, defaults, port, k, warnings);
    if (std::optional<std::string> failed = co_await std::move(building)) co_return base::fail(std::move(*failed));
  }
  co_return edits;
}

base::Task<ChartEditsBuilt> tool_build_chart_data_per_edit(Json edits, HubClient& hub, TargetChartDefaults defaults,
                                                           std::uint16_t port) {
  ChartEditsBuilt out;
  if (edits.is_array()) {
    for (std::size_t k = 0; k < edits.size(); ++k) {
      std::vector<std::string> warnings;
      auto building = build_edit_charts(edits[k], hub, defaults, port, k, warnings);
      std::optional<std::string> failed = co_await std::move(building);
      if (!failed) {
        if (!warnings.empty()) out.warnings.emplace(k, std::move(warnings));
        continue;
      }
      const std::string head = "edits[" + std::to_string(k) + "] ";
      if (failed->starts_with(head)) failed->erase(0, head.size());
      out.failed.emplace(k, std::move(*failed));
    }
  }
  out.edits = std::move(edits);
  co_return out;
}

}  // namespace pelnor::mcp::tools
