#include "mcp/tools/chart_dispatch.h"

#include <array>

#include "documents/builtin_docs.h"
#include "mcp/arg_schema.h"
#include "mcp/build_texts.h"
#include "mcp/catalogue/chart_types.h"
#include "mcp/catalogue/tool_table.h"
#include "mcp/recipes.h"
#include "mcp/tools/chart_ops.h"
#include "mcp/tools/tool_bodies.h"

namespace pelnor::mcp::tools {

namespace {

using base::json::Json;

constexpr std::array<std::string_view, 19> kChartTypeLines = {
    "Supported chart types (pass as `type` to create_chart / edit_chart):",
    "",
    "- clusteredBar: Side-by-side bars comparing series within each category. Data: header row + >=1 series row. (No 'bar' alias — pass clusteredBar.)",
    "- stackedBar: Bars stacked to show composition and category totals.",
    "- stackedBar100: Stacked bars normalized to 100% — compares mix, not size.",
    "- line: Trends over an ordered domain, one line per series.",
    "- stackedArea / stackedArea100: Filled lines; stackedArea100 normalizes to 100% to show changing mix.",
    "- pie (alias: donut): Share of a single total across categories. Data: [Category, Value] rows.",
    "- scatter (alias: bubble): Points positioned by two metrics, optionally sized. MAPS DIFFERENTLY from every other type: `categories` names one POINT each, and the series are metric columns in order — series[0] on x, series[1] on y, optional series[2] sizing them as bubbles when the type is bubble. Example: categories [\"Germany\",\"Spain\",\"UK\"] with series [{name:\"Growth %\",values:[14,9,6]},{name:\"Margin %\",values:[3.1,1.4,5.2]},{name:\"GMV\",values:[8.2,2.1,6.4]}] gives three labeled points; as type \"bubble\", three labeled bubbles sized by GMV. All points land in one group, so the legend starts hidden; get_chart_state.structure.scatter lists the resolved points.",
    "- waterfall: Running total showing how contributions bridge two values. Pass ONE series for a classic bridge; MORE than one series is drawn as one series of their sums. Bars are colored by their STEP, never by series: one color for the bars that rise, another for those that fall, a third for the totals, each total one solid bar; series, palette and style_series.categoryColors colors are kept but not drawn on a waterfall. Mark total columns with setup_chart_type.waterfall.totals; a mark stays with its column when edit_chart adds, removes or reorders columns.",
    "- mekko (Marimekko): Variable-width stacked bars where BOTH axes are percentages.",
    "- barMekko (Bar Mekko): Bars whose WIDTH encodes one metric and HEIGHT another. series[0] = bar widths (e.g. revenue) and is NOT drawn; series[1..] = stacked height segments. Requires >=2 series.",
    "- combo: Mixed bar and line series on shared or dual axes (configure with setup_chart_type.combo). seriesTypes marks each series as bar or line. barLayout is shared by every bar series: stacked (default) or clustered. Use barLayout=clustered for clustered bars plus a line; stacked and clustered cannot be mixed in one combo.",
    "",
    "Choosing between look-alikes:",
    "- Uniform-width bars, absolute values -> clusteredBar or stackedBar.",
    "- Uniform-width bars, only the mix matters -> stackedBar100.",
    "- Bars with NON-UNIFORM widths, or an x-axis caption naming a second metric (e.g. 'Revenues, 2025') -> mekko (both axes %) or barMekko (one value per bar, width from a second series).",
    "- Wanting a different color per bar is NOT a chart type: keep one series and set colors via style_series.",};

// The tools that are one chart operation under their own name.
constexpr std::array<std::string_view, 15> kSameNameOps = {
    "format_numbers",     "set_chart_furniture", "configure_axes",    "apply_house_style", "style_series",
    "setup_chart_type",   "manage_annotations",  "manage_axis_breaks", "manage_text_boxes", "set_layout",
    "get_chart_state",    "get_chart_data",      "get_chart_layout",  "explain_label_placement", "check_chart",
};

using Body = base::Task<ChartToolOutcome> (*)(HubClient&, Json);

struct Row {
  std::string_view name;
  Body body;
};

constexpr std::array<Row, 19> kBodies = {{
    {"list_charts", tool_list_charts},
    {"get_active_chart", tool_get_active_chart},
    {"list_open_presentations", tool_list_open_presentations},
    {"wait_for_chart_ready", tool_wait_for_chart_ready},
    {"export_chart_png", tool_export_png},
    {"export_chart_svg", tool_export_svg},
    {"save_chart", tool_save_chart},
    {"save_chart_as", tool_save_chart_as},
    {"close_chart", tool_close_chart},
    {"place_chart", tool_place_chart},
    {"create_chart", tool_create_chart},
    {"create_and_export_chart_png", tool_create_and_export_chart_png},
    {"create_presentation", tool_create_presentation},
    {"list_projects", tool_list_projects},
    {"apply_chart_ops", tool_apply_chart_ops},
    {"set_chart_data", tool_set_chart_data},
    {"open_presentation_preview", tool_open_presentation_preview},
    {"update_presentation", tool_edit_presentation},
    {"inspect_presentation", tool_inspect_presentation},
}};

ChartToolOutcome unknown(std::string_view name) { return ChartToolOutcome{unknown_tool_text(name), true, {}}; }

}  // namespace

std::string_view describe_chart_types_text() {
  static const std::string text = [] {
    std::string out;
    for (std::size_t i = 0; i < kChartTypeLines.size(); ++i) {
      if (i > 0) out += '\n';
      out += kChartTypeLines[i];
    }
    return out;
  }();
  return text;
}

std::string tool_projects_with_instructions(std::string_view text) {
  // The project tools' own instructions, with this build's paragraphs as the initialize reply has them.
  std::string instructions =
      build_instructions_apply(base::json::text_or_empty(documents::builtin_project_tools(), {"instructions"}));
  return std::string(text) + "\n\nHow to work with these projects:\n" + instructions;
}

base::Task<ChartToolOutcome> mcp_dispatch_chart_tool(HubClient& hub, std::string name, Json arguments) {
  if (!catalogue::mcp_tool_offered(name)) co_return unknown(name);
  if (name == "describe_chart_types") co_return ChartToolOutcome{std::string(describe_chart_types_text()), false, {}};
  if (name == "get_recipe") {
    base::Result<std::string> recipe = recipes_get(arguments);
    if (!recipe) co_return ChartToolOutcome{std::move(recipe).error(), true, {}};
    co_return ChartToolOutcome{std::move(*recipe), false, {}};
  }
  if (name == "edit_chart") {
    Json copy = arguments;
    catalogue::chart_type_canonicalize(copy);
    co_return co_await tool_run_chart_op(hub, "edit", std::move(copy));
  }
  for (std::string_view op : kSameNameOps) {
    if (op == name) co_return co_await tool_run_chart_op(hub, std::move(name), std::move(arguments));
  }
  for (const Row& row : kBodies) {
    if (row.name == name) co_return co_await row.body(hub, std::move(arguments));
  }
  co_return unknown(name);
}

}  // namespace pelnor::mcp::tools
