/*
 * Holds a compile-time table of tools and answers from it whether a tool is offered in this
 * environment and whether a call's chart reference suits it. The reference check goes from the
 * tool's row to the kinds it accepts, then asks head_lacks whether that kind of chart can do what
 * the row needs. A tool without a row passes both checks, so a missing or misspelt row lifts the
 * limits and does not block the tool.
 */
#include "mcp/catalogue/tool_table.h"

#include "app/tool_environment.h"

namespace pelnor::mcp::catalogue {

namespace {

using H = ChartHead;
using C = ToolCapability;
using Cat = ToolCategory;
using E = ChartEffect;

// These arrays need static storage: a row stores spans, which point here and copy nothing.
constexpr std::array<H, 5> kAll = {H::hub, H::ce, H::pptx, H::pptx_file, H::gslides};
constexpr std::array<H, 1> kHub = {H::hub};
constexpr std::array<H, 3> kHubFiles = {H::hub, H::pptx_file, H::gslides};
constexpr std::array<H, 2> kSessions = {H::ce, H::pptx};
constexpr std::array<H, 2> kFiles = {H::pptx_file, H::gslides};

constexpr std::array<C, 1> kRead = {C::read_chart};
constexpr std::array<C, 1> kWrite = {C::write_chart};
constexpr std::array<C, 1> kPng = {C::export_png};
constexpr std::array<C, 1> kSvg = {C::export_svg};
constexpr std::array<C, 1> kDialog = {C::native_dialog};
// The order counts when several capabilities are needed: the reference check reports the first one
// that the chart's kind lacks.
constexpr std::array<C, 2> kBridge = {C::browser_bridge, C::presentation_access};

// A row that leaves out the last argument is offered in every environment.
constexpr McpToolSpec row(std::string_view name, std::span<const H> kinds, std::span<const C> caps, Cat cat, E effect,
                          bool acceptance_only = false) {
  return McpToolSpec{name, kinds, caps, cat, effect, acceptance_only};
}

// The length is spelled out, so it changes together with the rows: one row too many does not
// compile, while one too few leaves a nameless empty row at the end. Accepting a kind is not
// enough for a call to pass: save_chart_as accepts hub but needs native_dialog, which head_lacks
// denies to hub, so a hub reference is refused there as well.
constexpr std::array<McpToolSpec, 53> kTable = {{
    row("list_charts", kAll, kRead, Cat::read, E::none),
    row("get_active_chart", kAll, kRead, Cat::read, E::none),
    row("list_open_presentations", kHub, kBridge, Cat::read, E::none, true),
    row("wait_for_chart_ready", kAll, kRead, Cat::read, E::uses_chart),
    row("export_chart_png", kAll, kPng, Cat::export_, E::uses_chart),
    row("export_chart_svg", kHubFiles, kSvg, Cat::export_, E::uses_chart),
    row("get_chart_state", kAll, kRead, Cat::read, E::uses_chart),
    row("get_chart_data", kAll, kRead, Cat::read, E::uses_chart),
    row("set_chart_data", kAll, kWrite, Cat::write, E::uses_chart),
    row("get_chart_layout", kAll, kRead, Cat::read, E::uses_chart),
    row("explain_label_placement", kAll, kRead, Cat::read, E::uses_chart, true),
    row("render_chart_preview", kAll, kRead, Cat::export_, E::uses_chart),
    row("save_chart", kHubFiles, kPng, Cat::export_, E::uses_chart),
    row("save_chart_as", kHub, kDialog, Cat::window, E::uses_chart),
    row("place_chart", kSessions, kBridge, Cat::window, E::uses_chart, true),
    row("close_chart", kAll, kWrite, Cat::window, E::closes_chart),
    row("create_chart", kAll, kWrite, Cat::write, E::creates_chart),
    row("apply_chart_ops", kAll, kWrite, Cat::write, E::uses_chart),
    row("check_chart", kAll, kRead, Cat::read, E::uses_chart),
    row("create_and_export_chart_png", kAll, kPng, Cat::export_, E::creates_chart),
    row("edit_chart", kAll, kWrite, Cat::write, E::uses_chart),
    row("format_numbers", kAll, kWrite, Cat::write, E::uses_chart),
    row("set_chart_furniture", kAll, kWrite, Cat::write, E::uses_chart),
    row("configure_axes", kAll, kWrite, Cat::write, E::uses_chart),
    row("apply_house_style", kAll, kWrite, Cat::write, E::uses_chart),
    row("style_series", kAll, kWrite, Cat::write, E::uses_chart),
    row("setup_chart_type", kAll, kWrite, Cat::write, E::uses_chart),
    row("manage_annotations", kAll, kWrite, Cat::write, E::uses_chart),
    row("manage_axis_breaks", kAll, kWrite, Cat::write, E::uses_chart),
    row("manage_text_boxes", kAll, kWrite, Cat::write, E::uses_chart),
    row("set_layout", kAll, kWrite, Cat::write, E::uses_chart),
    row("describe_chart_types", kAll, kRead, Cat::other, E::none),
    row("get_recipe", kAll, kRead, Cat::other, E::none),
    row("open_presentation_preview", kHub, kRead, Cat::other, E::none),
    row("update_presentation", kFiles, kWrite, Cat::write, E::none),
    row("inspect_presentation", kFiles, kRead, Cat::read, E::none),
    row("create_presentation", kFiles, kWrite, Cat::write, E::none),
    row("open_file", kHub, kRead, Cat::other, E::none),
    row("create_file", kHub, kWrite, Cat::write, E::none),
    row("file_tools", kHub, kRead, Cat::read, E::none),
    row("file_call", kHub, kWrite, Cat::write, E::none),
    row("list_projects", kHub, kRead, Cat::read, E::none),
    row("list_files", kHub, kRead, Cat::read, E::none),
    row("read_csv", kHub, kRead, Cat::read, E::none),
    row("list_templates", kHub, kRead, Cat::read, E::none),
    row("copy_google_deck", kHub, kWrite, Cat::write, E::none),
    row("get_project_context", kHub, kRead, Cat::read, E::none),
    row("read_markdown", kHub, kRead, Cat::read, E::none),
    row("find_in_markdown", kHub, kRead, Cat::read, E::none),
    row("edit_markdown", kHub, kWrite, Cat::write, E::none),
    row("write_markdown", kHub, kWrite, Cat::write, E::none),
    row("save_file", kHub, kWrite, Cat::other, E::none),
    row("close_file", kHub, kWrite, Cat::other, E::none),
}};

// Names what a kind cannot do; a capability not mentioned for it counts as present. A new
// capability is therefore granted to every kind until a line here denies it. The switch has no
// default label, which lets a compiler warn when a new kind is not handled.
bool head_lacks(H head, C capability) {
  switch (head) {
    case H::hub:
      // The Hub's windows show no native file dialog here: a save-as cannot open one.
      return capability == C::native_dialog;
    case H::ce:
    case H::pptx:
      return capability == C::export_svg || capability == C::native_dialog;
    case H::pptx_file:
    case H::gslides:
      return capability == C::native_dialog || capability == C::browser_bridge;
  }
  // Reached only for a value outside the enumerators, which is taken to lack nothing.
  return false;
}

}  // namespace

std::string_view chart_head_name(ChartHead head) { return app::chart_ref_kind_name(head); }

std::span<const McpToolSpec> mcp_tool_table() { return kTable; }

// The pointer leads into the constant table, so it stays valid while the program runs. The name
// has to match exactly, letter case included.
const McpToolSpec* mcp_tool_spec(std::string_view name) {
  for (const auto& spec : kTable) {
    if (spec.name.size() == name.size() && spec.name == name) return &spec;
  }
  return nullptr;
}

bool mcp_tool_offered(std::string_view name) {
  const McpToolSpec* spec = mcp_tool_spec(name);
  // The environment is asked only for rows marked acceptance_only, such as place_chart.
  if (spec == nullptr || !spec->acceptance_only) return true;
  return app::mcp_tool_environment() == app::ToolEnvironment::acceptance;
}

// Judges the reference by its kind alone. For a ce chart, export_chart_png passes, since kAll
// holds ce and ce does not lack export_png. export_chart_svg is refused as unsupported, since
// kHubFiles has no ce. A call without a string chart_ref has nothing to judge and passes.
std::optional<std::string> mcp_check_chart_ref_capability(std::string_view tool, const base::json::Json& arguments) {
  const McpToolSpec* spec = mcp_tool_spec(tool);
  if (spec == nullptr || !arguments.is_object()) return std::nullopt;
  auto it = arguments.find("chart_ref");
  if (it == arguments.end() || !it->is_string()) return std::nullopt;
  const ChartHead head = app::chart_ref_classify(it->get_ref<const std::string&>()).kind;
  for (ChartHead kind : spec->kinds) {
    if (kind != head) continue;
    for (ToolCapability cap : spec->capabilities) {
      if (head_lacks(head, cap)) {
        return std::string(tool) + " requires " + std::string(app::chart_capability_name(cap)) + " on " +
               std::string(chart_head_name(head)) + " charts.\n" + app::mcp_capability_error(tool, head, cap);
      }
    }
    // No kind stands twice in a row's list, so the first match settles the answer.
    return std::nullopt;
  }
  // Here the kind itself is not accepted, so no single capability failed; write_chart is passed on
  // even for a tool that only reads.
  return std::string(tool) + " is unsupported on " + std::string(chart_head_name(head)) + " charts.\n" +
         app::mcp_capability_error(tool, head, ToolCapability::write_chart);
}

}  // namespace pelnor::mcp::catalogue
